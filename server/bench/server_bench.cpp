// The leaderboard server's figures (bench/run, bench/README.md): acknowledged submissions
// and board reads under 200 concurrent local clients, and recorded free games verified per
// second of one core's time. It starts a PostgreSQL of its own in a temporary folder
// (server/local-postgres) and the API in this process on a loopback port.
//   server_bench --game PATH [--clients N] [--games N]
// Prints the figures, then one `name=value goal=limit` line each.
#include <httplib.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/store.h"
#include "server/verifier.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Returns what the command writes to standard output; its standard error is included only if the
// command redirects it. The status is pclose's wait status, 0 for success, or -1 when the pipe
// could not be opened.
std::string Shell(const std::string& command, int& status) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    if (!pipe) return status = -1, text;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) text += buffer.data();
    status = pclose(pipe);
    return text;
}

// Takes its own copy, so sorting leaves the caller's order alone. The rank is cut to a whole
// index: with 4 values and p 0.5 it is 2, the third smallest. The min keeps p = 1 inside the list,
// and an empty list gives NAN, which is printed as n/a.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[at];
}

// A made-up recording that has just what SummariseRecording asks for: version 1, a known mode, an
// ended game and a list of events. Assists are left out, which counts as none. The seed makes each
// text different.
std::string Recording(int score, long seed) {
    return json{{"format", "sugarfall-recording"},
                {"version", 1},
                {"build", "0.1.0"},
                {"platform", "desktop"},
                {"mode", "FreeStyle"},
                {"seed", std::to_string(seed)},
                {"clock", 0},
                {"target", ""},
                {"level", 0},
                {"pack", -1},
                {"daily", ""},
                {"frames", 3600},
                {"score", score},
                {"merges", 10},
                {"outcome", "fail"},
                {"events", json::array({json::array({60, "drop", 0.5})})}}
        .dump();
}

// Runs `requests` requests on each of `clients` threads at once; the latencies (ms) of the
// answers with the wanted status.
template <class Send>
std::vector<double> Load(int clients, int requests, int wanted, Send send, int& failed,
                         int& lastBad) {
    // Each thread writes only to its own element, and the vectors get their full size before any
    // thread starts, so no lock is needed.
    std::vector<std::vector<double>> each(clients);
    std::vector<int> bad(clients, 0);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            for (int r = 0; r < requests; ++r) {
                // The clock runs around the whole send, so the time to connect is part of the
                // latency.
                const auto started = Clock::now();
                const int status = send(c, r);
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                if (status == wanted)
                    each[c].push_back(ms);
                else
                    bad[c] = status;  // the last one, for the report
            }
        });
    // Joining first makes every thread's results complete and visible before they are gathered.
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& v : each) all.insert(all.end(), v.begin(), v.end());
    // Whatever gave no wanted status counts as failed: 200 clients with 10 requests and 1990
    // latencies leave 10.
    failed = static_cast<int>(clients) * requests - static_cast<int>(all.size());
    for (int b : bad)
        if (b) lastBad = b;
    return all;
}

// Records a free game played to its end by a script of drops in the middle of the jar.
std::string RecordFreeGame(const std::string& game, const fs::path& folder) {
    std::ofstream script(folder / "drops.txt");
    // Drops are 0.7 apart, the last at 0.5 + 599 * 0.7 = 419.8, within the 600 passed as
    // --seconds. The position steps through -0.2, -0.1, 0, 0.1 and 0.2 and starts over.
    for (int i = 0; i < 600; ++i)
        script << 0.5 + i * 0.7 << " drop " << (i % 5) * 0.1 - 0.2 << "\n";
    // Closing writes out the buffered lines, which the game must find when it opens the script.
    script.close();
    int status = 0;
    // The dummy SDL drivers let the game run on a machine without a display or a sound device. The
    // fixed seed and script give it the same input each time.
    Shell("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + game +
              "' --headless --scene FreeMode --seed 11 --data-dir '" + (folder / "d").string() +
              "' --script '" + (folder / "drops.txt").string() + "' --seconds 600 2>&1",
          status);
    // If the game left no recording, the text comes out empty; main then fails to parse it and
    // reports the figure as not measured.
    std::ifstream in(folder / "d" / "replays" / "last.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// User and system time of child processes that have ended and been waited for; one still running
// adds nothing. Callers take the difference of two readings.
double ChildCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_CHILDREN, &use);
    return use.ru_utime.tv_sec + use.ru_stime.tv_sec +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    std::string game;
    int clients = 200, games = 5;
    // Options come in pairs, so a last one without its value is ignored. A value that is no number
    // reads as 0 and is raised to 1, which also keeps the divisions by games below from dividing
    // by zero.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--game") game = argv[i + 1];
        if (opt == "--clients") clients = std::max(1, std::atoi(argv[i + 1]));
        if (opt == "--games") games = std::max(1, std::atoi(argv[i + 1]));
    }
    std::string pattern = (fs::temp_directory_path() / "sfbench_XXXXXX").string();
    std::string pgPattern = (fs::temp_directory_path() / "sfbpg_XXXXXX").string();
    // mkdtemp replaces the X's inside the strings themselves, so the patterns hold the real folder
    // names from here on.
    if (!mkdtemp(pattern.data()) || !mkdtemp(pgPattern.data()))
        return std::fprintf(stderr, "server_bench: no temporary folder\n"), 1;
    // PostgreSQL's folder is one of its own: local-postgres hands it to the postgres user.
    const fs::path folder = pattern, pg = pgPattern;
    const std::string script = std::string(SUGARFALL_SOURCE_DIR) + "/server/local-postgres ";
    int status = 0;
    // PostgreSQL is stopped before its folder is removed. The error_code forms of remove_all don't
    // throw when something can't be deleted. It overwrites status, so test that before calling.
    auto cleanup = [&] {
        Shell(script + "stop '" + pg.string() + "'", status);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::remove_all(pg, ignored);
    };
    std::string conninfo = Shell(script + "start '" + pg.string() + "'", status);
    while (!conninfo.empty() && conninfo.back() == '\n') conninfo.pop_back();
    // The script may have got part of the way, so the cleanup runs here as well.
    if (status != 0) {
        std::fprintf(stderr, "server_bench: PostgreSQL did not start\n");
        cleanup();
        return 1;
    }

    // A figure that is not reached, because a step threw or was skipped, stays NAN and is printed
    // as n/a.
    double submitP95 = NAN, readP95 = NAN, perCoreSecond = NAN, gameSeconds = NAN;
    try {
        Store store(conninfo, {{}, kServerTopCacheMilliseconds});  // as the server reads
        // The database is new, so its tables must be made before the API uses them.
        store.Migrate();
        ApiSettings settings;  // the server's own, but one address may send it all
        // The burst is a tenth of this, ten million requests, far above the 2000 submissions and
        // 4000 reads that the default 200 clients send from one address.
        settings.submitsPerMinute = 100000000;
        settings.readsPerMinute = 100000000;
        // No verifier pool: the made-up recordings are only stored, and the SQL below marks them
        // verified.
        Api api(store, nullptr, settings);
        // Port 0 takes a free port. The socket already listens when Bind returns, so clients can
        // connect even before the thread below reaches its loop.
        const int port = api.Bind("127.0.0.1", 0);
        // Listen blocks, so it needs a thread of its own until Stop is called.
        std::thread listening([&] { api.Listen(); });

        // Submissions: each client sends 10 games of its own, one connection each.
        int failed = 0, lastBad = 0;
        // 202 is the answer to a new game; a duplicate would get 200 and count as failed.
        const auto submits = Load(
            clients, 10, 202,
            [&](int c, int r) {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(30, 0);
                // The id keeps to the API's rules, 8 to 64 letters, digits, dashes or underscores.
                // Client 3's request 7 claims score 37 with seed 3007, so no two requests send the
                // same recording.
                const json body = {
                    {"player", {{"id", "bench-player-" + std::to_string(c)}, {"name", "B"}}},
                    {"recording", Recording(c * 10 + r, c * 1000L + r)}};
                const auto res = client.Post("/v1/games", body.dump(), "application/json");
                // 0 stands for no answer at all, such as a failed connection or a timeout.
                return res ? res->status : 0;
            },
            failed, lastBad);
        submitP95 = Percentile(submits, 0.95);
        std::printf(
            "submissions: %zu acknowledged, %d not (status %d), %d clients; median %.1f ms, p95 "
            "%.1f ms\n",
            submits.size(), failed, lastBad, clients, Percentile(submits, 0.5), submitP95);

        // The boards: every game above verified, then each client reads its board and place.
        {
            // The rows are written directly because no verifier ran. DISTINCT ON keeps the first
            // row of each group in the given order, the highest score: client 3's games score 30
            // to 39, so its best is 39. The braces close this connection before the reads are
            // timed.
            pqxx::connection c(conninfo);
            pqxx::work tx(c);
            tx.exec(
                "UPDATE submissions SET state = 'verified', verified_score = claimed_score,"
                " decided_at = now()");
            // Each player's best, as the verifying transaction would have kept it.
            tx.exec(
                "INSERT INTO bests SELECT DISTINCT ON (mode, level, daily, player_id) mode,"
                " level, daily, player_id, player_name, verified_score, decided_at"
                " FROM submissions WHERE state = 'verified'"
                " ORDER BY mode, level, daily, player_id, verified_score DESC, decided_at ASC");
            // Without the commit, pqxx would roll both statements back and the boards would stay
            // empty.
            tx.commit();
        }
        const auto reads = Load(
            clients, 20, 200,
            [&](int c, int) {
                // As with the submissions, each read opens a new connection, so the figure
                // includes connecting.
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(30, 0);
                // Each client asks for the top ten and for three places around its own player, so
                // one answer needs both of the store's board queries.
                const auto res =
                    client.Get("/v1/boards/FreeStyle?top=10&around=3&player=bench-player-" +
                               std::to_string(c));
                return res ? res->status : 0;
            },
            failed, lastBad);
        readP95 = Percentile(reads, 0.95);
        std::printf(
            "board reads: %zu answered, %d not (status %d), %d clients, the best of each on the "
            "board; "
            "median %.1f ms, "
            "p95 %.1f ms\n",
            reads.size(), failed, lastBad, clients, Percentile(reads, 0.5), readP95);
        // Stop makes Listen return, and the join waits for that; the thread must have ended before
        // api and store are destroyed.
        api.Stop();
        listening.join();

        // Verification: the same recorded free game replayed `games` times, one at a time.
        if (!game.empty()) {
            const std::string text = RecordFreeGame(game, folder);
            const json doc = json::parse(text, nullptr, false);
            if (doc.is_object() && (doc["outcome"] == "fail" || doc["outcome"] == "win")) {
                // The game counts 60 frames to a second, so 3600 frames are a minute of play.
                gameSeconds = doc["frames"].get<double>() / 60;
                VerifierSettings v;
                v.game = game;
                v.build = doc["build"];
                // The build, platform, outcome and score are the recording's own, so the replay is
                // asked to confirm what the game itself wrote.
                QueuedGame queued{1,
                                  text,
                                  doc["build"],
                                  doc["platform"],
                                  doc["outcome"],
                                  doc["score"].get<int>()};
                // Read after the recording run has ended, so the CPU time of that run is not
                // counted among the replays.
                const double before = ChildCpuSeconds();
                int verified = 0;
                // VerifyRecording's flag adds 1 for each replay that is verified.
                for (int i = 0; i < games; ++i) verified += VerifyRecording(v, queued).verified;
                const double cpu = ChildCpuSeconds() - before;
                // Games per second of CPU, not of waiting: 5 replays that use 2 s give 2.5.
                perCoreSecond = games / cpu;
                std::printf(
                    "verification: %d of %d replays verified, a free game of %.0f s "
                    "(%ld frames, %zu events): %.2f s of CPU each\n",
                    verified, games, gameSeconds, doc["frames"].get<long>(), doc["events"].size(),
                    cpu / games);
                // The rate stands only when every replay was verified; with 4 of 5 it is printed
                // as n/a.
                if (verified != games) perCoreSecond = NAN;
            } else {
                std::printf("verification: the scripted free game did not end; not measured\n");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_bench: %s\n", e.what());
    }
    // Reached after an exception too, since the catch above only reports it.
    cleanup();
    auto line = [](const char* name, double value, const char* goal) {
        if (std::isnan(value))
            std::printf("%s=n/a goal=%s\n", name, goal);
        else
            std::printf("%s=%.2f goal=%s\n", name, value, goal);
    };
    // The goals are printed beside the figures and not compared here, so the exit status does not
    // tell whether they were met.
    line("verify_games_per_core_second", perCoreSecond, "1");
    line("submit_p95_ms_200_clients", submitP95, "100");
    line("board_read_p95_ms_200_clients", readP95, "20");
    return 0;
}
