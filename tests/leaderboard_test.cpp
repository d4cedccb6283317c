// The leaderboard client against a stand-in score server on a loopback port: a game
// finished offline waits in the saves and goes with a later run, the server's verdict comes
// back to the game thread (and the trace), and a game the server refuses is let go.
#include "platform/services/leaderboard.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/base/trace.h"
#include "temp_folder.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A score server that takes every game as id 7 and verifies it on the second question.
struct StandInServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    // The handlers read this, busyAfter and submitBody without a lock, so a test sets them before
    // it creates the client that sends.
    int submitStatus = 202;
    // With 1, the first game is counted as 1 and taken, the second as 2 and answered 503. The
    // default is too high for a test to reach.
    int busyAfter = 1 << 30;  // games taken before it answers 503 (busy) to every other
    std::string submitBody = R"({"id": 7, "state": "queued", "score": 40})";
    // Atomic because the handlers count on the server's threads while the test reads.
    std::atomic<int> asked{0}, submitted{0};
    // Written by the handlers under the mutex; tests take it as well to read them.
    std::string lastBody, lastBoard;
    std::mutex mutex;

    StandInServer() {
        http.Post("/v1/games", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                lastBody = req.body;
            }
            // Counts every attempt, including those turned away as busy, and lastBody holds such
            // an attempt's body too.
            if (++submitted > busyAfter) {
                res.status = 503;
                res.set_content(R"({"error": "busy"})", "application/json");
                return;
            }
            res.status = submitStatus;
            res.set_content(submitBody, "application/json");
        });
        http.Get("/v1/games/7", [this](const httplib::Request&, httplib::Response& res) {
            // The first question makes asked 1 and gets "verifying"; from the second on the answer
            // is "verified" with rank 3. A client must therefore ask again to get its verdict.
            res.set_content(++asked < 2
                                ? R"({"id": 7, "state": "verifying", "score": 40})"
                                : R"({"id": 7, "state": "verified", "score": 40, "rank": 3})",
                            "application/json");
        });
        http.Get(
            R"(/v1/boards/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Joins the mode, level, day and player into one string to compare. A
                    // parameter that was not sent leaves its place empty, as in "Stages?3&&me".
                    lastBoard = req.matches[1].str() + "?" + req.get_param_value("level") + "&" +
                                req.get_param_value("daily") + "&" + req.get_param_value("player");
                }
                res.set_content(
                    R"({"top": [{"rank": 1, "player": "p1", "name": "Mila", "score": 900},)"
                    R"( {"rank": 2, "player": "p2", "name": "Aiko", "score": 700}],)"
                    R"( "around": [{"rank": 9, "player": "me", "name": "Ana", "score": 40}]})",
                    "application/json");
            });
        // The system picks a free port, so tests running side by side do not collide. Binding
        // before the thread starts means the port is known once the constructor returns.
        port = http.bind_to_any_port("127.0.0.1");
        // The constructor then waits until the server runs, so the first request finds it
        // listening and a quick stop() has a running server to end.
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    ~StandInServer() {
        // Stopping makes the listening call return, which lets the join finish. Destroying the
        // thread without joining it would end the process.
        http.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Counts the files in the client's queue folder. With the error code, a folder that does not exist
// yet gives 0 instead of throwing.
size_t Queued(const fs::path& folder) {
    std::error_code ec;
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder / "queue", ec)) n += e.is_regular_file();
    return n;
}

// Pumps until the latest answer is in this state, for up to 20 s.
bool PumpUntil(Leaderboard& board, const std::string& state) {
    // The steady clock keeps the limit right even if the system time is changed during the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        board.Pump();
        // Latest is empty until there is something to report, so it is tested first. Only the
        // state current after a Pump is compared; one passed over between two looks is not seen.
        if (board.Latest() && board.Latest()->state == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class LeaderboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = FreshTempFolder("sugarfall_leaderboard");
        ASSERT_FALSE(folder_.empty());
    }
    // Runs even when an ASSERT left the test early, so the trace is closed before its folder goes.
    // Errors in removing the folder are ignored.
    void TearDown() override {
        Trace::Close();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
};

TEST_F(LeaderboardTest, AGameFinishedOfflineWaitsInTheSavesAndGoesWithALaterRun) {
    // The trace stays open across both clients below, so it records the game's whole way from the
    // first run to the second.
    const std::string trace = (folder_ / "trace.jsonl").string();
    ASSERT_TRUE(Trace::Open(trace));
    {
        // Nothing listens on port 1: the game stays queued.
        Leaderboard offline("http://127.0.0.1:1", (folder_ / "lb").string());
        offline.Submit(R"({"score": 40})", "0123456789abcdef0123456789abcdef", "Ana");
        ASSERT_TRUE(PumpUntil(offline, "queued"));
        // The game is reported as queued before an attempt has failed, so a second wait is needed
        // for the reason. Latest is known to be set here, since PumpUntil saw its state.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (offline.Latest()->reason.empty() && std::chrono::steady_clock::now() < deadline) {
            offline.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_NE(offline.Latest()->reason.find("cannot be reached"), std::string::npos)
            << offline.Latest()->reason;
        // A game still in the queue counts as unanswered, so the short wait runs out.
        EXPECT_FALSE(offline.WaitForAnswers(0.1));
    }
    // The first client is gone by now, so what remains is on disk only.
    EXPECT_EQ(Queued(folder_ / "lb"), 1u) << "the game outlives the run";

    StandInServer server;
    // Given the same folder and no Submit of its own, this client can only send what the first one
    // left.
    Leaderboard later(server.Url(), (folder_ / "lb").string());
    ASSERT_TRUE(later.WaitForAnswers(20));
    ASSERT_TRUE(later.Latest());
    EXPECT_EQ(later.Latest()->state, "verified");
    EXPECT_EQ(later.Latest()->rank, 3);
    EXPECT_EQ(later.Latest()->id, 7);
    EXPECT_EQ(Queued(folder_ / "lb"), 0u);
    // One request for the one game: it is not sent a second time while its verdict is awaited.
    EXPECT_EQ(server.submitted, 1);
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        const json body = json::parse(server.lastBody);
        EXPECT_EQ(body["player"]["id"], "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(body["player"]["name"], "Ana");
        // The recording travels as a JSON string holding the text given to Submit, not as a nested
        // object.
        EXPECT_EQ(body["recording"], R"({"score": 40})");
    }

    // Closed before reading, so that all its lines are in the file.
    Trace::Close();
    std::vector<std::string> states;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const json e = json::parse(line);
        if (e["event"] == "leaderboard") {
            // Repeats of a state in a row count once, as "queued" may be reported again with a
            // reason or by the second run.
            if (states.empty() || states.back() != e["state"]) states.push_back(e["state"]);
            if (e["state"] == "verified") {
                EXPECT_EQ(e["rank"], 3);
            }
        }
    }
    EXPECT_EQ(states, (std::vector<std::string>{"queued", "submitted", "verified"}));
}

// A game an earlier run left is sent and verified while this run's game still waits: the
// trace has its verdict, but the result card (Latest) stays on the game just played.
TEST_F(LeaderboardTest, TheLatestAnswerIsAboutThisRunsGameNotOneAnEarlierRunLeft) {
    const std::string trace = (folder_ / "trace.jsonl").string();
    {
        Leaderboard offline("http://127.0.0.1:1", (folder_ / "lb").string());
        offline.Submit(R"({"score": 40})", "0123456789abcdef0123456789abcdef", "Ana");
        ASSERT_TRUE(PumpUntil(offline, "queued"));
    }
    ASSERT_EQ(Queued(folder_ / "lb"), 1u);
    // Opened only after the first client is gone, so a verdict found in it comes from the second
    // run.
    ASSERT_TRUE(Trace::Open(trace));
    StandInServer server;
    // Set before the client exists, because it may start sending the earlier game right away.
    server.busyAfter = 1;  // takes the earlier game, then is busy
    Leaderboard later(server.Url(), (folder_ / "lb").string());
    later.Submit(R"({"score": 90})", "0123456789abcdef0123456789abcdef", "Ana");
    // Reads the file from its start at each call while the trace is still open. The quotes in the
    // search keep "verifying" from matching.
    auto earlierVerified = [&] {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"verified\"") != std::string::npos) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!earlierVerified() && std::chrono::steady_clock::now() < deadline) {
        later.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(earlierVerified());
    // One more Pump hands over anything that arrived with the verdict, so a late change to Latest
    // would show in the checks below.
    later.Pump();
    ASSERT_TRUE(later.Latest());
    EXPECT_EQ(later.Latest()->state, "queued");
    // The earlier game's rank of 3 must not carry over to the game that still waits.
    EXPECT_EQ(later.Latest()->rank, 0);
}

TEST_F(LeaderboardTest, AGameTheServerWillNeverTakeIsRefusedWithItsReasonAndLetGo) {
    StandInServer server;
    // Unlike the 503 of a busy server, after which a game waits on, this status settles the
    // matter.
    server.submitStatus = 422;
    // The client takes the reason it shows from the error field.
    server.submitBody = R"({"error": "the recording is too long"})";
    Leaderboard board(server.Url(), (folder_ / "lb").string());
    board.Submit("{}", "0123456789abcdef0123456789abcdef", "Ana");
    // A refusal is an answer too, so the wait succeeds.
    ASSERT_TRUE(board.WaitForAnswers(20));
    EXPECT_EQ(board.Latest()->state, "refused");
    EXPECT_EQ(board.Latest()->reason, "the recording is too long");
    // Removed from the queue, so a later run does not send it again.
    EXPECT_EQ(Queued(folder_ / "lb"), 0u);
}

TEST_F(LeaderboardTest, ALateVerdictOfAnEarlierGameDoesNotSpeakForTheLatestOne) {
    StandInServer server;
    Leaderboard board(server.Url(), (folder_ / "lb").string());
    board.Submit(R"({"score": 40})", "0123456789abcdef0123456789abcdef", "Ana");
    // The server says "verifying" first, which leaves the first game's verdict outstanding when
    // the second game comes.
    ASSERT_TRUE(PumpUntil(board, "submitted"));
    // The next game is played with an assist and kept off before the first one's verdict.
    board.KeepOff("played with assists");
    ASSERT_TRUE(board.WaitForAnswers(20)) << "the first game is still answered";
    ASSERT_TRUE(board.Latest());
    // The first game's verdict has arrived by now, and the state set by KeepOff still stands.
    EXPECT_EQ(board.Latest()->state, "unranked");
    EXPECT_EQ(board.Latest()->reason, "played with assists");
}

TEST_F(LeaderboardTest, ABoardIsReadInTheBackgroundAndHandedToTheGameThread) {
    StandInServer server;
    Leaderboard board(server.Url(), (folder_ / "lb").string());
    // Has a folder of its own, so the two clients do not share a queue.
    Leaderboard offline("http://127.0.0.1:1", (folder_ / "lb2").string());
    // An empty optional means no answer yet, which differs from an answer saying the server was
    // not reached.
    std::optional<LeaderboardListing> read, unread;
    board.ReadBoard({"Stages", 3, ""}, "me", 8, 2,
                    [&](const LeaderboardListing& answer) { read = answer; });
    offline.ReadBoard({"FreeStyle", 0, "2027-01-01"}, "", 8, 2,
                      [&](const LeaderboardListing& answer) { unread = answer; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each client delivers through its own Pump, so both are pumped until both callbacks have run.
    while ((!read || !unread) && std::chrono::steady_clock::now() < deadline) {
        board.Pump();
        offline.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->reached);
    // The sizes are asserted before the lists are indexed.
    ASSERT_EQ(read->top.size(), 2u);
    EXPECT_EQ(read->top[1].name, "Aiko");
    ASSERT_EQ(read->around.size(), 1u);
    EXPECT_EQ(read->around[0].rank, 9);
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        // The level and player reached the server, and the empty day was not sent as a value.
        EXPECT_EQ(server.lastBoard, "Stages?3&&me");
    }
    ASSERT_TRUE(unread);
    EXPECT_FALSE(unread->reached);
    EXPECT_NE(unread->error.find("cannot be reached"), std::string::npos) << unread->error;
}

// Both functions are static and work on text alone, so no server is needed.
TEST(LeaderboardBoardTest, RequestsCarryOnlyTheGamesOwnNamesAndAnswersAreChecked) {
    // Level 0, an empty day and an empty player add no parameter, and the count of rows around the
    // player goes along only with a player. A mode that cannot be sent as it stands falls back to
    // FreeStyle.
    struct PathCase {
        LeaderboardBoard board;
        std::string player;
        std::string path;
    } paths[] = {
        {{"FreeStyle", 0, ""}, "", "/v1/boards/FreeStyle?top=8"},
        {{"Stages", 4, ""}, "abc123", "/v1/boards/Stages?top=8&level=4&player=abc123&around=2"},
        {{"FreeStyle", 0, "2027-01-01"}, "", "/v1/boards/FreeStyle?top=8&daily=2027-01-01"},
        // Anything that would need escaping is left out rather than sent.
        {{"Free/../x", 0, "2027&x=1"}, "a b", "/v1/boards/FreeStyle?top=8"},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(Leaderboard::BoardPath(c.board, c.player, 8, 2), c.path) << c.path;

    // Bad rows are dropped one by one rather than failing the answer: the third case has three
    // entries in top and keeps one, and an around that is no array gives no rows. An error object,
    // an array or text that is not JSON counts as not reached.
    struct AnswerCase {
        const char* body;
        bool reached;
        size_t top, around;
    } answers[] = {
        {R"({"top": [{"rank": 1, "player": "a", "name": "A", "score": 5}], "around": []})", true, 1,
         0},
        {R"({"top": []})", true, 0, 0},
        {R"({"top": [{"rank": 0}, "x", {"rank": 2, "name": 7}], "around": "x"})", true, 1, 0},
        {R"({"error": "unknown mode"})", false, 0, 0},
        {"not json", false, 0, 0},
        {"[1, 2]", false, 0, 0},
    };
    for (const AnswerCase& c : answers) {
        const LeaderboardListing b = Leaderboard::ParseBoard(c.body);
        EXPECT_EQ(b.reached, c.reached) << c.body;
        EXPECT_EQ(b.top.size(), c.top) << c.body;
        EXPECT_EQ(b.around.size(), c.around) << c.body;
    }
}

// A lone slash after the port is accepted, but a path is not, and neither are other schemes,
// spaces or shell characters.
TEST(LeaderboardAddressTest, OnlyASchemeHostAndPortAreTaken) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"http://127.0.0.1:8390", true},    {"https://scores.example.org", true},
                 {"http://localhost:8390/", true},   {"ftp://example.org", false},
                 {"http://example.org/v1", false},   {"http://exa mple.org", false},
                 {"http://example.org:99999", true}, {"", false},
                 {"http://a.org;rm -rf /", false}};
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_EQ(Leaderboard::CheckAddress(c.url, error), c.ok) << c.url;
        if (!c.ok) {
            EXPECT_NE(error.find("not http://HOST"), std::string::npos);
        }
    }
}

}  // namespace
