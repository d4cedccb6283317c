// Verifiers: threads that take queued games from the store and play each one again with
// the game's own program, headless, in a process of its own (a recording that crashes or
// hangs the game takes nothing else with it). A game enters its board only when the replay
// ends with the score and outcome the recording claims.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"

struct VerifierSettings {
    std::string game;       // the game program of this build (desktop)
    std::string build;      // the build it plays
    std::string resources;  // passed to the game when set
    int threads = 2;
    int timeoutSeconds = 120;  // a replay still running then is refused
    int staleSeconds = 300;    // a game claimed longer ago is claimed again
};

// What playing a recording again came to.
struct Verdict {
    bool verified = false;
    int score = 0;
    std::string reason;  // refused: why, in words
    bool retry = false;  // the server, not the game, failed: the game is queued again
};

// Plays one recording with the game program and compares the end with the claim.
Verdict VerifyRecording(const VerifierSettings& settings, const QueuedGame& game);

class VerifierPool {
  public:
    VerifierPool(Store& store, VerifierSettings settings);
    ~VerifierPool();  // stops the threads (a replay under way is left to be claimed again)

    // A game was queued: one idle verifier looks now instead of at its next poll.
    void Wake();

  private:
    void Loop();

    Store& store_;
    VerifierSettings settings_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};
