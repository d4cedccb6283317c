#include "server/store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <pqxx/pqxx>
#include <unordered_map>
#include <utility>

#include "server/json_log.h"

namespace {

// Each step moves the schema one version on. A step is never changed once shipped: a
// new version adds a new step.
const char* const kMigrations[] = {
    // 1: submitted games and their verification.
    R"sql(
    CREATE TABLE submissions (
        id bigserial PRIMARY KEY,
        recording_hash text NOT NULL UNIQUE,
        player_id text NOT NULL,
        player_name text NOT NULL,
        mode text NOT NULL,
        level integer NOT NULL DEFAULT 0,
        daily text NOT NULL DEFAULT '',
        build text NOT NULL,
        platform text NOT NULL,
        claimed_score integer NOT NULL,
        claimed_outcome text NOT NULL,
        recording text NOT NULL,
        client text NOT NULL,
        state text NOT NULL DEFAULT 'queued'
            CHECK (state IN ('queued', 'verifying', 'verified', 'refused')),
        reason text NOT NULL DEFAULT '',
        verified_score integer,
        created_at timestamptz NOT NULL DEFAULT now(),
        claimed_at timestamptz,
        decided_at timestamptz
    );
    CREATE INDEX submissions_waiting ON submissions (id) WHERE state IN ('queued', 'verifying');
    CREATE INDEX submissions_boards ON submissions (mode, level, daily, verified_score DESC)
        WHERE state = 'verified';
    )sql",
    // 2: each player's best verified game per board, kept as games are verified, so a
    // board read is an index range instead of a ranking of every game.
    R"sql(
    CREATE TABLE bests (
        mode text NOT NULL,
        level integer NOT NULL,
        daily text NOT NULL,
        player_id text NOT NULL,
        player_name text NOT NULL,
        score integer NOT NULL,
        decided_at timestamptz NOT NULL,
        PRIMARY KEY (mode, level, daily, player_id)
    );
    CREATE INDEX bests_order ON bests (mode, level, daily, score DESC, decided_at, player_id);
    INSERT INTO bests
        SELECT DISTINCT ON (mode, level, daily, player_id) mode, level, daily, player_id,
               player_name, verified_score, decided_at
        FROM submissions WHERE state = 'verified'
        ORDER BY mode, level, daily, player_id, verified_score DESC, decided_at ASC;
    )sql",
};

// A board's rows in their order: the higher score first, of equal ones the earlier game.
// A row's place is one more than the number of better scores (equal scores share it).
const char* const kBoard = "mode = $1 AND level = $2 AND daily = $3";
const char* const kOrder = " ORDER BY score DESC, decided_at ASC, player_id ASC";
const char* const kPlace =
    "(SELECT count(*) FROM bests o WHERE o.mode = $1 AND o.level = $2 AND o.daily = $3"
    " AND o.score > b.score) + 1 AS place";

BoardRow Row(const pqxx::row& r) {
    return {r["place"].as<int>(), r["player_id"].as<std::string>(),
            r["player_name"].as<std::string>(), r["score"].as<int>()};
}

SubmissionState State(const pqxx::row& r) {
    SubmissionState s;
    s.id = r["id"].as<std::int64_t>();
    s.state = r["state"].as<std::string>();
    s.reason = r["reason"].as<std::string>();
    s.score = r["verified_score"].is_null() ? r["claimed_score"].as<int>()
                                            : r["verified_score"].as<int>();
    return s;
}

}  // namespace

// One database's connections, opened when first needed and kept for the next caller; a
// broken one is dropped.
struct Connections {
    std::string conninfo;
    std::mutex mutex;
    std::vector<std::unique_ptr<pqxx::connection>> idle;

    template <class Work>
    auto Run(Work& work) {
        std::unique_ptr<pqxx::connection> c;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                c = std::move(idle.back());
                idle.pop_back();
            }
        }
        if (!c || !c->is_open()) c = std::make_unique<pqxx::connection>(conninfo);
        auto give_back = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            if (c->is_open()) idle.push_back(std::move(c));
        };
        try {
            auto result = work(*c);
            give_back();
            return result;
        } catch (const pqxx::broken_connection&) {
            throw;  // the connection goes with it
        } catch (...) {
            give_back();
            throw;
        }
    }
};

struct Store::Impl {
    Connections primary;
    std::vector<std::unique_ptr<Connections>> replicas;
    std::atomic<unsigned> turn{0};
    std::chrono::milliseconds topCache{0};

    // A board's first rows as last read, their places counted here. A board of no more
    // than kSnapshotRows rows is there whole, so its top, the rows around any player on it
    // and a player's best all come from memory; of a longer board, the top and those of the
    // players among its first rows.
    static constexpr int kSnapshotRows = 1000;
    static constexpr size_t kSnapshotBoards = 256;  // bounded under odd requests
    struct Snapshot {
        std::chrono::steady_clock::time_point read;  // when its read began
        bool whole = false;
        std::vector<BoardRow> rows;
        std::unordered_map<std::string, size_t> at;  // a player's row
    };
    using SnapshotPtr = std::shared_ptr<const Snapshot>;
    struct CachedBoard {
        SnapshotPtr snapshot;
        // The read under way, which the board's other readers wait for instead of asking
        // the database too (a popular board's expiry would otherwise send every reader to
        // it at once); started in `loadingGeneration`.
        std::shared_future<SnapshotPtr> loading;
        std::uint64_t loadingGeneration = 0;
    };
    std::mutex cacheMutex;
    std::map<std::string, CachedBoard> boards;
    // Moves on with every verdict here: a read begun before it is handed to the readers
    // who were waiting for it, but not kept.
    std::uint64_t generation = 0;

    template <class Work>
    auto Run(Work work) {
        return primary.Run(work);
    }

    // A read that a replica can answer: the next replica in turn, the primary when there is
    // none or when that one cannot be reached.
    template <class Work>
    auto Read(Work work) {
        if (replicas.empty()) return primary.Run(work);
        Connections& replica = *replicas[turn++ % replicas.size()];
        try {
            return replica.Run(work);
        } catch (const pqxx::broken_connection& e) {
            LogEvent("warning", "replica", {{"error", e.what()}});
            return primary.Run(work);
        }
    }

    static std::string BoardId(const BoardKey& board) {
        return board.mode + '\n' + std::to_string(board.level) + '\n' + board.daily;
    }

    void ForgetTops() {
        std::lock_guard<std::mutex> lock(cacheMutex);
        ++generation;
        boards.clear();
    }

    SnapshotPtr ReadSnapshot(const BoardKey& board) {
        auto fresh = std::make_shared<Snapshot>();
        fresh->read = std::chrono::steady_clock::now();
        Read([&](pqxx::connection& c) {
            pqxx::nontransaction tx(c);  // one statement reads a consistent picture by itself
            const pqxx::result r = tx.exec_params(
                std::string("SELECT player_id, player_name, score FROM bests WHERE ") + kBoard +
                    kOrder + " LIMIT $4",
                board.mode, board.level, board.daily, kSnapshotRows + 1);
            fresh->whole = static_cast<int>(r.size()) <= kSnapshotRows;
            for (const auto& row : r) {
                if (static_cast<int>(fresh->rows.size()) == kSnapshotRows) break;
                BoardRow b{0, row["player_id"].as<std::string>(),
                           row["player_name"].as<std::string>(), row["score"].as<int>()};
                // One more than the better scores above it: equal scores share the place
                // of the first of them, as kPlace counts it.
                b.rank = fresh->rows.empty() || fresh->rows.back().score != b.score
                             ? static_cast<int>(fresh->rows.size()) + 1
                             : fresh->rows.back().rank;
                fresh->at[b.playerId] = fresh->rows.size();
                fresh->rows.push_back(std::move(b));
            }
            return 0;
        });
        return fresh;
    }

    // The board's snapshot, read again once it is older than the cache's time; none when
    // the cache is off. One read per board at a time.
    SnapshotPtr SnapshotOf(const BoardKey& board) {
        if (topCache.count() <= 0) return nullptr;
        const std::string key = BoardId(board);
        std::promise<SnapshotPtr> reading;
        std::shared_future<SnapshotPtr> waiting;
        std::uint64_t started = 0;
        {
            std::lock_guard<std::mutex> lock(cacheMutex);
            auto it = boards.find(key);
            if (it == boards.end()) {
                if (boards.size() >= kSnapshotBoards)
                    std::erase_if(boards, [](const auto& b) { return !b.second.loading.valid(); });
                it = boards.emplace(key, CachedBoard{}).first;
            }
            CachedBoard& cached = it->second;
            if (cached.snapshot &&
                std::chrono::steady_clock::now() - cached.snapshot->read < topCache)
                return cached.snapshot;
            if (cached.loading.valid() && cached.loadingGeneration == generation) {
                waiting = cached.loading;
            } else {
                cached.loading = reading.get_future().share();
                cached.loadingGeneration = started = generation;
            }
        }
        if (waiting.valid()) return waiting.get();  // the reader's failure, too
        auto settle = [&](SnapshotPtr fresh) {
            std::lock_guard<std::mutex> lock(cacheMutex);
            const auto it = boards.find(key);
            if (it != boards.end() && it->second.loadingGeneration == started &&
                it->second.loading.valid()) {
                it->second.loading = {};
                if (fresh && started == generation) it->second.snapshot = std::move(fresh);
            }
        };
        try {
            SnapshotPtr fresh = ReadSnapshot(board);
            settle(fresh);
            reading.set_value(fresh);
            return fresh;
        } catch (...) {
            settle(nullptr);
            reading.set_exception(std::current_exception());
            throw;
        }
    }

    // The board row of one player, with its position in the list (0 first).
    std::optional<std::pair<BoardRow, long>> Place(pqxx::transaction_base& tx,
                                                   const BoardKey& board,
                                                   const std::string& playerId) {
        const pqxx::result r = tx.exec_params(
            std::string("SELECT player_id, player_name, score, ") + kPlace +
                ", (SELECT count(*) FROM bests o WHERE o.mode = $1 AND o.level = $2 AND"
                " o.daily = $3 AND (o.score > b.score OR (o.score = b.score AND"
                " (o.decided_at, o.player_id) < (b.decided_at, b.player_id)))) AS n"
                " FROM bests b WHERE " +
                kBoard + " AND player_id = $4",
            board.mode, board.level, board.daily, playerId);
        if (r.empty()) return std::nullopt;
        return std::make_pair(Row(r[0]), r[0]["n"].as<long>());
    }
};

Store::Store(std::string connection, StoreSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->primary.conninfo = std::move(connection);
    for (auto& replica : settings.readReplicas) {
        impl_->replicas.push_back(std::make_unique<Connections>());
        impl_->replicas.back()->conninfo = std::move(replica);
    }
    impl_->topCache = std::chrono::milliseconds(std::max(0, settings.topCacheMilliseconds));
}

Store::~Store() = default;

int Store::LatestVersion() {
    return static_cast<int>(std::size(kMigrations));
}

int Store::Migrate() {
    return impl_->Run([](pqxx::connection& c) {
        pqxx::work tx(c);
        // One migrating server at a time; the others wait here and then find nothing to do.
        tx.exec("SELECT pg_advisory_xact_lock(727137)");
        tx.exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
        const pqxx::result r = tx.exec("SELECT max(version) FROM schema_version");
        int version = r[0][0].is_null() ? 0 : r[0][0].as<int>();
        for (; version < LatestVersion(); ++version) {
            tx.exec(kMigrations[version]);
            tx.exec_params("INSERT INTO schema_version (version) VALUES ($1)", version + 1);
        }
        tx.commit();
        return version;
    });
}

SubmissionState Store::Submit(const Submission& g) {
    return impl_->Run([&](pqxx::connection& c) {
        pqxx::work tx(c);
        pqxx::result r = tx.exec_params(
            "INSERT INTO submissions (recording_hash, player_id, player_name, mode, level, daily,"
            " build, platform, claimed_score, claimed_outcome, recording, client)"
            " VALUES (encode(sha256(convert_to($10, 'UTF8')), 'hex'), $1, $2, $3, $4, $5, $6,"
            " $7, $8, $9, $10, $11)"
            " ON CONFLICT (recording_hash) DO NOTHING"
            " RETURNING id, state, reason, claimed_score, verified_score",
            g.playerId, g.playerName, g.board.mode, g.board.level, g.board.daily, g.build,
            g.platform, g.score, g.outcome, g.recording, g.client);
        bool duplicate = false;
        if (r.empty()) {
            duplicate = true;
            r = tx.exec_params(
                "SELECT id, state, reason, claimed_score, verified_score FROM submissions"
                " WHERE recording_hash = encode(sha256(convert_to($1, 'UTF8')), 'hex')",
                g.recording);
        }
        SubmissionState s = State(r[0]);
        s.duplicate = duplicate;
        tx.commit();
        return s;
    });
}

std::optional<SubmissionState> Store::Find(std::int64_t id) {
    return impl_->Run([&](pqxx::connection& c) -> std::optional<SubmissionState> {
        pqxx::work tx(c);
        const pqxx::result r = tx.exec_params(
            "SELECT id, state, reason, claimed_score, verified_score, player_id, mode, level,"
            " daily FROM submissions WHERE id = $1",
            id);
        if (r.empty()) return std::nullopt;
        SubmissionState s = State(r[0]);
        if (s.state == "verified") {
            const BoardKey board{r[0]["mode"].as<std::string>(), r[0]["level"].as<int>(),
                                 r[0]["daily"].as<std::string>()};
            if (auto place = impl_->Place(tx, board, r[0]["player_id"].as<std::string>()))
                s.rank = place->first.rank;
        }
        tx.commit();
        return s;
    });
}

std::optional<QueuedGame> Store::Claim(int staleSeconds) {
    return impl_->Run([&](pqxx::connection& c) -> std::optional<QueuedGame> {
        pqxx::work tx(c);
        const pqxx::result r = tx.exec_params(
            "UPDATE submissions SET state = 'verifying', claimed_at = now()"
            " WHERE id = (SELECT id FROM submissions"
            "   WHERE state = 'queued'"
            "      OR (state = 'verifying' AND claimed_at < now() - make_interval(secs => $1))"
            "   ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED)"
            " RETURNING id, recording, build, platform, claimed_score, claimed_outcome",
            staleSeconds);
        tx.commit();
        if (r.empty()) return std::nullopt;
        QueuedGame q;
        q.id = r[0]["id"].as<std::int64_t>();
        q.recording = r[0]["recording"].as<std::string>();
        q.build = r[0]["build"].as<std::string>();
        q.platform = r[0]["platform"].as<std::string>();
        q.score = r[0]["claimed_score"].as<int>();
        q.outcome = r[0]["claimed_outcome"].as<std::string>();
        return q;
    });
}

void Store::Decide(std::int64_t id, bool verified, int score, const std::string& reason) {
    impl_->Run([&](pqxx::connection& c) {
        pqxx::work tx(c);
        const pqxx::result r = tx.exec_params(
            "UPDATE submissions SET state = $2, verified_score = $3, reason = $4,"
            " decided_at = now() WHERE id = $1 AND state = 'verifying'"
            " RETURNING mode, level, daily, player_id, player_name, decided_at",
            id, verified ? "verified" : "refused",
            verified ? std::optional<int>(score) : std::optional<int>(), reason);
        // The player's best on the board moves up in the same transaction.
        if (verified && !r.empty())
            tx.exec_params(
                "INSERT INTO bests VALUES ($1, $2, $3, $4, $5, $6, $7)"
                " ON CONFLICT (mode, level, daily, player_id) DO UPDATE"
                " SET score = EXCLUDED.score, player_name = EXCLUDED.player_name,"
                " decided_at = EXCLUDED.decided_at WHERE bests.score < EXCLUDED.score",
                r[0]["mode"].as<std::string>(), r[0]["level"].as<int>(),
                r[0]["daily"].as<std::string>(), r[0]["player_id"].as<std::string>(),
                r[0]["player_name"].as<std::string>(), score, r[0]["decided_at"].as<std::string>());
        tx.commit();
        return 0;
    });
    if (verified) impl_->ForgetTops();
}

void Store::Release(std::int64_t id) {
    impl_->Run([&](pqxx::connection& c) {
        pqxx::work tx(c);
        tx.exec_params(
            "UPDATE submissions SET state = 'queued', claimed_at = NULL"
            " WHERE id = $1 AND state = 'verifying'",
            id);
        tx.commit();
        return 0;
    });
}

std::vector<BoardRow> Store::Top(const BoardKey& board, int count) {
    if (const auto snapshot = impl_->SnapshotOf(board);
        snapshot && (snapshot->whole || count <= Impl::kSnapshotRows)) {
        const auto n = static_cast<long>(
            std::min(snapshot->rows.size(), static_cast<size_t>(std::max(0, count))));
        return {snapshot->rows.begin(), snapshot->rows.begin() + n};
    }
    return impl_->Read([&](pqxx::connection& c) {
        pqxx::nontransaction tx(c);  // one statement reads a consistent picture by itself
        const pqxx::result r =
            tx.exec_params(std::string("SELECT player_id, player_name, score, ") + kPlace +
                               " FROM bests b WHERE " + kBoard + kOrder + " LIMIT $4",
                           board.mode, board.level, board.daily, count);
        std::vector<BoardRow> read;
        for (const auto& row : r) read.push_back(Row(row));
        return read;
    });
}

std::vector<BoardRow> Store::Around(const BoardKey& board, const std::string& playerId,
                                    int around) {
    if (const auto snapshot = impl_->SnapshotOf(board)) {
        const auto it = snapshot->at.find(playerId);
        const long n = static_cast<long>(snapshot->rows.size());
        if (it != snapshot->at.end() &&
            (snapshot->whole || static_cast<long>(it->second) + around < n)) {
            const long i = static_cast<long>(it->second);
            const long first = std::max(0L, i - around), last = std::min(n, i + around + 1);
            return {snapshot->rows.begin() + first, snapshot->rows.begin() + last};
        }
        if (snapshot->whole) return {};  // not on the board
    }
    // The player's row, up to `around` rows before it and `around` after it, in one
    // statement: each side is an index range from the player's own score.
    static const std::string kBefore =
        "(o.score > me.score OR (o.score = me.score AND"
        " (o.decided_at, o.player_id) < (me.decided_at, me.player_id)))";
    const std::string query =
        "WITH me AS (SELECT score, decided_at, player_id FROM bests WHERE " + std::string(kBoard) +
        " AND player_id = $4),"
        " slice AS ("
        "  (SELECT o.* FROM bests o, me WHERE o.mode = $1 AND o.level = $2 AND o.daily = $3"
        "   AND o.score >= me.score AND " +
        kBefore +
        "   ORDER BY o.score ASC, o.decided_at DESC, o.player_id DESC LIMIT $5)"
        "  UNION ALL"
        "  (SELECT o.* FROM bests o, me WHERE o.mode = $1 AND o.level = $2 AND o.daily = $3"
        "   AND o.score <= me.score AND NOT " +
        kBefore + "   ORDER BY o.score DESC, o.decided_at ASC, o.player_id ASC LIMIT $5 + 1))" +
        " SELECT player_id, player_name, score, " + kPlace + " FROM slice b" + kOrder;
    return impl_->Read([&](pqxx::connection& c) {
        pqxx::nontransaction tx(c);
        const pqxx::result r =
            tx.exec_params(query, board.mode, board.level, board.daily, playerId, around);
        std::vector<BoardRow> rows;
        for (const auto& row : r) rows.push_back(Row(row));
        return rows;
    });
}

std::optional<BoardRow> Store::Best(const BoardKey& board, const std::string& playerId) {
    if (const auto snapshot = impl_->SnapshotOf(board)) {
        const auto it = snapshot->at.find(playerId);
        if (it != snapshot->at.end()) return snapshot->rows[it->second];
        if (snapshot->whole) return std::nullopt;
    }
    return impl_->Read([&](pqxx::connection& c) -> std::optional<BoardRow> {
        pqxx::nontransaction tx(c);
        auto place = impl_->Place(tx, board, playerId);
        if (!place) return std::nullopt;
        return place->first;
    });
}

bool Store::Healthy() {
    try {
        return impl_->Run([](pqxx::connection& c) {
            pqxx::work tx(c);
            tx.exec("SELECT 1");
            tx.commit();
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}
