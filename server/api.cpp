/*
 * Answers the leaderboard's HTTP requests: it takes in finished games, checks that a recording is
 * well formed and agrees with what its sender claims, and passes it to the store, from which
 * boards and ranks are read. A request meets the rate limits first, then its route's handler in
 * Impl, which ends in Answer or Refuse. Exceptions and httplib's own errors are turned into the
 * same JSON form. Scores are stored as claimed, and the verifier pool, when there is one, is woken
 * for them. Call Bind before Listen, which blocks until another thread calls Stop.
 */
#include "server/api.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "frontend/player_name_step.h"
#include "platform/base/text_boundaries.h"
#include "platform/ui/input_field.h"
#include "server/json_log.h"

namespace {

using nlohmann::json;

constexpr int kRecordingVersion = 1;
constexpr std::size_t kMaxRecordingBytes = 2 * 1024 * 1024;
constexpr std::size_t kMaxEvents = 50000;
// Four hours at 60 frames a second, 864000 frames.
constexpr long kMaxFrames = 60L * 60 * 60 * 4;
constexpr int kNameLimit = 16;  // as the name field's
// Shared by SummariseRecording and Submit, so the game gets the same reason whichever of them
// refuses it.
constexpr const char* kAssistsRefused =
    "the game was played with assists, which the leaderboards do not rank";

// The whole string must have the digit shape, as 2024-05-01 has. The regex is static, so it is
// compiled once and not for each request.
bool IsDate(const std::string& s) {
    static const std::regex date(R"(\d{4}-\d{2}-\d{2})");
    return std::regex_match(s, date);
}

// The lambda takes unsigned char because isalnum is undefined for negative values, which plain
// char gives for bytes above 127.
bool IsPlayerId(const std::string& s) {
    return s.size() >= 8 && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '_';
           });
}

// The comparison is exact and case matters: these same strings stand in recordings, in board keys
// and in the board route's path.
bool IsMode(const std::string& s) {
    return s == "FreeStyle" || s == "TimeChallenge" || s == "Stages";
}

// Allows `perMinute` requests a minute to each client address, in a steady trickle with a
// burst of a tenth of that.
class RateLimit {
  public:
    // The division is in floating point, so low rates keep their fraction: 30 a minute gives 0.5
    // tokens a second. A tenth of 30 is 3, so the floor of 5 sets the burst; 1200 a minute gives
    // 20 a second and a burst of 120.
    explicit RateLimit(int perMinute)
        : perSecond_(perMinute / 60.0), burst_(std::max(5.0, perMinute / 10.0)) {}
    // A token bucket for each client: a request costs one token, and the time since the last
    // request pays tokens back up to the burst. The lock covers both the map and the bucket, since
    // requests are served on several threads.
    bool Allow(const std::string& client) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        // Clearing forgets what every client has spent, so each starts again with a full burst. It
        // must come before try_emplace, or the bucket just found would be destroyed.
        if (buckets_.size() > 100000) buckets_.clear();  // bounded memory under a flood
        auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst_, now});
        Bucket& b = it->second;
        // A fresh bucket is already full. An older one earns for the time passed: at 0.5 a second,
        // 4 seconds add 2 tokens.
        if (!fresh) {
            b.tokens = std::min(
                burst_,
                b.tokens + perSecond_ * std::chrono::duration<double>(now - b.last).count());
            b.last = now;
        }
        // Nothing is taken on a refusal, and the fraction already earned stays in the bucket, so a
        // client that keeps asking still gets through once it reaches a whole token.
        if (b.tokens < 1) return false;
        b.tokens -= 1;
        return true;
    }

  private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

// The replace handler puts a substitute character where a string is not valid UTF-8; by default
// dump would throw there and the answer would be lost.
void Answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    Answer(res, status, {{"error", reason}});
}

// The reason, rank and duplicate keys are left out when they don't apply, so a client must test
// for them and not expect null or false.
json StateJson(const SubmissionState& s) {
    json j = {{"id", s.id}, {"state", s.state}, {"score", s.score}};
    if (!s.reason.empty()) j["reason"] = s.reason;
    if (s.rank) j["rank"] = *s.rank;
    if (s.duplicate) j["duplicate"] = true;
    return j;
}

json RowsJson(const std::vector<BoardRow>& rows) {
    json list = json::array();
    for (const auto& r : rows)
        list.push_back(
            {{"rank", r.rank}, {"player", r.playerId}, {"name", r.playerName}, {"score", r.score}});
    return list;
}

// Out-of-range numbers are pulled to the nearest limit, while text that is no number, or is too
// big for int, gives the fallback. With a fallback of 10 and limits 1 to 100, 500 becomes 100 and
// "abc" becomes 10.
int IntParam(const httplib::Request& req, const char* name, int fallback, int low, int high) {
    if (!req.has_param(name)) return fallback;
    try {
        return std::clamp(std::stoi(req.get_param_value(name)), low, high);
    } catch (const std::exception&) {
        return fallback;
    }
}

// The board named by a request's mode and its level or date; false with the reason.
bool BoardOf(const std::string& mode, const httplib::Request& req, BoardKey& board,
             std::string& error) {
    // The board starts as the mode's own with no level and no date, and the request narrows it. An
    // empty daily parameter counts as no date.
    board = {mode, 0, ""};
    if (!IsMode(mode)) return error = "unknown mode", false;
    board.level = IntParam(req, "level", 0, 0, 100000);
    if (req.has_param("daily")) board.daily = req.get_param_value("daily");
    if (!board.daily.empty() && !IsDate(board.daily)) return error = "daily is not a date", false;
    return true;
}

}  // namespace

// Checks go from cheap to detailed, and the first failure returns with error set; the other fields
// may then be only partly filled, so callers must look at error first. Size is tested before
// parsing so that an oversized text is not parsed at all.
RecordingSummary SummariseRecording(const std::string& text) {
    RecordingSummary s;
    if (text.size() > kMaxRecordingBytes) return s.error = "the recording is too large", s;
    // With exceptions off, broken JSON gives a discarded value, which is not an object and so
    // fails the next test.
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return s.error = "the recording is not a JSON object", s;
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<long>() != kRecordingVersion)
        return s.error = "the recording's version is not " + std::to_string(kRecordingVersion), s;
    // Both helpers ask contains first, because reading a missing key from a const json object is
    // undefined. They also check the type, since get would throw on a wrong one.
    const auto text_of = [&](const char* key, std::string& out) {
        if (!doc.contains(key) || !doc[key].is_string()) return false;
        out = doc[key].get<std::string>();
        return true;
    };
    const auto int_of = [&](const char* key, long low, long high, int& out) {
        if (!doc.contains(key) || !doc[key].is_number_integer()) return false;
        // Read as long and checked against the limits before narrowing, so a large number is
        // refused and not cut down to some other int.
        const long v = doc[key].get<long>();
        if (v < low || v > high) return false;
        out = static_cast<int>(v);
        return true;
    };
    // The frame count is checked for its range but is not part of the summary.
    int frames = 0;
    // The order within this condition matters: || stops at the first failure, so IsMode and IsDate
    // see a field only after it has been read. The daily key must be present even for a game that
    // has none, as an empty string.
    if (!text_of("build", s.build) || !text_of("platform", s.platform) ||
        !text_of("mode", s.mode) || !IsMode(s.mode) || !int_of("level", 0, 100000, s.level) ||
        !text_of("daily", s.daily) || (!s.daily.empty() && !IsDate(s.daily)) ||
        !int_of("score", 0, 1L << 30, s.score) || !text_of("outcome", s.outcome) ||
        !int_of("frames", 0, kMaxFrames, frames) || !doc.contains("events") ||
        !doc["events"].is_array())
        return s.error = "the recording lacks its build, mode, score, outcome or events", s;
    if (doc["events"].size() > kMaxEvents) return s.error = "the recording is too long", s;
    if (s.outcome != "win" && s.outcome != "fail")
        return s.error = "the game was not played to its end", s;
    // The boards rank games played without assists (a longer clock, no clock, a longer
    // grace, no stock limit) alone; a recording older than the field has none.
    if (doc.contains("assists")) {
        // The list's form is checked before its content, so a malformed list and a real use of
        // assists get different reasons. An empty list passes.
        const json& assists = doc["assists"];
        if (!assists.is_array() || assists.size() > 8 ||
            !std::all_of(assists.begin(), assists.end(),
                         [](const json& a) { return a.is_string(); }))
            return s.error = "the recording's assists are not a list of names", s;
        if (!assists.empty()) return s.error = kAssistsRefused, s;
    }
    return s;
}

// Trimming follows cleaning and comes before the cut, so leading spaces don't use up the 16
// characters. A name with nothing left comes back empty, which Submit refuses.
std::string BoardName(const std::string& name) {
    return TextBoundaries::TruncateCharacters(TrimWhiteSpace(CleanFieldText(name)), kNameLimit);
}

struct Api::Impl {
    // Held by reference: the store must outlive the Api.
    Store& store;
    // May be null, as in the benchmark; games are then stored without waking anyone.
    VerifierPool* verifiers;
    ApiSettings settings;
    httplib::Server http;
    // Submissions and reads have buckets of their own, so a client that has used up its reads can
    // still send a game.
    RateLimit submits, reads;
    // Stop may come before Listen has begun (or instead of it): neither waits for ever.
    std::atomic<bool> listening{false}, stopping{false}, ended{false};
    int socket = -1;  // the listening socket, once bound

    Impl(Store& s, VerifierPool* v, ApiSettings a)
        : store(s),
          verifiers(v),
          settings(a),
          submits(a.submitsPerMinute),
          reads(a.readsPerMinute) {}

    // A request of the wrong shape gets 400, while a well-formed one whose recording or claims are
    // not acceptable gets 422. Nothing reaches the store until every check has passed.
    void Submit(const httplib::Request& req, httplib::Response& res) {
        const json body = json::parse(req.body, nullptr, false);
        if (!body.is_object()) return Refuse(res, 400, "the body is not a JSON object");
        const json player = body.value("player", json::object());
        const std::string id = player.is_object() ? player.value("id", "") : "";
        const std::string name = player.is_object() ? BoardName(player.value("name", "")) : "";
        if (!IsPlayerId(id)) return Refuse(res, 400, "the player id is missing or malformed");
        if (name.empty()) return Refuse(res, 400, "the player name is empty");
        if (!body.contains("recording") || !body["recording"].is_string())
            return Refuse(res, 400, "the recording is missing");
        // A client may say what the recording says of its assists; either refuses the game.
        if (body.contains("assists") && !(body["assists"].is_array() && body["assists"].empty()))
            return Refuse(res, 422, kAssistsRefused);
        const std::string recording = body["recording"].get<std::string>();
        const RecordingSummary summary = SummariseRecording(recording);
        if (!summary.error.empty()) return Refuse(res, 422, summary.error);
        // What the client says of the game must be what the recording says.
        if ((body.contains("mode") && body["mode"] != summary.mode) ||
            (body.contains("level") && body["level"] != summary.level) ||
            (body.contains("daily") && body["daily"] != summary.daily))
            return Refuse(res, 422, "the mode, level or date differs from the recording's");
        // Mode, level, date and score come from the recording, not from the request's own fields,
        // which have only been compared with it.
        Submission game{id,
                        name,
                        {summary.mode, summary.level, summary.daily},
                        summary.build,
                        summary.platform,
                        summary.score,
                        summary.outcome,
                        recording,
                        req.remote_addr};
        const SubmissionState state = store.Submit(game);  // committed: acknowledged
        // Woken after the store has the game, so that the pool finds it there. A duplicate brings
        // no new work.
        if (verifiers && !state.duplicate) verifiers->Wake();
        LogEvent("info", "submitted",
                 {{"id", state.id},
                  {"client", req.remote_addr},
                  {"mode", summary.mode},
                  {"score", summary.score},
                  {"duplicate", state.duplicate}});
        // 202 tells the client that the game is accepted with its verdict still to come; 200 that
        // it was already known.
        Answer(res, state.duplicate ? 200 : 202, StateJson(state));
    }

    void Game(const httplib::Request& req, httplib::Response& res) {
        std::int64_t id = 0;
        // The route lets only digits through, so this catches a number too large for 64 bits,
        // which can name no game.
        try {
            id = std::stoll(req.matches[1]);
        } catch (const std::exception&) {
            return Refuse(res, 404, "no such game");
        }
        const auto state = store.Find(id);
        if (!state) return Refuse(res, 404, "no such game");
        Answer(res, 200, StateJson(*state));
    }

    void Board(const httplib::Request& req, httplib::Response& res) {
        BoardKey board;
        std::string error;
        if (!BoardOf(req.matches[1], req, board, error)) return Refuse(res, 400, error);
        json out = {{"mode", board.mode},
                    {"level", board.level},
                    {"daily", board.daily},
                    {"top", RowsJson(store.Top(board, IntParam(req, "top", 10, 1, 100)))}};
        // The rows around a player are added only when one is named; without the parameter the
        // answer has no "around" key.
        if (req.has_param("player")) {
            const std::string player = req.get_param_value("player");
            if (!IsPlayerId(player)) return Refuse(res, 400, "the player id is malformed");
            out["around"] =
                RowsJson(store.Around(board, player, IntParam(req, "around", 3, 0, 25)));
        }
        Answer(res, 200, out);
    }

    void Best(const httplib::Request& req, httplib::Response& res) {
        const std::string player = req.matches[1];
        if (!IsPlayerId(player)) return Refuse(res, 400, "the player id is malformed");
        BoardKey board;
        std::string error;
        // Unlike the board route, the mode is an optional parameter here and falls back to
        // FreeStyle.
        if (!BoardOf(req.has_param("mode") ? req.get_param_value("mode") : "FreeStyle", req, board,
                     error))
            return Refuse(res, 400, error);
        const auto best = store.Best(board, player);
        if (!best) return Refuse(res, 404, "no verified game of this player on this board");
        Answer(res, 200,
               {{"rank", best->rank}, {"score", best->score}, {"name", best->playerName}});
    }
};

Api::Api(Store& store, VerifierPool* verifiers, ApiSettings settings)
    : impl_(std::make_unique<Impl>(store, verifiers, settings)) {
    auto& http = impl_->http;
    // The handlers keep this raw pointer. Impl sits on the heap and owns the server that holds the
    // handlers, so the pointer lives as long as they do.
    Impl* self = impl_.get();
    const int threads = settings.threads;
    // The thread count is copied into the lambda because httplib calls it when listening starts,
    // after the settings parameter is gone. httplib owns and deletes the pool.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(settings.maxBodyBytes);
    http.set_read_timeout(settings.timeoutSeconds, 0);
    http.set_write_timeout(settings.timeoutSeconds, 0);
    http.set_keep_alive_max_count(100);
    // A kept connection occupies a pool thread while idle, so the wait is short.
    http.set_keep_alive_timeout(2);
    // httplib listens with a backlog of 5, so a burst of new clients would wait for SYN
    // retries (1 s, 3 s): the socket is kept here and listened on again with a real backlog.
    http.set_socket_options([self](int sock) {
        httplib::default_socket_options(sock);
        self->socket = sock;
    });
    http.set_pre_routing_handler([self](const httplib::Request& req, httplib::Response& res) {
        // The test is on POST, so every other method, the health check included, draws on the read
        // limit.
        RateLimit& limit = req.method == "POST" ? self->submits : self->reads;
        if (!limit.Allow(req.remote_addr)) {
            // At the default 30 submissions a minute, ten seconds earn 5 tokens, a full burst.
            res.set_header("Retry-After", "10");
            Refuse(res, 429, "too many requests from this address");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A handler's failure (the database gone) is one 503 and a log line, never a crash.
    http.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                // Rethrowing is the way to reach the message inside an exception_ptr. It goes to
                // the log, while the client gets a general reason.
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            LogEvent("error", "request", {{"path", req.path}, {"error", what}});
            Refuse(res, 503, "the server cannot answer now");
        });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // This handler also runs for refusals made above, and their body must stay; an empty one
        // means httplib refused the request itself.
        if (res.body.empty())
            Refuse(res, res.status, res.status == 413 ? "the body is too large" : "not found");
    });
    // The browser build calls from the page's own origin: every answer may be read by any
    // page (the API has no cookies or other credentials to guard), and the preflight a
    // JSON body brings is answered here (counted as a read).
    http.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    http.Options(R"(/v1/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });
    http.Post("/v1/games", [self](const auto& req, auto& res) { self->Submit(req, res); });
    http.Get(R"(/v1/games/(\d+))", [self](const auto& req, auto& res) { self->Game(req, res); });
    http.Get(R"(/v1/boards/([A-Za-z]+))",
             [self](const auto& req, auto& res) { self->Board(req, res); });
    http.Get(R"(/v1/players/([A-Za-z0-9_-]+)/best)",
             [self](const auto& req, auto& res) { self->Best(req, res); });
    http.Get("/v1/health", [self](const auto&, auto& res) {
        const bool ok = self->store.Healthy();
        Answer(res, ok ? 200 : 503, {{"ok", ok}, {"schema", Store::LatestVersion()}});
    });
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Api::~Api() = default;

int Api::Bind(const std::string& host, int port) {
    // Both branches give -1 on failure. Binding also runs the socket options callback, which
    // stores the socket used just below.
    const int bound = port == 0 ? impl_->http.bind_to_any_port(host)
                                : (impl_->http.bind_to_port(host, port) ? port : -1);
    if (bound > 0 && impl_->socket >= 0) ::listen(impl_->socket, 1024);
    return bound;
}

void Api::Listen() {
    // Set before stopping is read, while Stop sets stopping before it reads listening. Whichever
    // comes first, at least one side sees the other: Listen skips the loop, or Stop waits for it.
    impl_->listening = true;
    if (!impl_->stopping) impl_->http.listen_after_bind();
    // Lets Stop leave its wait when the loop was skipped or returned at once.
    impl_->ended = true;
}

void Api::Stop() {
    impl_->stopping = true;
    // httplib's stop only stops a loop that is running: wait for it to be, if it will be.
    while (impl_->listening && !impl_->ended && !impl_->http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->http.stop();
}
