// sugarfall-server: the leaderboard server (see README.md beside this file and the
// project's README).
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "server/api.h"
#include "server/json_log.h"
#include "server/store.h"
#include "server/verifier.h"

namespace {

// The defaults in parentheses are typed by hand: a changed initial value needs its figure changed
// here too.
const char* const kUsage =
    "usage: sugarfall-server [--listen HOST] [--port N] [--database CONNINFO] [--game PATH]\n"
    "                        [--resources DIR] [--verifiers N] [--http-threads N]\n"
    "                        [--max-body BYTES] [--submits-per-minute N] [--reads-per-minute N]\n"
    "                        [--replay-timeout S] [--read-database CONNINFO]...\n"
    "                        [--top-cache-ms N]\n"
    "  --listen HOST          the address to serve on (127.0.0.1)\n"
    "  --port N               the port (8390; 0 takes any free one)\n"
    "  --database CONNINFO    PostgreSQL connection (else $SUGARFALL_DATABASE, else libpq's\n"
    "                         PG* variables); keep passwords in ~/.pgpass, not here\n"
    "  --read-database CONNINFO   a streaming replica the boards are read from (once for\n"
    "                         each; in turn; the primary when none is given)\n"
    "  --top-cache-ms N       how long a board's first rows are served again (1000; 0 off)\n"
    "  --game PATH            the game program that replays this build's games (sugarfall\n"
    "                         beside this program)\n"
    "  --resources DIR        the game's resources, passed on to it\n"
    "  --verifiers N          verifier threads (2; 0 queues games without verifying them)\n"
    "  --http-threads N       requests served at once (64)\n"
    "  --max-body BYTES       the largest request body (3145728)\n"
    "  --submits-per-minute N, --reads-per-minute N   per client address (30, 1200)\n"
    "  --replay-timeout S     a replay still running then is refused (120)\n";

// Takes the whole text or nothing: "80x" stops at the x and is refused, as is empty text. `out` is
// written only on success, so a refused value leaves the default in place.
bool Number(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

// The running program's own link is asked first, because argv[0] holds no directory when the shell
// found the program through PATH. argv[0] serves only when the link cannot be read.
std::string Beside(const char* argv0, const char* name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto dir = error ? std::filesystem::path(argv0).parent_path() : self.parent_path();
    return (dir / name).string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", database;
    // 3 * 1024 * 1024 is the 3145728 of the usage text. It is an int because Number fills ints.
    int port = 8390, maxBody = 3 * 1024 * 1024;
    ApiSettings api;
    StoreSettings reads;
    reads.topCacheMilliseconds = kServerTopCacheMilliseconds;
    VerifierSettings verify;
    verify.game = Beside(argv[0], "sugarfall");
    verify.build = SUGARFALL_VERSION;
    // Read before the options, so --database replaces it.
    if (const char* env = std::getenv("SUGARFALL_DATABASE")) database = env;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // An option in last place has no value: it skips the branches that would read one and ends
        // in the message after them. Help is tested first, as it needs none.
        bool ok = value != nullptr;
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!ok) {
        } else if (opt == "--listen") {
            host = value;
        } else if (opt == "--port") {
            // 0 passes, and the port really taken comes back from Bind.
            ok = Number(value, 0, 65535, port);
        } else if (opt == "--database") {
            database = value;
        } else if (opt == "--read-database") {
            // Adds to the list instead of replacing it; Store goes through the replicas in this
            // order.
            reads.readReplicas.push_back(value);
        } else if (opt == "--top-cache-ms") {
            ok = Number(value, 0, 600000, reads.topCacheMilliseconds);
        } else if (opt == "--game") {
            verify.game = value;
        } else if (opt == "--resources") {
            verify.resources = value;
        } else if (opt == "--verifiers") {
            ok = Number(value, 0, 256, verify.threads);
        } else if (opt == "--http-threads") {
            ok = Number(value, 1, 1024, api.threads);
        } else if (opt == "--max-body") {
            ok = Number(value, 1024, INT_MAX, maxBody);
        } else if (opt == "--submits-per-minute") {
            ok = Number(value, 1, 1000000, api.submitsPerMinute);
        } else if (opt == "--reads-per-minute") {
            ok = Number(value, 1, 1000000, api.readsPerMinute);
        } else if (opt == "--replay-timeout") {
            ok = Number(value, 1, 86400, verify.timeoutSeconds);
        } else {
            std::fprintf(stderr, "sugarfall-server: unknown option %s\n%s", opt.c_str(), kUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "sugarfall-server: %s needs a valid value\n%s", opt.c_str(),
                         kUsage);
            return 2;
        }
        // Steps over the value just used; the loop's own step then passes the option's name.
        ++i;
    }
    // The range check kept this at 1024 or more, so the cast to an unsigned type cannot wrap.
    api.maxBodyBytes = static_cast<std::size_t>(maxBody);
    // Without verifier threads no pool is made, so a missing game program does not matter then.
    if (verify.threads > 0 && access(verify.game.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "sugarfall-server: the game program %s cannot be run (--game)\n",
                     verify.game.c_str());
        return 2;
    }

    // Signals are taken by one thread that stops the server; every other thread blocks them.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    // Must come before the first thread is started: threads inherit this mask, and one without it
    // could receive SIGTERM and end the process by the default action.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    // Opens no connection yet; Migrate makes the first, so a database that cannot be reached shows
    // up inside the try.
    Store store(database, reads);
    try {
        // Runs before the verifiers and the server exist, so neither meets a missing table.
        const int version = store.Migrate();
        LogEvent("info", "schema", {{"version", version}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sugarfall-server: the database cannot be used: %s\n", e.what());
        return 1;
    }
    // Stays null with 0 threads, and the server is handed that null. The order of declaration
    // matters: locals are destroyed in reverse, so the server goes first, then the pool, then the
    // store both were given.
    std::unique_ptr<VerifierPool> verifiers;
    if (verify.threads > 0) verifiers = std::make_unique<VerifierPool>(store, verify);
    Api server(store, verifiers.get(), api);
    // Binding apart from listening lets a failure end the program before it announces itself, and
    // gives the real port for the messages below.
    const int bound = server.Bind(host, port);
    if (bound < 0) {
        std::fprintf(stderr, "sugarfall-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    std::printf("sugarfall-server: serving on http://%s:%d\n", host.c_str(), bound);
    // Standard output is buffered when it is a pipe, so without the flush a program waiting to
    // read the port would not see it yet.
    std::fflush(stdout);
    LogEvent("info", "listening",
             {{"host", host},
              {"port", bound},
              {"verifiers", verify.threads},
              {"build", verify.build},
              {"read_replicas", reads.readReplicas.size()}});
    std::thread signals([&] {
        int signal = 0;
        // Works only on signals blocked in this thread, which took over main's mask.
        sigwait(&stopping, &signal);
        LogEvent("info", "stopping", {{"signal", signal}});
        server.Stop();
    });
    server.Listen();
    // Without it the thread would still sit in sigwait and the join would never end. It then logs
    // a stop and calls Stop as for a real signal.
    pthread_kill(signals.native_handle(), SIGTERM);  // a stop that did not come by signal
    // A std::thread destroyed while joinable terminates the program, and this one uses main's
    // locals by reference.
    signals.join();
    return 0;
}
