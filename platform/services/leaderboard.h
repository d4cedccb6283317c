// The leaderboard client: finished games sent to the score server (--leaderboard URL) from
// a worker thread (in the browser, by fetch from the game thread). Each game is written to the data
// folder's leaderboard/queue/ before anything is sent, so a game finished offline (or in a run that
// ended first) is sent by a later run; once the server has it, the client asks until it is verified
// or refused. What happens is reported on the game thread (Pump, once a frame): the trace's
// `leaderboard` event and the latest answer. No address: nothing is made, sent or shown.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/game_thread_queue.h"

struct LeaderboardAnswer {
    std::string state;  // "queued", "submitted", "verified", "refused", "unranked"
    std::string reason;
    int rank = 0;  // verified: the player's place on the game's board
    int score = 0;
    long id = 0;  // the server's id of the game, once submitted
};

// The board a game counts on, sent beside its recording: the mode's name, the stage's level
// (0 for the other modes) and the daily game's UTC date ("" for another game).
struct LeaderboardBoard {
    std::string mode;
    int level = 0;
    std::string daily;
};

struct LeaderboardRow {
    int rank = 0;
    std::string player, name;
    int score = 0;
};

struct LeaderboardListing {
    bool reached = false;  // false: no answer, or one that is not a board (error says why)
    std::string error;
    std::vector<LeaderboardRow> top, around;  // around: the player's row and its neighbours
};

class Leaderboard {
  public:
    // The request for a board's first `top` rows and, with a player id, the `around` rows
    // each side of that player's.
    static std::string BoardPath(const LeaderboardBoard& board, const std::string& playerId,
                                 int top, int around);
    // The server's answer to it; an answer that is not a board comes back not reached.
    static LeaderboardListing ParseBoard(const std::string& body);

    // "http://host[:port]" or "https://host[:port]", nothing after; false with the reason.
    static bool CheckAddress(const std::string& url, std::string& error);

    // folder: where the queue is kept (made when needed). Starts the worker, which first
    // sends what an earlier run left in the queue.
    Leaderboard(std::string url, std::string folder);
    ~Leaderboard();  // stops the worker; what is still queued stays for the next run

    // The run's client (none without an address).
    static void Install(std::shared_ptr<Leaderboard> client);
    static Leaderboard* Current();

    // Game thread: queues a finished game (its recording's text) for the player.
    void Submit(const std::string& recording, const std::string& playerId,
                const std::string& playerName, const LeaderboardBoard& board = {});
    // Game thread: a finished game that is not sent (played with assists, a daily game's
    // practice): Latest says "unranked" with the reason, and the trace says so.
    void KeepOff(const std::string& reason);
    // Game thread, once a frame: reports what the worker found (trace, Latest).
    void Pump();
    // The answer about the game submitted last in this run.
    std::optional<LeaderboardAnswer> Latest() const { return latest_; }
    // Game thread: asks for a board (BoardPath's rows) in the background; `done` is called
    // on the game thread, in a later Pump, with what came back.
    void ReadBoard(const LeaderboardBoard& board, const std::string& playerId, int top, int around,
                   std::function<void(const LeaderboardListing&)> done);
    // Game thread: until every game of this run is verified or refused and every board
    // asked for has come, or the time is up (pumping meanwhile); true when none is left
    // waiting.
    bool WaitForAnswers(double seconds);

    // Tries again after this long when the server cannot be reached (doubling, to a minute).
    static constexpr double kFirstRetrySeconds = 1;

  private:
    struct Pending;
    struct BoardRead {
        std::string path;
        std::function<void(const LeaderboardListing&)> done;
    };
    void Work();
    LeaderboardListing FetchBoard(const std::string& path);  // worker
    // What an answer means, on either platform's way of asking: true when the game is done
    // with (taken and answered, or let go).
    bool AfterSend(Pending& game, int status, const std::string& body, const std::string& failure);
    bool AfterAsk(Pending& game, int status, const std::string& body);
    static LeaderboardListing BoardFrom(int status, const std::string& body,
                                        const std::string& failure);
#if defined(__EMSCRIPTEN__)
    // The browser's way: one fetch at a time from the game thread, started by Pump.
    void WebStep();
    bool inFlight_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
#endif
    // Any thread; `serial` is the game's (Pending::serial), so only the latest game's
    // answers become Latest.
    void Report(LeaderboardAnswer answer, int serial);
    bool SendOne(Pending& game);
    bool AskOne(Pending& game);

    std::string url_, folder_;
    std::shared_ptr<GameThreadQueue> reports_ = std::make_shared<GameThreadQueue>();
    std::optional<LeaderboardAnswer> latest_;
    int waiting_ = 0;        // games of this run not answered yet (game thread)
    int submitted_ = 0;      // games finished in this run, sent or kept off (game thread)
    int boardsWaiting_ = 0;  // boards asked for and not answered yet (game thread)

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Pending>> games_;  // worker's: to send, then to ask about
    std::deque<BoardRead> reads_;                 // boards to read, before any game
    bool stopping_ = false;
    std::thread worker_;
};
