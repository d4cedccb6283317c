// The leaderboard's database: submitted games, their verification queue and the boards,
// in PostgreSQL. Every statement is parameterised; each call opens its own transaction on
// a connection of the calling thread's own, so the HTTP threads and the verifiers never
// share one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Which board a game counts on: a mode, and for stages the level, for the daily game the
// date (YYYY-MM-DD).
struct BoardKey {
    std::string mode;  // "free", "time", "levels"
    int level = 0;
    std::string daily;  // "" for a game that is not a daily one
};

struct Submission {
    std::string playerId, playerName;
    BoardKey board;
    std::string build, platform;
    int score = 0;
    std::string outcome;
    std::string recording;
    std::string client;  // the address it came from
};

// A submission as the verifiers and the client see it.
struct SubmissionState {
    std::int64_t id = 0;
    std::string state;  // "queued", "verifying", "verified", "refused"
    std::string reason;
    int score = 0;
    std::optional<int> rank;  // verified: the player's place on the game's board
    bool duplicate = false;   // the same recording was already submitted
};

struct QueuedGame {
    std::int64_t id = 0;
    std::string recording, build, platform, outcome;
    int score = 0;
};

struct BoardRow {
    int rank = 0;
    std::string playerId, playerName;
    int score = 0;
};

// Where the boards are read from and how fresh they are.
struct StoreSettings {
    // Streaming replicas of the primary: the board reads go to them in turn (to the primary
    // when none is given, or while the one whose turn it is cannot be reached).
    std::vector<std::string> readReplicas;
    // A board's first rows (its top, the rows around the players among them, their bests)
    // are kept this long and served again (0: read every time). A game this store verifies
    // clears them at once; other servers' games show within this time.
    int topCacheMilliseconds = 0;
};

// What sugarfall-server keeps a board's first rows for.
constexpr int kServerTopCacheMilliseconds = 1000;

class Store {
  public:
    explicit Store(std::string connection, StoreSettings settings = {});
    ~Store();

    // Brings the schema to the newest version, one transaction per step, recorded in
    // schema_version; safe to run from several servers at once (an advisory lock).
    int Migrate();
    static int LatestVersion();

    // Stores a game durably (committed before this returns) or finds the one with the same
    // recording.
    SubmissionState Submit(const Submission& game);
    std::optional<SubmissionState> Find(std::int64_t id);

    // The oldest queued game, marked as being verified; also one whose verifier has not
    // answered within staleSeconds (a server killed while verifying it).
    std::optional<QueuedGame> Claim(int staleSeconds);
    void Decide(std::int64_t id, bool verified, int score, const std::string& reason);
    // Puts a claimed game back in the queue (its verification could not be done).
    void Release(std::int64_t id);

    // Read from a replica when there is one, through the short cache of each board's first
    // rows.
    std::vector<BoardRow> Top(const BoardKey& board, int count);
    // The rows around a player's best: up to `around` above and below it, in one query.
    std::vector<BoardRow> Around(const BoardKey& board, const std::string& playerId, int around);
    std::optional<BoardRow> Best(const BoardKey& board, const std::string& playerId);
    bool Healthy();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};
