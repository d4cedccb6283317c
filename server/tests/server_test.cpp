// The leaderboard server against a real PostgreSQL (server/tests/postgres_cluster.h): the
// schema, the boards, the queue, the HTTP API with hostile requests, the verifiers' verdicts
// and a server killed while games are being submitted.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <set>
#include <sstream>
#include <thread>

#include "server/api.h"
#include "server/store.h"
#include "server/tests/postgres_cluster.h"
#include "server/verifier.h"
#include "tests/temp_folder.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A recording as the game writes one; only what the server reads of it matters here.
std::string RecordingText(int score, const std::string& outcome = "fail",
                          const std::string& mode = "FreeStyle", int level = 0,
                          const std::string& daily = "", long seed = 1) {
    // The seed goes in as a string and the other numbers as numbers. Since the store knows a game
    // by its recording's text, two calls with the same arguments make the same game. A test that
    // wants separate games must vary the seed or another argument.
    return json{{"format", "sugarfall-recording"},
                {"version", 1},
                {"build", "0.1.0"},
                {"platform", "desktop"},
                {"mode", mode},
                {"seed", std::to_string(seed)},
                {"clock", 0},
                {"target", ""},
                {"level", level},
                {"pack", -1},
                {"daily", daily},
                {"frames", 600},
                {"score", score},
                {"merges", 3},
                {"outcome", outcome},
                {"events", json::array({json::array({60, "drop", 0.5})})}}
        .dump();
}

// Builds a submission that agrees with its own recording: score, mode, level, date and outcome are
// written into both. It goes straight to a Store, so the API's checks of names, ids and limits
// play no part. Use a fresh seed for a fresh game, or Submit answers with the earlier one.
Submission Game(const std::string& player, int score, const BoardKey& board, long seed) {
    Submission s;
    s.playerId = player;
    s.playerName = "Name " + player;
    s.board = board;
    s.build = "0.1.0";
    s.platform = "desktop";
    s.score = score;
    s.outcome = "fail";
    s.recording = RecordingText(score, "fail", board.mode, board.level, board.daily, seed);
    s.client = "127.0.0.1";
    return s;
}

// Gives each test a database of its own, migrated to the newest version, and a store on it. The
// fixtures below build on this one and call its SetUp first, then test IsSkipped(), because a skip
// here returns only from this function.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PostgresCluster& cluster = PostgresCluster::Get();
        // Without a PostgreSQL to run against the test is skipped with the script's output as the
        // reason, not failed. store_ stays null in that case, so nothing after this line may be
        // reached.
        if (cluster.conninfo().empty()) GTEST_SKIP() << cluster.error();
        conninfo_ = cluster.FreshDatabase();
        store_ = std::make_unique<Store>(conninfo_);
        ASSERT_EQ(store_->Migrate(), Store::LatestVersion());
    }

    // Submits a game and gives it its verdict, as a verifier would.
    std::int64_t Verified(const std::string& player, int score, const BoardKey& board) {
        // Raising seed_ first makes every recording from this helper different, even for the same
        // player, score and board. Otherwise Submit would return the earlier game as a duplicate
        // and there would be nothing new to claim.
        const SubmissionState s = store_->Submit(Game(player, score, board, ++seed_));
        // Claim hands out the oldest queued game, so this works only while the queue is otherwise
        // empty. A test that leaves a game queued must do so after its last call of this helper,
        // or the id check below fails.
        const auto claimed = store_->Claim(300);
        EXPECT_TRUE(claimed && claimed->id == s.id);
        store_->Decide(s.id, true, score, "");
        return s.id;
    }

    // Kept so that tests can open more stores or plain connections on the same database, to play a
    // second server or to look at the rows directly.
    std::string conninfo_;
    // Has the default settings: no replicas and no cache. Its board reads therefore come from the
    // primary each time, which makes it the reference that the caching stores are compared with.
    std::unique_ptr<Store> store_;
    long seed_ = 0;
};

TEST_F(ServerTest, MigrationsRunOnceEvenFromServersStartingTogether) {
    EXPECT_EQ(store_->Migrate(), Store::LatestVersion());  // again: nothing to do
    // Four stores call Migrate at the same time, each from its own thread and on its own
    // connection. get() below also passes on an exception thrown by Migrate, so a failed start
    // fails the test instead of being lost.
    std::vector<std::future<int>> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(
            std::async(std::launch::async, [&] { return Store(conninfo_).Migrate(); }));
    for (auto& s : starts) EXPECT_EQ(s.get(), Store::LatestVersion());
    pqxx::connection c(conninfo_);
    pqxx::work tx(c);
    // One row is recorded per migration step, so the count equals the newest version only if no
    // step was left out or recorded twice by the calls above.
    EXPECT_EQ(tx.exec("SELECT count(*) FROM schema_version")[0][0].as<int>(),
              Store::LatestVersion());
    EXPECT_TRUE(store_->Healthy());
    // A host that begins with a slash is a socket folder to PostgreSQL's client library, and this
    // one does not exist. Both the constructor and Healthy() must cope with that without throwing;
    // the answer is just false.
    EXPECT_FALSE(Store("host=/nonexistent-folder dbname=none").Healthy());
}

TEST_F(ServerTest, BoardsRankEachPlayersBestVerifiedGamePerModeLevelAndDay) {
    // Mode, level and date together name a board. The daily board below has the same mode and
    // level as this one, so only the date keeps the 300 points of player-eeee out of the free
    // board.
    const BoardKey free{"FreeStyle", 0, ""};
    const BoardKey level3{"Stages", 3, ""};
    const BoardKey daily{"FreeStyle", 0, "2027-01-01"};
    Verified("player-aaaa", 500, free);
    Verified("player-aaaa", 900, free);  // the player's best counts, once
    Verified("player-bbbb", 700, free);
    Verified("player-cccc", 700, free);  // equal scores share a place
    Verified("player-dddd", 100, free);
    Verified("player-bbbb", 50, level3);
    Verified("player-eeee", 300, daily);
    // Refused and unverified games are on no board.
    const SubmissionState refused = store_->Submit(Game("player-zzzz", 99999, free, 100));
    // Every earlier game has been decided, so the only one to claim is the refused one. The next
    // submission comes after this claim and is never claimed, which leaves it queued with a score
    // that would top the board if it counted.
    ASSERT_TRUE(store_->Claim(300));
    store_->Decide(refused.id, false, 0, "the replay came to 10 points");
    store_->Submit(Game("player-yyyy", 88888, free, 101));

    const std::vector<BoardRow> top = store_->Top(free, 10);
    // Four players remain: 900, 700, 700 and 100. A place is one more than the number of better
    // scores, which gives 1, 2, 2 and 4. The names of the two tied rows are not checked here, only
    // their shared place.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].playerId, "player-aaaa");
    EXPECT_EQ(top[0].score, 900);
    EXPECT_EQ(top[0].rank, 1);
    EXPECT_EQ(top[1].rank, 2);
    EXPECT_EQ(top[2].rank, 2);
    EXPECT_EQ(top[3].playerId, "player-dddd");
    EXPECT_EQ(top[3].rank, 4);
    EXPECT_EQ(store_->Top(free, 2).size(), 2u);

    ASSERT_EQ(store_->Top(level3, 10).size(), 1u);
    EXPECT_EQ(store_->Top(level3, 10)[0].playerId, "player-bbbb");
    EXPECT_TRUE(store_->Top({"Stages", 4, ""}, 10).empty());
    ASSERT_EQ(store_->Top(daily, 10).size(), 1u);
    EXPECT_EQ(store_->Top(daily, 10)[0].score, 300);
    EXPECT_TRUE(store_->Top({"FreeStyle", 0, "2027-01-02"}, 10).empty());

    const auto best = store_->Best(free, "player-dddd");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->rank, 4);
    EXPECT_FALSE(store_->Best(free, "player-zzzz"));
    // player-dddd is last, so one row above and none below it leaves two rows, with the player's
    // own at index 1. An unknown player has no place to centre on and gets no rows at all.
    const std::vector<BoardRow> around = store_->Around(free, "player-dddd", 1);
    ASSERT_EQ(around.size(), 2u);
    EXPECT_EQ(around[1].playerId, "player-dddd");
    EXPECT_TRUE(store_->Around(free, "player-nobody", 3).empty());

    const auto state = store_->Find(refused.id);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, "refused");
    EXPECT_EQ(state->reason, "the replay came to 10 points");
    // Only a verified game has a place. For a refused one the optional stays empty, while its
    // state and reason can still be looked up by id.
    EXPECT_FALSE(state->rank);
}

TEST_F(ServerTest, TheRowsAroundAPlayerAreTheBoardsOwnSlice) {
    const BoardKey free{"FreeStyle", 0, ""};
    // Ties in the middle and at the ends, so a slice starts and stops inside a shared place.
    const int scores[] = {900, 700, 700, 700, 500, 400, 400, 300, 100, 100};
    std::vector<std::string> players;
    for (int i = 0; i < 10; ++i) {
        players.push_back("player-" + std::to_string(1000 + i));
        Verified(players.back(), scores[i], free);
    }
    // The whole board, read without a cache, is what all slices are measured against. The scores
    // above give the places 1, 2, 2, 2, 5, 6, 6, 8, 9 and 9.
    const std::vector<BoardRow> board = store_->Top(free, 100);
    ASSERT_EQ(board.size(), 10u);
    // Read by statements, and from the cached board (its places counted by the server).
    Store cached(conninfo_, {{}, 3600 * 1000});
    // The same checks run on both stores. The cached one keeps a board for an hour, far longer
    // than the test, so its answers after the first read do not depend on timing.
    for (Store* from : {store_.get(), &cached}) {
        for (const std::string& player : players) {
            const auto at = std::find_if(board.begin(), board.end(),
                                         [&](const BoardRow& r) { return r.playerId == player; });
            ASSERT_NE(at, board.end());
            const long i = at - board.begin();
            for (const int around : {0, 1, 3, 25}) {
                SCOPED_TRACE(player + " around " + std::to_string(around));
                // The window is cut off at both ends of the board. For the row at index 8 and
                // around 3, first is 5 and last is min(10, 12) = 10, so five rows are due; around
                // 25 gives the whole board for any player.
                const long first = std::max(0L, i - around);
                const long last = std::min<long>(static_cast<long>(board.size()), i + around + 1);
                const std::vector<BoardRow> rows = from->Around(free, player, around);
                ASSERT_EQ(static_cast<long>(rows.size()), last - first);
                // Player ids are compared as well as places and scores, so tied players must come
                // in the same order in a slice as on the full board. Otherwise a window that
                // starts inside a tie could repeat or miss someone.
                for (long k = first; k < last; ++k) {
                    EXPECT_EQ(rows[k - first].playerId, board[k].playerId);
                    EXPECT_EQ(rows[k - first].rank, board[k].rank);
                    EXPECT_EQ(rows[k - first].score, board[k].score);
                }
            }
            const auto best = from->Best(free, player);
            ASSERT_TRUE(best);
            EXPECT_EQ(best->rank, at->rank);
        }
        const std::vector<BoardRow> top = from->Top(free, 100);
        ASSERT_EQ(top.size(), board.size());
        for (size_t k = 0; k < top.size(); ++k) {
            EXPECT_EQ(top[k].playerId, board[k].playerId);
            EXPECT_EQ(top[k].rank, board[k].rank);
        }
        // These players have games, but none on this date's board, so the lookup must honour the
        // whole board key and not just the player's id.
        EXPECT_TRUE(from->Around({"FreeStyle", 0, "2027-01-01"}, players[0], 3).empty());
        EXPECT_TRUE(from->Around(free, "player-nobody", 3).empty());
        EXPECT_FALSE(from->Best(free, "player-nobody"));
    }
}

// A board longer than the server keeps in memory: its first rows come from the cache, the
// rows of a player further down from the database, and both agree with the plain reads.
TEST_F(ServerTest, ALongBoardReadsAlikeFromTheCacheAndTheDatabase) {
    const BoardKey free{"FreeStyle", 0, ""};
    {
        // Filling the bests table directly spares 1500 rounds of submit, claim and decide. The
        // board reads depend on this table, so a change to its columns or their order has to be
        // made in the statement below too.
        pqxx::connection c(conninfo_);
        pqxx::work tx(c);
        // 1500 players, scores falling by one every third (ties throughout).
        tx.exec(
            "INSERT INTO bests SELECT 'FreeStyle', 0, '', 'player-' || (10000 + i), 'P' || i,"
            " 100000 - i / 3, timestamptz '2027-01-01' + i * interval '1 second'"
            " FROM generate_series(0, 1499) AS i");
        // The stores read through other connections and see the rows only once they are committed.
        // Leaving the block without this would roll the insert back.
        tx.commit();
    }
    Store cached(conninfo_, {{}, 3600 * 1000});
    // Different counts are asked of the same cached board, so a short first read must not leave
    // too few rows for the longer ones that follow.
    for (const int count : {1, 10, 100}) {
        const std::vector<BoardRow> plain = store_->Top(free, count),
                                    kept = cached.Top(free, count);
        ASSERT_EQ(plain.size(), static_cast<size_t>(count));
        ASSERT_EQ(kept.size(), plain.size());
        for (size_t k = 0; k < plain.size(); ++k) {
            EXPECT_EQ(kept[k].playerId, plain[k].playerId);
            EXPECT_EQ(kept[k].rank, plain[k].rank);
        }
    }
    // At the top, either side of the cache's last row, and far below it.
    for (const int row : {0, 500, 990, 998, 999, 1000, 1001, 1499}) {
        // The row number doubles as the player's number, since scores never rise as the row number
        // grows: row 990 is player-10990.
        const std::string player = "player-" + std::to_string(10000 + row);
        // With 25 rows each side, the window of a player near row 990 runs past row 1000. Such a
        // slice must be complete even if the cached rows end in the middle of it.
        for (const int around : {0, 3, 25}) {
            SCOPED_TRACE(player + " around " + std::to_string(around));
            const std::vector<BoardRow> plain = store_->Around(free, player, around);
            const std::vector<BoardRow> kept = cached.Around(free, player, around);
            ASSERT_FALSE(plain.empty());
            ASSERT_EQ(kept.size(), plain.size());
            for (size_t k = 0; k < plain.size(); ++k) {
                EXPECT_EQ(kept[k].playerId, plain[k].playerId);
                EXPECT_EQ(kept[k].rank, plain[k].rank);
                EXPECT_EQ(kept[k].score, plain[k].score);
            }
        }
        const auto plain = store_->Best(free, player), kept = cached.Best(free, player);
        ASSERT_TRUE(plain && kept);
        EXPECT_EQ(kept->rank, plain->rank);
        // Three players share each score, so integer division finds the first row of the tie. Rows
        // 999, 1000 and 1001 all give 333 * 3 + 1 = 1000, and the last row, 1499, gives 1498. This
        // checks the place itself, not just that both stores agree.
        EXPECT_EQ(kept->rank, row / 3 * 3 + 1);
    }
    EXPECT_TRUE(cached.Around(free, "player-nobody", 3).empty());
    EXPECT_FALSE(cached.Best(free, "player-nobody"));
}

TEST_F(ServerTest, TopRowsAreServedFromTheCacheUntilAGameIsVerifiedHere) {
    const BoardKey free{"FreeStyle", 0, ""};
    Verified("player-aaaa", 500, free);
    Store cached(conninfo_, {{}, 3600 * 1000});
    // This first read fills the cache. The expectations below depend on it: without it the next
    // read would go to the database and find the newer game.
    ASSERT_EQ(cached.Top(free, 10).size(), 1u);
    // Another server's verdict: this one serves what it read until its time is up.
    Verified("player-bbbb", 800, free);
    // The verdict was given through store_, a separate Store object with no link to this one's
    // cache. The old single row with 500 points therefore stays in use, as it would on another
    // server.
    ASSERT_EQ(cached.Top(free, 10).size(), 1u);
    EXPECT_EQ(cached.Top(free, 10)[0].score, 500);
    // The board is kept whole: another count, the rows around a player and a best too.
    EXPECT_EQ(cached.Top(free, 5).size(), 1u);
    // player-bbbb is in the database but not in the kept rows, and the answer must come from those
    // rows. This way the top, the slice and the best agree with one another for as long as the
    // board is kept.
    EXPECT_TRUE(cached.Around(free, "player-bbbb", 3).empty());
    EXPECT_FALSE(cached.Best(free, "player-bbbb"));
    EXPECT_EQ(store_->Top(free, 10).size(), 2u);  // no cache: always read
    // A verdict of its own clears it at once.
    const SubmissionState s = cached.Submit(Game("player-cccc", 300, free, 9001));
    // The queue is empty apart from the game just submitted, so this claim is certain to be for
    // it. The seed 9001 keeps its recording apart from those of Verified, which count up from 1.
    ASSERT_TRUE(cached.Claim(300));
    cached.Decide(s.id, true, 300, "");
    const std::vector<BoardRow> top = cached.Top(free, 10);
    // The fresh read brings in both games the cache lacked: 800, 500 and 300. That puts
    // player-cccc third and last, so the slice of one row each side has just two rows.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].playerId, "player-bbbb");
    EXPECT_EQ(cached.Find(s.id)->rank, 3);
    ASSERT_TRUE(cached.Best(free, "player-bbbb"));
    EXPECT_EQ(cached.Around(free, "player-cccc", 1).size(), 2u);
}

// Readers keep the cache busy while games are verified here one after another: once a
// verdict is in, every read has that game, even one whose board was being read as it came.
TEST_F(ServerTest, AReadRightAfterAVerdictHereHasThatGame) {
    const BoardKey free{"FreeStyle", 0, ""};
    Store cached(conninfo_, {{}, 3600 * 1000});
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    // The four readers share one Store with the thread that gives the verdicts. They keep reading
    // and refilling the board, so that some reads are likely to be under way when a verdict
    // arrives.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                cached.Top(free, 10);
                cached.Around(free, "player-none", 3);
                ++reads;
            }
        });
    for (int i = 0; i < 40; ++i) {
        const std::string player = "player-" + std::to_string(5000 + i);
        const SubmissionState s = cached.Submit(Game(player, 100 + i, free, 7000 + i));
        ASSERT_TRUE(cached.Claim(300));
        // A reader may have queried the board before this verdict and finish after it. Its rows
        // must not be stored as the current board: they would be served for an hour, and the
        // checks below would find a game missing.
        cached.Decide(s.id, true, 100 + i, "");
        // Each game is the best so far: first on the board, with everyone before it below.
        const std::vector<BoardRow> top = cached.Top(free, 100);
        // Scores rise from 100 to 139 with a new player each time. After game i there are i + 1
        // rows with the newest on top, so a stale board shows up both in the row count and in the
        // first row's id.
        ASSERT_EQ(top.size(), static_cast<size_t>(i + 1)) << "after game " << i;
        EXPECT_EQ(top[0].playerId, player);
        const auto best = cached.Best(free, player);
        ASSERT_TRUE(best) << "after game " << i;
        EXPECT_EQ(best->rank, 1);
        EXPECT_EQ(cached.Around(free, player, 0).size(), 1u);
    }
    // The readers use the store, the flag and the counter by reference, so they have to be joined
    // before these locals go out of scope.
    stop = true;
    for (auto& t : readers) t.join();
    // Guards against a test that passes for no reason: if no reader had finished a round, nothing
    // would have competed with the verdicts.
    EXPECT_GT(reads.load(), 0);
}

TEST_F(ServerTest, BoardsAreReadFromReplicasAndGamesGoToThePrimary) {
    const BoardKey free{"FreeStyle", 0, ""};
    // A database standing in for a replica: other rows than the primary's, so a read shows
    // where it went.
    const std::string replica = PostgresCluster::Get().FreshDatabase();
    Store replicaStore(replica);
    ASSERT_EQ(replicaStore.Migrate(), Store::LatestVersion());
    const SubmissionState onReplica = replicaStore.Submit(Game("player-rrrr", 650, free, 31));
    ASSERT_TRUE(replicaStore.Claim(300));
    replicaStore.Decide(onReplica.id, true, 650, "");
    Verified("player-pppp", 400, free);

    // One replica and no cache, so every board read below goes out to a database, and with a
    // single replica in turn that is this one.
    Store routed(conninfo_, {{replica}, 0});
    const std::vector<BoardRow> top = routed.Top(free, 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].playerId, "player-rrrr");
    ASSERT_EQ(routed.Around(free, "player-rrrr", 2).size(), 1u);
    EXPECT_TRUE(routed.Best(free, "player-rrrr"));
    // The primary's player must be missing here. Finding it would mean that Best went to the
    // primary or mixed the two databases.
    EXPECT_FALSE(routed.Best(free, "player-pppp"));
    // Submissions, the queue and a game's state stay on the primary.
    const SubmissionState sent = routed.Submit(Game("player-ssss", 100, free, 32));
    // Claiming through store_, which knows only the primary, shows where the submission was
    // written. The replica's queue being empty, just below, shows that it was not written there as
    // well.
    const auto claimed = store_->Claim(300);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, sent.id);
    EXPECT_FALSE(replicaStore.Claim(300));
    EXPECT_EQ(routed.Find(sent.id)->state, "verifying");

    // A replica that cannot be reached: the primary answers.
    Store unreachable(conninfo_, {{"host=/nonexistent-folder dbname=none"}, 0});
    const std::vector<BoardRow> fromPrimary = unreachable.Top(free, 10);
    // player-ssss has been claimed but not decided, so the primary's board still has the one
    // verified game. The failed connection must not reach the caller as an error or as an empty
    // board.
    ASSERT_EQ(fromPrimary.size(), 1u);
    EXPECT_EQ(fromPrimary[0].playerId, "player-pppp");
}

TEST_F(ServerTest, TheSameRecordingTwiceIsOneGame) {
    const Submission game = Game("player-aaaa", 400, {"FreeStyle", 0, ""}, 7);
    const SubmissionState first = store_->Submit(game);
    EXPECT_FALSE(first.duplicate);
    Submission again = game;
    // Only the sender changes while the recording stays the same. A game's identity is its
    // recording, so the second sender gets the first game's id and no entry of their own.
    again.playerId = "player-other";  // someone else sending the same game
    const SubmissionState second = store_->Submit(again);
    EXPECT_TRUE(second.duplicate);
    EXPECT_EQ(second.id, first.id);
    ASSERT_TRUE(store_->Claim(300));
    // The first claim left the game as being verified, and 300 seconds have not passed, so it is
    // not due again. A second claim could succeed only if the duplicate had been queued too.
    EXPECT_FALSE(store_->Claim(300));  // only one game to verify
}

TEST_F(ServerTest, VerifiersClaimEachGameOnceAndTakeBackAbandonedOnes) {
    std::set<std::int64_t> ids;
    for (int i = 0; i < 20; ++i)
        ids.insert(store_->Submit(Game("player-aaaa", i, {"FreeStyle", 0, ""}, 1000 + i)).id);
    std::mutex mutex;
    // A multiset keeps repeats. Compared as a set, the ids show that no game was missed; the equal
    // size then shows that none was handed out twice.
    std::multiset<std::int64_t> claimed;
    std::vector<std::thread> verifiers;
    for (int t = 0; t < 4; ++t)
        verifiers.emplace_back([&] {
            // Each thread has its own store on the same database, like verifiers on separate
            // servers. Only the database can keep their claims apart, not a lock inside a Store.
            Store mine(conninfo_);
            // The loop ends when the queue is empty. The limit of 300 seconds is far above the
            // length of the test, so games claimed by the other threads do not come back as
            // abandoned.
            while (const auto game = mine.Claim(300)) {
                std::lock_guard<std::mutex> lock(mutex);
                claimed.insert(game->id);
            }
        });
    for (auto& t : verifiers) t.join();
    EXPECT_EQ(std::set<std::int64_t>(claimed.begin(), claimed.end()), ids);
    EXPECT_EQ(claimed.size(), ids.size());

    // A game released goes back; one claimed long ago (its verifier died) is claimed again.
    const std::int64_t first = *ids.begin();
    store_->Release(first);
    auto again = store_->Claim(300);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, first);
    // The released game has just been claimed again and the other nineteen were claimed moments
    // ago, so none is queued and none is stale.
    EXPECT_FALSE(store_->Claim(300));
    {
        // Backdates one claim by an hour instead of waiting for it to grow old. 3600 seconds is
        // beyond the limit of 300, so only this game becomes due again. The commit makes the
        // change visible to the store's connection.
        pqxx::connection c(conninfo_);
        pqxx::work tx(c);
        tx.exec_params(
            "UPDATE submissions SET claimed_at = now() - interval '1 hour' WHERE id = $1",
            *ids.rbegin());
        tx.commit();
    }
    again = store_->Claim(300);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, *ids.rbegin());
}

// The API on a port of its own, with tight limits so the tests reach them quickly.
class ApiTest : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The base SetUp returns early when it skips, but this function would carry on. Start
        // would then use a store that was never created.
        if (IsSkipped()) return;
        ApiSettings settings;
        settings.maxBodyBytes = 256 * 1024;
        settings.submitsPerMinute = 600;
        settings.readsPerMinute = 6000;
        settings.threads = 8;
        settings.timeoutSeconds = 1;
        Start(settings);
    }
    // Also runs after a skipped or failed SetUp, which is why Stop must accept that no server was
    // started.
    void TearDown() override { Stop(); }

    void Start(const ApiSettings& settings) {
        // No verifier pool is given, so a submitted game stays queued until the test itself claims
        // and decides it through store_.
        api_ = std::make_unique<Api>(*store_, nullptr, settings);
        // Port 0 lets the system pick a free port, and Bind returns the one chosen. It has to be
        // called before Client() or Raw(), both of which use port_.
        port_ = api_->Bind("127.0.0.1", 0);
        ASSERT_GT(port_, 0);
        // Listen blocks until Stop is called, so it needs a thread of its own.
        listening_ = std::thread([this] { api_->Listen(); });
    }
    void Stop() {
        if (!api_) return;
        // The order matters: Stop makes Listen return, join waits for that, and only then may the
        // Api be destroyed, because the thread is still inside it until then. Resetting the
        // pointer makes a second call do nothing, so a test may stop the server early.
        api_->Stop();
        listening_.join();
        api_.reset();
    }

    httplib::Client Client() {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(10, 0);
        return c;
    }
    static std::string Body(const std::string& player, const std::string& name,
                            const std::string& recording) {
        // The recording travels as a string inside the JSON body, not as a nested object. Its
        // exact text therefore survives the journey, which matters because the text is what
        // identifies a game.
        return json{{"player", {{"id", player}, {"name", name}}}, {"recording", recording}}.dump();
    }

    // Sends raw bytes and reads until the server closes the connection (or 10 s pass).
    std::string Raw(const std::string& bytes, bool waitForClose = true) {
        // A plain socket is used because an HTTP client sends only whole, well-formed requests.
        // The tests need half a request line, or a header that promises far more than is sent.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return "no connection";
        }
        timeval limit{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        std::string answer;
        char buffer[4096];
        ssize_t n;
        // recv returns 0 when the server closes the connection, which ends the loop without a
        // mark. When the 10 s limit passes it returns -1, and the text "[still open]" is added so
        // that a test can tell the two apart. Without waitForClose the first piece received is
        // enough.
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, n);
            if (!waitForClose) break;
        }
        if (n < 0) answer += "[still open]";
        close(fd);
        return answer;
    }

    std::unique_ptr<Api> api_;
    int port_ = 0;
    std::thread listening_;
};

TEST_F(ApiTest, AGameIsAcknowledgedQueuedAndFoundByItsId) {
    auto client = Client();
    auto res = client.Post("/v1/games", Body("player-aaaa", "  Ana  ", RecordingText(420)),
                           "application/json");
    ASSERT_TRUE(res);
    // 202 stands for a new game that still awaits its verdict; the resent one below is answered
    // with 200. The resend has the same recording but a name without the spaces, which must not
    // make it a different game.
    EXPECT_EQ(res->status, 202) << res->body;
    const json answer = json::parse(res->body);
    EXPECT_EQ(answer["state"], "queued");
    EXPECT_EQ(answer["score"], 420);

    res = client.Get("/v1/games/" + std::to_string(answer["id"].get<long>()));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["state"], "queued");

    // Sent again (a client that never saw the answer): the same game, not a second one.
    res = client.Post("/v1/games", Body("player-aaaa", "Ana", RecordingText(420)),
                      "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["id"], answer["id"]);
    EXPECT_EQ(json::parse(res->body)["duplicate"], true);

    // Verified, it has its rank; the boards and the player's best show it.
    ASSERT_TRUE(store_->Claim(300));
    // There is no pool behind this server, so the test plays the verifier. The claim comes first
    // and takes the only queued game; then the verdict puts it on the board.
    store_->Decide(answer["id"].get<long>(), true, 420, "");
    res = client.Get("/v1/games/" + std::to_string(answer["id"].get<long>()));
    EXPECT_EQ(json::parse(res->body)["rank"], 1);
    // With a player named in the query the answer holds two lists: the top rows, and the rows
    // around that player.
    res = client.Get("/v1/boards/FreeStyle?top=5&player=player-aaaa");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const json board = json::parse(res->body);
    ASSERT_EQ(board["top"].size(), 1u);
    EXPECT_EQ(board["top"][0]["name"], "Ana");  // trimmed by the name field's rules
    EXPECT_EQ(board["around"][0]["player"], "player-aaaa");
    res = client.Get("/v1/players/player-aaaa/best?mode=FreeStyle");
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)["score"], 420);
    res = client.Get("/v1/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["ok"], true);
}

TEST_F(ApiTest, ABrowserPageOfAnotherOriginMayCallIt) {
    auto client = Client();
    // The preflight of a JSON body, then the answers themselves.
    httplib::Request preflight;
    // The request is put together by hand because a browser, not a page's script, sends the
    // preflight. It asks whether a POST with a JSON content type is allowed; if the answer says
    // no, the browser never sends the game.
    preflight.method = "OPTIONS";
    preflight.path = "/v1/games";
    preflight.headers = {{"Origin", "https://play.example.org"},
                         {"Access-Control-Request-Method", "POST"},
                         {"Access-Control-Request-Headers", "content-type"}};
    auto res = client.send(preflight);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    EXPECT_NE(res->get_header_value("Access-Control-Allow-Methods").find("POST"),
              std::string::npos);
    EXPECT_NE(res->get_header_value("Access-Control-Allow-Headers").find("Content-Type"),
              std::string::npos);
    res = client.Post("/v1/games", Body("player-aaaa", "Ana", RecordingText(420)),
                      "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    res = client.Get("/v1/boards/FreeStyle");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
    // Without the header on error answers too, a browser would hide the body from the page, and
    // the player would see a failed request instead of the reason.
    res = client.Get("/v1/boards/Nonsense");  // a refusal is readable too
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
}

TEST_F(ApiTest, MalformedAndHostileRequestsAreRefusedWithAReason) {
    // 300 KiB, above the fixture's limit of 256 KiB, so the size alone decides the case that uses
    // it, before anyone looks at what the text means.
    const std::string huge(300 * 1024, 'x');
    // The statuses follow where the fault lies: 400 for a body, id or name that is not usable, 422
    // for a well-formed request whose recording cannot count, 404 for an unknown path and 413 for
    // size.
    struct Case {
        const char* what;
        std::string path, body;
        int status;
    } cases[] = {
        {"not JSON", "/v1/games", "{\"player\": ", 400},
        {"not an object", "/v1/games", "[1, 2]", 400},
        {"another version", "/v2/games", Body("player-aaaa", "Ana", RecordingText(1)), 404},
        {"no player id", "/v1/games", json{{"recording", RecordingText(1)}}.dump(), 400},
        {"a bad player id", "/v1/games", Body("x'; DROP--", "Ana", RecordingText(1)), 400},
        {"an empty name", "/v1/games", Body("player-aaaa", " \t ", RecordingText(1)), 400},
        {"no recording", "/v1/games",
         json{{"player", {{"id", "player-aaaa"}, {"name", "A"}}}}.dump(), 400},
        {"a recording that is not JSON", "/v1/games", Body("player-aaaa", "Ana", "{{{"), 422},
        {"a recording of another version", "/v1/games",
         Body("player-aaaa", "Ana", json{{"version", 99}}.dump()), 422},
        {"a game left before its end", "/v1/games",
         Body("player-aaaa", "Ana", RecordingText(5, "left")), 422},
        {"a mode that differs from the recording's", "/v1/games",
         json{{"player", {{"id", "player-aaaa"}, {"name", "A"}}},
              {"mode", "Stages"},
              {"recording", RecordingText(5)}}
             .dump(),
         422},
        {"a body over the limit", "/v1/games", Body("player-aaaa", "Ana", huge), 413},
    };
    auto client = Client();
    for (const Case& c : cases) {
        const auto res = client.Post(c.path, c.body, "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        // Parsing with exceptions off turns a body that is not JSON into a value that is no
        // object, so the check below fails with the case's name instead of a throw ending the
        // whole loop.
        const json answer = json::parse(res->body, nullptr, false);
        EXPECT_TRUE(answer.is_object() && answer["error"].is_string())
            << c.what << ": " << res->body;
    }
    // Reads with bad parameters.
    for (const char* path :
         {"/v1/boards/Chess", "/v1/boards/FreeStyle?daily=tomorrow",
          "/v1/boards/FreeStyle?player=a%27%3B%20DROP%20TABLE", "/v1/players/short/best"}) {
        const auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 400) << path << ": " << res->body;
    }
    // The first id is a valid number that no game has. The second does not fit in 64 bits; it must
    // be answered as just another unknown game and not as a server error.
    EXPECT_EQ(client.Get("/v1/games/999999")->status, 404);
    EXPECT_EQ(client.Get("/v1/games/99999999999999999999999")->status, 404);

    // SQL in a name is a name like any other.
    const std::string name = "Robert'); DROP TABLE submissions;--";
    auto res =
        client.Post("/v1/games", Body("player-bbbb", name, RecordingText(3)), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 202) << res->body;
    // Reads the table past the API to see what was really stored. The name is kept as text and cut
    // to its first 16 characters, here up to and including the T of TABLE.
    pqxx::connection c(conninfo_);
    pqxx::work tx(c);
    EXPECT_EQ(tx.exec("SELECT player_name FROM submissions")[0][0].as<std::string>(),
              name.substr(0, 16));
    // One row in total also shows that none of the refused requests above left a submission
    // behind, even those whose recording was otherwise complete.
    EXPECT_EQ(tx.exec("SELECT count(*) FROM submissions")[0][0].as<int>(), 1);
}

// A game played with assists is refused with its reason and never reaches a board, whether
// its recording or the request says so; an empty list (or none, an older recording) is a
// game like any other.
TEST_F(ApiTest, GamesPlayedWithAssistsAreKeptOffTheBoards) {
    // Adds the field to an otherwise acceptable recording, so the assists are the only reason to
    // refuse it. The value may be any JSON, which lets the cases try a bare string or numbers
    // where a list of names is expected.
    const auto withAssists = [](const json& assists) {
        json doc = json::parse(RecordingText(900));
        doc["assists"] = assists;
        return doc.dump();
    };
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* reasonHas;
    } cases[] = {
        {"no clock", Body("player-aaaa", "Ana", withAssists({"clock-off"})), 422, "assists"},
        {"two assists", Body("player-aaaa", "Ana", withAssists({"warning", "relaxed"})), 422,
         "assists"},
        {"assists that are not names", Body("player-aaaa", "Ana", withAssists({1, 2})), 422,
         "assists"},
        {"assists that are not a list", Body("player-aaaa", "Ana", withAssists("relaxed")), 422,
         "assists"},
        {"the request names them",
         json{{"player", {{"id", "player-aaaa"}, {"name", "Ana"}}},
              {"assists", {"longer-grace"}},
              {"recording", RecordingText(900)}}
             .dump(),
         422, "assists"},
        {"an empty list", Body("player-bbbb", "Bo", withAssists(json::array())), 202, ""},
    };
    auto client = Client();
    for (const Case& c : cases) {
        const auto res = client.Post("/v1/games", c.body, "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        // The reason must mention the assists. A 422 alone would also come from a recording
        // refused for something else, and the case would then prove nothing.
        if (c.status == 422) {
            EXPECT_NE(json::parse(res->body).value("error", "").find(c.reasonHas),
                      std::string::npos)
                << c.what << ": " << res->body;
        }
    }
    pqxx::connection c(conninfo_);
    pqxx::work tx(c);
    // Six requests, one row: only the game with the empty list was stored. A refused game is thus
    // never queued, so no verifier could put it on a board later.
    EXPECT_EQ(tx.exec("SELECT count(*) FROM submissions")[0][0].as<int>(), 1);
    EXPECT_EQ(tx.exec("SELECT player_id FROM submissions")[0][0].as<std::string>(), "player-bbbb");
}

TEST_F(ApiTest, AHundredMegabyteBodyIsRefused) {
    // 104857600 is 100 * 1024 * 1024. Only the header claims that size and a few bytes follow, so
    // the refusal has to come from the announced length. The false lets Raw return with the first
    // piece of the answer instead of waiting for the connection to close.
    const std::string answer =
        Raw("POST /v1/games HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: 104857600\r\n\r\n{\"player\":",
            false);
    EXPECT_NE(answer.find(" 413 "), std::string::npos) << answer;
}

TEST_F(ApiTest, ASlowClientIsCutOffAtTheReadTimeout) {
    // Half a request line, then nothing: the server closes the connection after its read
    // timeout (1 s here) instead of holding a thread for it.
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = Raw("POST /v1/ga");
    EXPECT_EQ(answer.find("[still open]"), std::string::npos);
    // Raw itself gives up after 10 s, so 9 s is a bound that only a close by the server can meet,
    // with room to spare over its timeout of 1 s on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
    // And the server still answers others.
    const auto res = Client().Get("/v1/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(ApiTest, SubmissionsBeyondTheRateOfOneAddressAreRefused) {
    // The fixture's server allows 600 submissions a minute, too many to reach here, so it is
    // replaced. The client is made after Start because the new server has a port of its own.
    Stop();
    ApiSettings settings;
    settings.submitsPerMinute = 6;  // a burst of 5, then one each ten seconds
    settings.timeoutSeconds = 1;
    Start(settings);
    auto client = Client();
    int accepted = 0, limited = 0;
    // The loop number is both score and seed, so all eight are new games and an accepted one gets
    // 202, not the 200 of a duplicate. Sent well within ten seconds, five use up the burst and
    // three are turned away.
    for (int i = 0; i < 8; ++i) {
        const auto res =
            client.Post("/v1/games",
                        Body("player-aaaa", "Ana", RecordingText(i, "fail", "FreeStyle", 0, "", i)),
                        "application/json");
        ASSERT_TRUE(res);
        if (res->status == 202) ++accepted;
        if (res->status == 429) {
            ++limited;
            EXPECT_TRUE(res->has_header("Retry-After"));
        }
    }
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(limited, 3);
    // Reads have their own allowance.
    EXPECT_EQ(client.Get("/v1/health")->status, 200);
}

// A stand-in for the game program: it "replays" a recording by reporting the score and
// outcome in its field "replays_to" (or hangs, or crashes), as the real game's trace would.
class VerifierTest : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        folder_ = FreshTempFolder("sugarfall_verifier");
        ASSERT_FALSE(folder_.empty());
        // The verifier starts whatever program this path names, so the tests can choose how a
        // replay ends without running the game. The build matches the one in Queued; a different
        // one would be refused as having no verifier.
        settings_.game = (folder_ / "stand-in-game").string();
        settings_.build = "0.1.0";
        settings_.timeoutSeconds = 2;
        // The script looks for the recording and trace paths among its arguments, then picks its
        // behaviour by words in the recording. "300 fail" becomes a trace that finished with 300
        // points and the outcome fail, while "hang" sleeps 60 s, far past the limit of 2 s.
        std::ofstream script(settings_.game);
        script << R"sh(#!/bin/sh
while [ $# -gt 0 ]; do
  case "$1" in
    --replay) replay=$2; shift ;;
    --trace) trace=$2; shift ;;
  esac
  shift
done
case "$(cat "$replay")" in
  *hang*) sleep 60 ;;
  *crash*) exit 3 ;;
  *refuse*) echo '{"event":"replay","state":"refused","reason":"damaged"}' > "$trace" ;;
  *) to=$(sed -n 's/.*"replays_to":"\([0-9]*\) \([a-z]*\)".*/\1 \2/p' "$replay")
     echo "{\"event\":\"replay\",\"state\":\"started\"}" > "$trace"
     echo "{\"event\":\"replay\",\"state\":\"finished\",\"score\":${to% *},\"outcome\":\"${to#* }\",\"matches\":true}" >> "$trace" ;;
esac
)sh";
        // The file has to be written out and closed before it is run, since a shell could
        // otherwise read an incomplete script. It also needs the execute permission set below.
        script.close();
        fs::permissions(settings_.game, fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    static QueuedGame Queued(int claimed, const std::string& replaysTo) {
        QueuedGame g;
        g.id = 1;
        g.build = "0.1.0";
        g.platform = "desktop";
        g.outcome = "fail";
        g.score = claimed;
        g.recording = json{{"replays_to", replaysTo}}.dump();
        return g;
    }

    fs::path folder_;
    VerifierSettings settings_;
};

TEST_F(VerifierTest, OnlyAReplayEndingAsClaimedIsVerified) {
    struct Case {
        const char* what;
        QueuedGame game;
        bool verified;
        const char* reason;  // a part of it
    } cases[] = {
        {"the same end", Queued(300, "300 fail"), true, ""},
        {"a score edited", Queued(3000, "300 fail"), false, "came to 300 points"},
        {"another outcome", Queued(300, "300 win"), false, "and win"},
        {"a damaged recording", Queued(300, "refuse"), false, "refused the recording: damaged"},
        {"a crash", Queued(300, "crash"), false, "without a result"},
        {"a hang", Queued(300, "hang"), false, "did not end within 2 s"},
    };
    for (const Case& c : cases) {
        const Verdict v = VerifyRecording(settings_, c.game);
        EXPECT_EQ(v.verified, c.verified) << c.what << ": " << v.reason;
        // An empty expected text is found at position 0 of any string, so the honest case puts no
        // demand on the reason.
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
    }
    QueuedGame other = Queued(300, "300 fail");
    other.build = "0.0.9";
    EXPECT_NE(VerifyRecording(settings_, other).reason.find("no verifier for build 0.0.9"),
              std::string::npos);
    other = Queued(300, "300 fail");
    other.platform = "web";  // the browser's games replay with the same program
    EXPECT_TRUE(VerifyRecording(settings_, other).verified);
    other.platform = "console";
    EXPECT_NE(
        VerifyRecording(settings_, other).reason.find("no verifier for build 0.1.0 on console"),
        std::string::npos);
    // A program that cannot be started says nothing about the game. The verdict is therefore
    // neither verified nor final: retry asks for the game to be queued again, so a badly installed
    // server does not refuse honest players.
    settings_.game = (folder_ / "missing").string();
    const Verdict missing = VerifyRecording(settings_, Queued(300, "300 fail"));
    EXPECT_FALSE(missing.verified);
    EXPECT_TRUE(missing.retry);  // the server's fault: the game stays queued
}

TEST_F(VerifierTest, ThePoolDecidesEveryQueuedGame) {
    std::vector<std::int64_t> honest, edited;
    for (int i = 0; i < 6; ++i) {
        Submission s = Game("player-" + std::to_string(1000 + i), 100 + i, {"FreeStyle", 0, ""}, i);
        // Odd games replay to the score they claim, even ones to 7. Game 3 claims 103 and replays
        // to 103; game 2 claims 102 and replays to 7, so it must be refused.
        const int replayed = i % 2 ? 100 + i : 7;
        // The field "n" keeps the recordings apart. Without it the three edited games would have
        // the same text, the store would treat them as one, and the same id would be listed three
        // times.
        s.recording = json{{"replays_to", std::to_string(replayed) + " fail"}, {"n", i}}.dump();
        (i % 2 ? honest : edited).push_back(store_->Submit(s).id);
    }
    settings_.threads = 3;
    {
        // The pool works on the test's store from its own threads. It lives in this inner block so
        // that it is gone before the final checks, and before the fixture's store is destroyed.
        VerifierPool pool(*store_, settings_);
        // The games went straight into the store, not through the API, so the pool is told here
        // that there is work.
        pool.Wake();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A game counts as decided only when it is verified or refused; queued and verifying mean
        // that the pool is still busy. The deadline keeps a stuck pool from hanging the test, and
        // the checks below then report which game is open.
        auto decided = [&] {
            for (auto list : {honest, edited})
                for (auto id : list)
                    if (const auto s = store_->Find(id);
                        !s || (s->state != "verified" && s->state != "refused"))
                        return false;
            return true;
        };
        while (!decided() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (auto id : honest) EXPECT_EQ(store_->Find(id)->state, "verified");
    for (auto id : edited) {
        EXPECT_EQ(store_->Find(id)->state, "refused");
        EXPECT_NE(store_->Find(id)->reason.find("came to 7 points"), std::string::npos);
    }
    EXPECT_EQ(store_->Top({"FreeStyle", 0, ""}, 10).size(), honest.size());
}

// The real server program, killed with SIGKILL while clients submit: every game it
// acknowledged is in the database, whole, and no row is half written.
TEST_F(ServerTest, AServerKilledMidSubmissionLosesNoAcknowledgedGame) {
    // The server picks its own port and prints it, so its standard output is routed through this
    // pipe for the test to read.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // No verifiers run, so stored games stay "queued", which the final check relies on. The
        // very high submission rate is needed because all six clients share one address and would
        // soon be limited.
        execl(SUGARFALL_SERVER_PROGRAM, SUGARFALL_SERVER_PROGRAM, "--port", "0", "--verifiers", "0",
              "--database", conninfo_.c_str(), "--submits-per-minute", "1000000",
              static_cast<char*>(nullptr));
        // Reached only if the program could not be started. _exit skips the destructors of static
        // objects, which a normal exit would run in this copy of the test program too, and the
        // cluster's destructor would stop the database under the parent.
        _exit(127);
    }
    // The parent must drop its copy of the writing end. If the server died before printing a line,
    // read would otherwise wait for ever, as the pipe would still have a writer.
    close(out[1]);
    std::string banner;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') banner += ch;
    close(out[0]);
    // The port is the number after the last colon of the first line, so colons earlier in the
    // line, as in a URL, do no harm.
    const auto colon = banner.rfind(':');
    ASSERT_NE(colon, std::string::npos) << banner;
    const int port = std::stoi(banner.substr(colon + 1));

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::string>> acknowledged;  // id, recording
    std::vector<std::thread> clients;
    for (int t = 0; t < 6; ++t)
        clients.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            for (int i = 0; !stop; ++i) {
                // Thread number times a million plus the loop number makes each recording unique
                // across the six clients. A repeat would be answered 200 as a duplicate and would
                // not be counted.
                const std::string recording =
                    RecordingText(i, "fail", "FreeStyle", 0, "", t * 1000000L + i);
                const auto res = client.Post(
                    "/v1/games",
                    json{{"player", {{"id", "player-" + std::to_string(1000 + t)}, {"name", "P"}}},
                         {"recording", recording}}
                        .dump(),
                    "application/json");
                if (!res) return;  // the server is gone
                // Only games whose acknowledgement arrived are noted. One that was cut off without
                // an answer may or may not be in the database, and either is correct, so it is
                // left out of the comparison.
                if (res->status == 202) {
                    std::lock_guard<std::mutex> lock(mutex);
                    acknowledged.emplace_back(json::parse(res->body)["id"].get<std::int64_t>(),
                                              recording);
                }
            }
        });
    // Let games flow, then kill the server in the middle of them.
    for (;;) {
        {
            // The lock is held just for the look at the size and released before the sleep, so the
            // clients can go on adding. Sixty games ensure that all clients are likely in full
            // flow when the server dies.
            std::lock_guard<std::mutex> lock(mutex);
            if (acknowledged.size() >= 60) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL cannot be caught, so the server gets no chance to flush or finish anything. What
    // survives is only what was committed before the answer was sent.
    kill(server, SIGKILL);
    int status = 0;
    waitpid(server, &status, 0);
    stop = true;
    // After the join no client writes to the list any more, so the loop below can read it without
    // the mutex.
    for (auto& t : clients) t.join();

    pqxx::connection c(conninfo_);
    pqxx::work tx(c);
    for (const auto& [id, recording] : acknowledged) {
        const pqxx::result r =
            tx.exec_params("SELECT recording, state FROM submissions WHERE id = $1", id);
        ASSERT_EQ(r.size(), 1u) << "game " << id << " was acknowledged and lost";
        EXPECT_EQ(r[0][0].as<std::string>(), recording);
        EXPECT_EQ(r[0][1].as<std::string>(), "queued");
    }
    // Looks at all rows, including games that were stored but never acknowledged. Recomputing the
    // SHA-256 of the recording and comparing it with the stored hash would reveal a text that was
    // cut short or changed.
    EXPECT_EQ(
        tx.exec("SELECT count(*) FROM submissions WHERE recording = '' OR player_id = ''"
                " OR recording_hash <> encode(sha256(convert_to(recording, 'UTF8')), 'hex')")[0][0]
            .as<int>(),
        0);
}

}  // namespace

// The game itself as the verifier: a level played by a script is recorded, then the honest
// recording and tampered copies of it are replayed.
class RealGameTest : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        folder_ = FreshTempFolder("sugarfall_real_verify");
        ASSERT_FALSE(folder_.empty());
        settings_.game = SUGARFALL_GAME_PROGRAM;
        settings_.build = SUGARFALL_VERSION;
        settings_.timeoutSeconds = 60;  // an honest replay takes seconds, sanitized too
        // A real game is played anew for each test of this fixture, and an empty result means the
        // run failed. The tests can thus take for granted that recording_ holds a text to parse.
        recording_ = Played();
        ASSERT_FALSE(recording_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    // Plays the first level with a script of drops, headless, and reads its recording.
    std::string Played() {
        std::ofstream script(folder_ / "drops.txt");
        // Each line holds a time, the action and a position. The times run from 0.5 to 65.4 s,
        // well inside the 120 s of the run, and the position goes through -0.3, 0 and 0.3 in turn.
        for (int i = 0; i < 60; ++i)
            script << 0.5 + i * 1.1 << " drop " << (i % 3) * 0.3 - 0.3 << "\n";
        script.close();
        const std::string command =
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + SUGARFALL_GAME_PROGRAM +
            "' --headless --scene Levels --seed 5" + " --data-dir '" +
            (folder_ / "played").string() + "' --script '" + (folder_ / "drops.txt").string() +
            "' --seconds 120 >/dev/null 2>&1";
        // The game's output is thrown away, so its exit status is the only sign of failure. The
        // recording is then read from the run's own data folder, never from one that a player
        // uses.
        if (std::system(command.c_str()) != 0) return "";
        std::ifstream in(folder_ / "played" / "replays" / "last.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The claim is taken from the recording's own fields, as an honest client would send it. An
    // edited copy therefore claims what it says, and only replaying its events can show that it is
    // false.
    QueuedGame Queued(const json& recording) const {
        QueuedGame g;
        g.id = 1;
        g.build = recording["build"];
        g.platform = recording["platform"];
        g.outcome = recording["outcome"];
        g.score = recording["score"];
        g.recording = recording.dump();
        return g;
    }

    fs::path folder_;
    VerifierSettings settings_;
    std::string recording_;
};

TEST_F(RealGameTest, AnHonestGameIsVerifiedAndTamperedCopiesAreRefused) {
    const json honest = json::parse(recording_);
    ASSERT_TRUE(honest["outcome"] == "win" || honest["outcome"] == "fail") << recording_;
    ASSERT_GT(honest["events"].size(), 3u);
    const int score = honest["score"];

    json editedScore = honest;
    editedScore["score"] = score + 50;
    json movedDrop = honest;
    // Only the first drop is moved, by 0.4, and the loop stops there. An early change leaves the
    // most of the game to play out differently, while the claimed score and outcome stay those of
    // the original.
    for (json& event : movedDrop["events"])
        if (event[1] == "drop") {
            event[2] = event[2].get<double>() + 0.4;
            break;
        }
    json otherOutcome = honest;
    otherOutcome["outcome"] = honest["outcome"] == "win" ? "fail" : "win";
    json damaged = honest;
    // Frame 1 comes after events of later frames. The game must refuse such a recording outright,
    // so the expected reason differs from that of the copies which do replay but end otherwise.
    damaged["events"].push_back(json::array({1, "drop", 0.5}));  // out of frame order

    // A moved drop changes the game that follows: it may end otherwise, or not end at all
    // by the recording's last frame (its playback stops there); either way it is not the
    // game claimed, and the replay says what it came to.
    const std::vector<std::string> played = {"the replay came to"};
    struct Case {
        const char* what;
        json recording;
        bool verified;
        std::vector<std::string> reasons;  // the verdict's reason holds one of them
    } cases[] = {
        {"the game as played", honest, true, {""}},
        {"its score edited", editedScore, false, played},
        {"one drop moved", movedDrop, false, played},
        {"its outcome edited", otherOutcome, false, played},
        {"events out of order", damaged, false, {"the game refused the recording"}},
    };
    for (const Case& c : cases) {
        const Verdict v = VerifyRecording(settings_, Queued(c.recording));
        EXPECT_EQ(v.verified, c.verified) << c.what << ": " << v.reason;
        EXPECT_TRUE(std::any_of(
            c.reasons.begin(), c.reasons.end(),
            [&](const std::string& r) { return v.reason.find(r) != std::string::npos; }))
            << c.what << ": " << v.reason;
        // The score in a verdict is compared only for the verified game, where it must be the one
        // recorded.
        if (c.verified) {
            EXPECT_EQ(v.score, score);
        }
    }
}

TEST_F(RealGameTest, ThroughTheApiOnlyTheHonestGameReachesTheBoard) {
    settings_.threads = 2;
    // The server is given the pool's address and both use the store. Declared in this order, the
    // server is destroyed first and the pool second, so neither outlives what it uses.
    VerifierPool pool(*store_, settings_);
    ApiSettings api;
    api.timeoutSeconds = 5;
    Api server(*store_, &pool, api);
    const int port = server.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.Listen(); });
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    auto submit = [&](const std::string& player, const std::string& recording) {
        const auto res = client.Post(
            "/v1/games",
            json{{"player", {{"id", player}, {"name", "P"}}}, {"recording", recording}}.dump(),
            "application/json");
        EXPECT_TRUE(res);
        return res ? json::parse(res->body) : json();
    };
    json tampered = json::parse(recording_);
    // Doubling and adding 10 changes any score that is not negative, even 0, where doubling alone
    // would leave the recording untouched and honest.
    tampered["score"] = tampered["score"].get<int>() * 2 + 10;
    const json honest = submit("player-honest", recording_);
    const json cheat = submit("player-cheat1", tampered.dump());
    // Sent with the text exactly as before. The answer must carry the first game's id, and at the
    // end the board must still name the first sender.
    const json again = submit("player-cheat2", recording_);  // someone else's game, resent
    EXPECT_EQ(again["duplicate"], true);
    EXPECT_EQ(again["id"], honest["id"]);

    // Asks for the game's state every 50 ms, as a client would, until there is a verdict. After
    // 120 s it gives up with a null value, so a stuck verifier cannot hang the test.
    auto decided = [&](const json& answer) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            const auto res = client.Get("/v1/games/" + std::to_string(answer["id"].get<long>()));
            if (res && res->status == 200) {
                const json state = json::parse(res->body);
                if (state["state"] == "verified" || state["state"] == "refused") return state;
            }
            if (std::chrono::steady_clock::now() > deadline) return json();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    const json honestState = decided(honest);
    const json cheatState = decided(cheat);
    // The server is stopped and its thread joined before the checks that can end the test early.
    // Destroying a thread that is still joinable would end the whole test program.
    server.Stop();
    listening.join();
    EXPECT_EQ(honestState["state"], "verified") << honestState.dump();
    EXPECT_EQ(honestState["rank"], 1);
    EXPECT_EQ(cheatState["state"], "refused") << cheatState.dump();
    EXPECT_NE(cheatState.value("reason", "").find("the replay came to"), std::string::npos);
    const json level = json::parse(recording_);
    // The level comes from the recording, not from a constant, so the right board is read
    // whichever level the game played. It has one row: the edited copy was refused and the resent
    // one was no game of its own.
    const auto top = store_->Top({"Stages", level["level"].get<int>(), ""}, 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].playerId, "player-honest");
}

// The menu's leaderboard sheet in the real game, reading boards from the real server.
class SheetTest : public ServerTest {
  protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        folder_ = FreshTempFolder("sugarfall_sheet");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    // Opens the sheet in the menu, headless, with this script after the button's tap; the
    // sheet's trace lines.
    std::vector<json> Open(const std::string& url, const std::string& then,
                           const std::string& options = "") {
        // A new data folder for each run, so nothing that an earlier run saved can reach the
        // sheet. The preferences written into it give the game its player name and the id that it
        // looks for on the boards.
        const fs::path data = folder_ / ("d" + std::to_string(++runs_));
        fs::create_directories(data);
        std::ofstream(data / "prefs.json") << json{
            {"PlayerName", {{"string", "Ana"}}},
            {"LeaderboardPlayer",
             {{"string", kMe}}}}.dump();
        // The sheet is opened at 1.0 s, and the caller's lines follow with later times. The whole
        // run lasts 3.5 s, so taps and the answers to them must fit in that.
        std::ofstream(folder_ / "open.txt") << "1.0 tap Canvas/SafeArea/LeaderboardButton\n" + then;
        const fs::path trace = folder_ / "trace.jsonl";
        const std::string command =
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + SUGARFALL_GAME_PROGRAM +
            "' --headless --scene MainMenu --seconds 3.5 --data-dir '" + data.string() +
            "' --leaderboard " + url + " " + options + " --script '" +
            (folder_ / "open.txt").string() + "' --trace '" + trace.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<json> lines;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            const json e = json::parse(line, nullptr, false);
            // The trace also holds events of other kinds, and a last line may be unfinished. Lines
            // that do not parse or belong to something else are passed over.
            if (e.is_object() && e["event"] == "leaderboardSheet") lines.push_back(e);
        }
        return lines;
    }

    // The id is written into the game's preferences and used for rows in the database. Being the
    // same in both places is what lets the sheet find the player's own row.
    static constexpr const char* kMe = "0123456789abcdef0123456789abcdef";
    fs::path folder_;
    int runs_ = 0;
};

TEST_F(SheetTest, TheMenusSheetShowsTheTopRowsAndThePlayersOwnFromTheServer) {
    const BoardKey free{"FreeStyle", 0, ""};
    // Scores fall by 50 from 1000. The player is given i = 10, that is 500 points, with ten better
    // games above and one of 450 below: 11th of 12.
    for (int i = 0; i < 12; ++i)
        if (i == 10)
            Verified(kMe, 1000 - i * 50, free);  // 11th of 12
        else
            Verified("player-" + std::to_string(2000 + i), 1000 - i * 50, free);
    Verified(kMe, 300, {"Stages", 1, ""});
    char today[16];
    // Today's date is taken in UTC, and the same string names the board in the database and the
    // date expected from the sheet, so the result does not depend on the machine's time zone.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(today, sizeof today, "%Y-%m-%d", &utc);
    Verified("player-3000", 70, {"FreeStyle", 0, today});

    ApiSettings settings;
    Api server(*store_, nullptr, settings);
    const int port = server.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.Listen(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string tabs = "Canvas/SafeArea/LeaderboardPanel/Tabs/";
    struct Case {
        const char* what;
        std::string url, then;
        std::string state, mode;
        int level;
        std::string daily;
        int rows, mine;  // rows shown; the player's place (0: not on it)
    } cases[] = {
        // The top eight, a gap, then the player's row with two each side (the last one
        // has one below it).
        {"all-time free play", url, "", "shown", "FreeStyle", 0, "", 12, 11},
        {"a level", url, "2.0 tap " + tabs + "LevelTab\n", "shown", "Stages", 1, "", 1, 1},
        {"another level, nobody on it", url,
         "2.0 tap " + tabs +
             "LevelTab\n2.5 tap Canvas/SafeArea/LeaderboardPanel/LevelPicker/"
             "NextLevel\n",
         "empty", "Stages", 2, "", 0, 0},
        {"today's daily game", url, "2.0 tap " + tabs + "DailyTab\n", "shown", "FreeStyle", 0,
         today, 1, 0},
        {"time challenge, nobody on it", url, "2.0 tap " + tabs + "TimeTab\n", "empty",
         "TimeChallenge", 0, "", 0, 0},
        {"no server there", "http://127.0.0.1:1", "", "offline", "FreeStyle", 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<json> lines = Open(c.url, c.then);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front()["state"], "loading");
        // Each tap asks again; the last answer is the board of the last tab.
        const json& last = lines.back();
        EXPECT_EQ(last["state"], c.state) << last.dump();
        EXPECT_EQ(last["mode"], c.mode);
        EXPECT_EQ(last["level"], c.level);
        EXPECT_EQ(last["daily"], c.daily);
        if (c.state == "shown") {
            // For free play the rows shown add up to 12: the top eight, then places 9 and 10, the
            // player's own 11 and the one below it. In the daily case the player has no game, so
            // mine is 0 though a row is shown.
            EXPECT_EQ(last["rows"], c.rows);
            EXPECT_EQ(last["mine"], c.mine);
        }
        if (c.state == "offline") {
            EXPECT_NE(last.value("reason", "").find("cannot be reached"), std::string::npos);
        }
    }
    // Stopped only after the last case. The offline case does not need this server gone, because
    // it is sent to another port.
    server.Stop();
    listening.join();
}

// The real game sends each kind of game to the real server, which replays it: the trace says
// the verified place, and the daily game's is on the board the sheet's daily tab reads.
class RankTest : public SheetTest {
  protected:
    // Plays a game headless with this script of drops, sent to the server at url; the run's
    // trace lines.
    std::vector<json> Play(const std::string& url, const std::string& options,
                           const std::string& drops) {
        // The run counter is shared with Open, and here it names the trace as well as the data
        // folder, so a game and a later look at the sheet never mix their files.
        const fs::path data = folder_ / ("g" + std::to_string(++runs_));
        fs::create_directories(data);
        std::ofstream(data / "prefs.json") << json{
            {"PlayerName", {{"string", "Ana"}}},
            {"LeaderboardPlayer",
             {{"string", kMe}}}}.dump();
        std::ofstream(folder_ / "drops.txt") << drops;
        const fs::path trace = folder_ / ("play" + std::to_string(runs_) + ".jsonl");
        const std::string command =
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + SUGARFALL_GAME_PROGRAM +
            "' --headless " + options + " --seconds 120 --data-dir '" + data.string() +
            "' --leaderboard " + url + " --script '" + (folder_ / "drops.txt").string() +
            "' --trace '" + trace.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<json> lines;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            const json e = json::parse(line, nullptr, false);
            // Unlike Open, this keeps every event, because the caller needs both the game's own
            // outcome and the later messages about its verdict.
            if (e.is_object()) lines.push_back(e);
        }
        return lines;
    }
};

TEST_F(RankTest, AFreeGameADailyGameAndALevelEachShowTheirVerifiedPlace) {
    // The verifiers run the same program and build that will play the games below. A game from
    // another build would be refused as one without a verifier.
    VerifierSettings verifying;
    verifying.game = SUGARFALL_GAME_PROGRAM;
    verifying.build = SUGARFALL_VERSION;
    verifying.timeoutSeconds = 60;
    verifying.threads = 2;
    // Someone is ahead on each board already, so the place is the server's, not a first.
    // (Decided here before the pool starts, so no verifier claims these games.)
    for (const BoardKey& ahead : {BoardKey{"FreeStyle", 0, ""}, BoardKey{"Stages", 1, ""},
                                  BoardKey{"FreeStyle", 0, "2027-01-03"}})
        Verified("player-ahead", 1000000, ahead);
    VerifierPool pool(*store_, verifying);
    Api server(*store_, &pool, ApiSettings{});
    const int port = server.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread listening([&] { server.Listen(); });
    // A shared_ptr runs its deleter even when it holds null, so this serves as a guard at the end
    // of the scope. Declared last, it goes first, stopping the server and joining its thread while
    // both still exist, also when a failed ASSERT leaves the test early.
    const std::shared_ptr<void> stopping(nullptr, [&](void*) {
        server.Stop();
        listening.join();
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(port);

    std::ostringstream overflow, level;  // a quick overflow; the first level won
    // Drops come every 0.3 s, by turns at -0.8 and 0.8, so pieces pile up at the two sides. The
    // last falls at 45.2 s, well before the run's limit of 120 s.
    for (int i = 0; i < 150; ++i)
        overflow << 0.5 + i * 0.3 << " drop " << (i % 2 ? 0.8 : -0.8) << "\n";
    for (int i = 0; i < 60; ++i) level << 0.5 + i * 1.1 << " drop " << (i % 3) * 0.3 - 0.3 << "\n";
    struct Case {
        const char* what;
        std::string options, drops;
        BoardKey board;
    } cases[] = {
        {"a free game", "--scene FreeMode --seed 3", overflow.str(), {"FreeStyle", 0, ""}},
        {"a level", "--scene Levels --seed 5", level.str(), {"Stages", 1, ""}},
        // Another day than the clock's: the game's own calendar decides the board.
        {"the day's daily game",
         "--today 2027-01-03 --daily 2027-01-03",
         overflow.str(),
         {"FreeStyle", 0, "2027-01-03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<json> lines = Play(url, c.options, c.drops);
        const auto outcome = std::find_if(lines.begin(), lines.end(),
                                          [](const json& e) { return e["event"] == "outcome"; });
        ASSERT_NE(outcome, lines.end());
        std::vector<std::string> states;
        // Points at an element of lines, so it is valid only while that vector lives unchanged. It
        // stays null when no verdict arrived before the run ended, and the failure then prints the
        // states that did.
        const json* verdict = nullptr;
        for (const json& e : lines)
            if (e["event"] == "leaderboard") {
                states.push_back(e["state"]);
                if (e["state"] == "verified" || e["state"] == "refused") verdict = &e;
            }
        ASSERT_TRUE(verdict) << testing::PrintToString(states);
        EXPECT_EQ((*verdict)["state"], "verified") << verdict->dump();
        // The place is 2 because of the game with a million points put on each board beforehand. A
        // place of 1 would mean that the answer did not come from this board.
        EXPECT_EQ((*verdict)["rank"], 2);
        EXPECT_EQ((*verdict)["score"], (*outcome)["score"]);
        // The trace says what the game was told, and this reads what the server stored. Reading
        // the exact board also shows that the game was filed under the right mode, level and date.
        const auto best = store_->Best(c.board, kMe);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->rank, 2);
        EXPECT_EQ(best->score, (*outcome)["score"].get<int>());
    }

    // The sheet's daily tab on that day reads the board the daily game went to.
    const std::string today = "--today 2027-01-03";
    const std::vector<json> sheet =
        Open(url, "2.0 tap Canvas/SafeArea/LeaderboardPanel/Tabs/DailyTab\n", today);
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.back()["state"], "shown") << sheet.back().dump();
    EXPECT_EQ(sheet.back()["daily"], "2027-01-03");
    // The two rows are the player who was ahead and the one who has just played, in second place.
    // The game and the sheet ran as separate programs, so the row can only have come through the
    // server.
    EXPECT_EQ(sheet.back()["rows"], 2);
    EXPECT_EQ(sheet.back()["mine"], 2);
}
