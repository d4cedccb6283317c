// A real PostgreSQL for the server's tests: one cluster in a fresh temporary folder for the
// whole test program (server/local-postgres starts and stops it), and a fresh database in
// it for each test, so tests share no rows whatever their order.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <pqxx/pqxx>
#include <random>
#include <string>

#include "tests/temp_folder.h"

class PostgresCluster {
  public:
    // Starts the cluster; empty conninfo() with the reason in error() when it cannot.
    static PostgresCluster& Get() {
        static PostgresCluster cluster;
        return cluster;
    }

    const std::string& conninfo() const { return conninfo_; }
    const std::string& error() const { return error_; }

    // A new, empty database; its connection string.
    std::string FreshDatabase() {
        std::random_device seed;
        const std::string name = "t" + std::to_string(seed()) + std::to_string(seed());
        pqxx::connection c(conninfo_);
        pqxx::nontransaction tx(c);
        tx.exec("CREATE DATABASE " + tx.quote_name(name));
        std::string info = conninfo_;
        const auto at = info.find("dbname=postgres");
        info.replace(at, std::string("dbname=postgres").size(), "dbname=" + name);
        return info;
    }

    ~PostgresCluster() {
        if (folder_.empty()) return;
        Script("stop");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

  private:
    PostgresCluster() {
        folder_ = FreshTempFolder("sfpg");  // short: the socket's path has a cap
        if (folder_.empty()) {
            error_ = "no temporary folder";
            return;
        }
        std::string out;
        if (!Script("start", &out)) {
            error_ = "server/local-postgres could not start PostgreSQL: " + out;
            return;
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        conninfo_ = out;
    }

    bool Script(const char* action, std::string* out = nullptr) {
        const std::string command = std::string(SUGARFALL_SOURCE_DIR) + "/server/local-postgres " +
                                    action + " '" + folder_.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return false;
        std::array<char, 512> buffer;
        std::string text;
        while (fgets(buffer.data(), buffer.size(), pipe)) text += buffer.data();
        const int status = pclose(pipe);
        if (out) *out = text;
        return status == 0;
    }

    std::filesystem::path folder_;
    std::string conninfo_, error_;
};
