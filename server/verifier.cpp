/*
 * Takes queued games from the store, plays each recording again in a child process and stores
 * whether the claimed score and outcome hold. Every pool thread runs the same loop: claim a game,
 * have VerifyRecording judge it, then decide it, or release it when the server itself failed.
 * VerifyRecording works in a temporary folder of its own and learns the result from the trace the
 * child writes there, not from its exit status. The threads share the store, the unchanging
 * settings, the stop flag and one condition variable; the store's claims decide which thread has
 * which game.
 */
#include "server/verifier.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/json_log.h"

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the
// server's own environment.
extern char** environ;

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A folder of the verification's own (the recording, the trace and the game's data
// folder), removed afterwards.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "sugarfall-verify-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X's, so it needs a writable string. On
        // failure path stays empty, which VerifyRecording checks.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~WorkFolder() {
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

bool WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// VerifyRecording turns NotStarted into a retry and TimedOut into a refusal. Ended says nothing
// about success: a crash counts as Ended too.
enum class Run { Ended, NotStarted, TimedOut };

// Runs the program with these arguments (no shell), its output thrown away; one still
// running at the deadline is killed.
Run RunWithin(const std::vector<std::string>& args, int seconds, int& status) {
    // The pointers lead into args, which outlives the spawn call. The closing null marks the end
    // of the list.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must be a path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return Run::NotStarted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Asked before the deadline is checked, so a child that ended during the last 20 ms sleep
        // still counts as Ended.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return Run::Ended;
        if (done < 0) return Run::NotStarted;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon; without it the dead child
            // would stay behind as a zombie.
            waitpid(pid, &status, 0);
            return Run::TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

Verdict VerifyRecording(const VerifierSettings& settings, const QueuedGame& game) {
    // A fresh verdict is unverified with no retry, so each early return below is a refusal unless
    // it sets retry.
    Verdict v;
    // The browser build runs the same engine on the same steps: a desktop recording plays
    // back in it as recorded (the browser smoke test replays them), so the desktop program
    // replays the browser's games too.
    if ((game.platform != "desktop" && game.platform != "web") || game.build != settings.build) {
        v.reason = "no verifier for build " + game.build + " on " + game.platform;
        return v;
    }
    if (game.outcome != "win" && game.outcome != "fail") {
        v.reason = "the game was not played to its end";
        return v;
    }
    WorkFolder folder;
    // The empty path is tested first: joined to an empty path, game.json would land in the
    // server's working directory.
    if (folder.path.empty() || !WriteFile(folder.path / "game.json", game.recording)) {
        v.reason = "the server could not write the recording";
        v.retry = true;
        return v;
    }
    std::vector<std::string> args = {settings.game, "--headless",
                                     "--replay",    (folder.path / "game.json").string(),
                                     "--trace",     (folder.path / "trace.jsonl").string(),
                                     "--data-dir",  (folder.path / "data").string()};
    if (!settings.resources.empty()) {
        args.push_back("--resources");
        args.push_back(settings.resources);
    }
    int status = 0;
    const Run run = RunWithin(args, settings.timeoutSeconds, status);
    if (run == Run::NotStarted) {
        v.reason = "the server could not start the game program " + settings.game;
        v.retry = true;
        return v;
    }
    // Retry stays false: a recording that hangs the game would otherwise hold a thread for the
    // full timeout again and again.
    if (run == Run::TimedOut) {
        v.reason =
            "the replay did not end within " + std::to_string(settings.timeoutSeconds) + " s";
        return v;
    }
    // The replay's own end, as the game traced it.
    std::ifstream trace(folder.path / "trace.jsonl");
    json end;
    for (std::string line; std::getline(trace, line);) {
        // With exceptions off, a broken line, such as one cut short by a crash, parses to a
        // discarded value, which is no object and is skipped.
        const json event = json::parse(line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "replay") {
            const std::string state = event.value("state", "");
            if (state == "finished" || state == "refused") end = event;
        }
    }
    if (end.is_null()) {
        v.reason = "the replay ended without a result (exit status " + std::to_string(status) + ")";
        return v;
    }
    if (end.value("state", "") == "refused") {
        v.reason = "the game refused the recording: " + end.value("reason", std::string());
        return v;
    }
    // From here on even a refusal carries the score the replay reached; a result without one gives
    // -1.
    v.score = end.value("score", -1);
    const std::string outcome = end.value("outcome", "");
    // The claim is win or fail by now, so the comparison below would refuse this too; the branch
    // is there for the clearer reason.
    if (outcome == "unfinished") {
        v.reason = "the replay came to " + std::to_string(v.score) +
                   " points and had not ended by the recording's last frame, not the " +
                   std::to_string(game.score) + " and " + game.outcome + " it claims";
        return v;
    }
    // All three must agree: a claim of 900 and win fails against a replay of 900 and fail. A
    // missing matches counts as false.
    if (v.score != game.score || outcome != game.outcome || !end.value("matches", false)) {
        v.reason = "the replay came to " + std::to_string(v.score) + " points and " + outcome +
                   ", not the " + std::to_string(game.score) + " and " + game.outcome +
                   " it claims";
        return v;
    }
    v.verified = true;
    return v;
}

VerifierPool::VerifierPool(Store& store, VerifierSettings settings)
    : store_(store), settings_(std::move(settings)) {
    for (int i = 0; i < settings_.threads; ++i) threads_.emplace_back([this] { Loop(); });
}

VerifierPool::~VerifierPool() {
    stopping_ = true;
    wake_.notify_all();
    // Each join waits for the replay its thread is on, up to timeoutSeconds, and that verdict is
    // still stored.
    for (auto& t : threads_) t.join();
}

void VerifierPool::Wake() {
    wake_.notify_one();
}

void VerifierPool::Loop() {
    while (!stopping_) {
        std::optional<QueuedGame> game;
        try {
            // staleSeconds has to stay above timeoutSeconds (300 against 120 by default), or a
            // game still being replayed could be claimed a second time.
            game = store_.Claim(settings_.staleSeconds);
        } catch (const std::exception& e) {
            // After an error game is still empty, so the thread takes the wait below and a failing
            // store is asked about once a second, not in a tight loop.
            LogEvent("error", "claim", {{"error", e.what()}});
        }
        if (!game) {
            // Other servers queue games too: look again within a second even unwoken.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(1));
            continue;
        }
        const auto started = std::chrono::steady_clock::now();
        const Verdict v = VerifyRecording(settings_, *game);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        try {
            if (v.retry) {
                // Released before the wait, so another verifier can have the game meanwhile.
                store_.Release(game->id);
                LogEvent("warning", "retry", {{"id", game->id}, {"reason", v.reason}});
                // Whatever failed here is not likely mended at once: look again in a while.
                std::unique_lock<std::mutex> lock(mutex_);
                // The predicate makes Wake calls go unheeded here; the stop flag alone cuts the
                // pause short.
                wake_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_.load(); });
                continue;
            }
            store_.Decide(game->id, v.verified, v.score, v.reason);
            LogEvent("info", v.verified ? "verified" : "refused",
                     {{"id", game->id}, {"score", v.score}, {"reason", v.reason}, {"ms", ms}});
        } catch (const std::exception& e) {
            // A game whose verdict could not be stored stays claimed until it goes stale, and is
            // then played again.
            LogEvent("error", "decide", {{"id", game->id}, {"error", e.what()}});
        }
    }
}
