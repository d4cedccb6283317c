/*
 * Queues finished games on disk, delivers them to the score server and reads boards back, all
 * without holding up the game thread. A game goes from Submit into games_, is posted until the
 * server takes it, then asked about until a verdict; board requests wait in reads_ and go first.
 * Desktop builds do this in the Work thread, browser builds in WebStep from Pump, and both hand
 * answers to AfterSend, AfterAsk and BoardFrom. Outcomes return through reports_, which Pump
 * drains, so the counters and latest_ belong to the game thread, while mutex_ covers games_,
 * reads_ and stopping_ where a worker runs.
 */
#include "platform/services/leaderboard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>

#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/trace.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/fetch.h>

#include <cstring>
#else
#include <httplib.h>
#endif

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {
// Owns the installed client; Current hands out a bare pointer, which must not be kept across a
// later Install.
std::shared_ptr<Leaderboard> current;
// A queued game is a request body: the recording (2 MB at most) and the player.
constexpr std::size_t kMaxQueuedBytes = 3 * 1024 * 1024;
// The cap on the doubling wait in AfterSend; questions about a game already taken are paced by
// kAskEverySeconds instead.
constexpr double kLongestRetrySeconds = 60;
constexpr double kAskEverySeconds = 0.5;
}  // namespace

// One game on its way to a verdict. Once it is in games_, only the sending side (the worker, or
// the fetch callbacks in the browser) reads or changes it, which is why requests can use it
// without holding mutex_.
struct Leaderboard::Pending {
    // Empty when the game could not be saved, or once the server has taken it and the file is
    // gone.
    std::string file;  // in the queue folder, until the server has it
    // Kept in memory for the whole wait, so a retry needs no file.
    std::string body;
    // Picks the next request: false posts the body, true asks about the id.
    bool sent = false;
    // Above 0 whenever sent is true, since AfterSend ends a game whose answer has no such id.
    long id = 0;
    int serial = 0;  // which of this run's games it is (0: one an earlier run left)
    double retry = kFirstRetrySeconds;
    // The earliest time of the next request; a new game is due at once.
    Clock::time_point next = Clock::now();
};

// Accepts a scheme, a host, an optional port of one to five digits and at most one closing slash;
// a path after the host fails. The error is written only on failure.
bool Leaderboard::CheckAddress(const std::string& url, std::string& error) {
    static const std::regex address(R"(^https?://[A-Za-z0-9.\-]+(:[0-9]{1,5})?/?$)");
    if (std::regex_match(url, address)) return true;
    error = "the leaderboard address " + url + " is not http://HOST[:PORT] or https://HOST[:PORT]";
    return false;
}

// Closing slashes are cut because request paths start with one of their own. The worker starts
// last, after games_ is filled, so the loading needs no lock.
Leaderboard::Leaderboard(std::string url, std::string folder)
    : url_(std::move(url)), folder_(std::move(folder)) {
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    // What earlier runs left, oldest first.
    std::error_code ec;
    std::vector<std::string> files;
    // With the error code passed in, a queue folder that does not exist yet gives an empty list
    // instead of a throw. The extension test also passes over ".json.part" files, whose extension
    // is ".part".
    for (const auto& entry : fs::directory_iterator(fs::path(folder_) / "queue", ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path().string());
    // The directory comes in no set order; the names start with a zero-padded time, so sorting
    // them as text puts the oldest game first.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const FileRead read = ReadRegularFile(file, kMaxQueuedBytes);
        if (read.status != FileRead::Status::Ok) {
            Log::Warning("A queued leaderboard game cannot be read and is dropped: " + file);
            fs::remove(file, ec);
            continue;
        }
        auto game = std::make_shared<Pending>();
        game->file = file;
        game->body = read.text;
        games_.push_back(game);
        // Games from earlier runs count too, so WaitForAnswers waits for them as well. Their
        // serial stays 0.
        ++waiting_;
        Report({"queued", "from an earlier run", 0, 0, 0}, game->serial);
    }
#if !defined(__EMSCRIPTEN__)
    worker_ = std::thread([this] { Work(); });
#endif
}

// A request already under way is finished before the worker sees the flag, so the join can wait on
// the network. In the browser there is no thread to join, and a late fetch is stopped by alive_
// instead.
Leaderboard::~Leaderboard() {
    {
        // Set under the lock so the worker cannot check the flag, miss the change and then go to
        // sleep after the notify.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void Leaderboard::Install(std::shared_ptr<Leaderboard> client) {
    current = std::move(client);
}

Leaderboard* Leaderboard::Current() {
    return current.get();
}

// The file is written before the game enters games_, so the disk work happens outside the lock and
// the worker never sees a half-filled entry.
void Leaderboard::Submit(const std::string& recording, const std::string& playerId,
                         const std::string& playerName, const LeaderboardBoard& board) {
    json request{{"player", {{"id", playerId}, {"name", playerName}}}, {"recording", recording}};
    // The server checks these against the recording and files the game on that board.
    if (!board.mode.empty()) {
        request["mode"] = board.mode;
        request["level"] = board.level;
        request["daily"] = board.daily;
    }
    // Bytes that are not valid UTF-8, in a player's name for instance, are replaced; the default
    // handler would throw here.
    const std::string body = request.dump(-1, ' ', false, json::error_handler_t::replace);
    // Named by the time and a random tail, so names sort by age and never collide.
    std::random_device random;
    char name[64];
    // Twenty digits, a dash, eight hex digits and ".json" make 34 characters, well inside the
    // buffer. The zero padding is what lets the constructor sort by text.
    std::snprintf(name, sizeof name, "%020lld-%08x.json",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count()),
                  random());
    std::error_code ec;
    fs::create_directories(fs::path(folder_) / "queue", ec);
    auto game = std::make_shared<Pending>();
    game->file = (fs::path(folder_) / "queue" / name).string();
    game->body = body;
#if defined(__EMSCRIPTEN__)
    // The page keeps the data folder in the browser's storage when a file is renamed into
    // it (page_runtime.js), so the game is written beside its name first.
    std::string error = WriteNewFileSynced(game->file + ".part", body);
    // The rename is tried only after a complete write, so a name ending in ".json" never stands
    // for a partly written game.
    if (error.empty() && std::rename((game->file + ".part").c_str(), game->file.c_str()) != 0)
        error = "cannot rename " + game->file + ".part";
#else
    const std::string error = WriteNewFileSynced(game->file, body);
#endif
    if (!error.empty()) {
        // Sent all the same; only a run that ends before the server has it loses it.
        Log::Warning("The leaderboard queue cannot keep a game: " + error);
        // An empty name tells AfterSend that there is no file to remove.
        game->file.clear();
    }
    ++waiting_;
    game->serial = ++submitted_;
    // Set directly because the report below takes effect only in the next Pump, and Latest would
    // speak of the previous game until then.
    latest_ = LeaderboardAnswer{"queued", "", 0, 0, 0};  // this game's, not an earlier one's
    // Posted before the game is put in games_, so the worker cannot report "submitted" ahead of
    // it.
    Report({"queued", "", 0, 0, 0}, game->serial);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        games_.push_back(game);
    }
    wake_.notify_all();
}

// Runs on the game thread, so it traces and sets latest_ directly instead of posting. waiting_
// stays as it is, since no answer will come for this game.
void Leaderboard::KeepOff(const std::string& reason) {
    LeaderboardAnswer answer{"unranked", reason};
    Trace::Emit("leaderboard", {{"state", answer.state}, {"reason", answer.reason}});
    ++submitted_;  // the verdicts of the games before it no longer speak for the latest game
    latest_ = std::move(answer);
}

// Mode "FreeStyle", level 0, no date, top 10, player "ab12" and around 2 give
// "/v1/boards/FreeStyle?top=10&player=ab12&around=2". A mode with other characters falls back to
// FreeStyle, while a date or player with them is dropped; around goes only with a player.
std::string Leaderboard::BoardPath(const LeaderboardBoard& board, const std::string& playerId,
                                   int top, int around) {
    // Only the game's own mode names, numbers, dates and hex ids go in, so nothing needs
    // escaping; anything else is left out rather than sent.
    const auto plain = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(),
                           [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
    };
    std::string path = "/v1/boards/" + (plain(board.mode) ? board.mode : std::string("FreeStyle")) +
                       "?top=" + std::to_string(top);
    if (board.level > 0) path += "&level=" + std::to_string(board.level);
    if (!board.daily.empty() && plain(board.daily)) path += "&daily=" + board.daily;
    if (!playerId.empty() && plain(playerId))
        path += "&player=" + playerId + "&around=" + std::to_string(around);
    return path;
}

LeaderboardListing Leaderboard::ParseBoard(const std::string& body) {
    LeaderboardListing board;
    // With exceptions off, bad JSON parses to a discarded value, which is no object and so fails
    // the check below.
    const json answer = json::parse(body, nullptr, false);
    if (!answer.is_object() || !answer.contains("top") || !answer["top"].is_array()) {
        board.error = "the answer is not a board";
        return board;
    }
    const auto rows = [](const json& list, std::vector<LeaderboardRow>& out) {
        if (!list.is_array()) return;
        for (const json& r : list) {
            if (!r.is_object()) continue;
            // A field of another type than it should have is left empty, never a throw.
            const auto text = [&](const char* key) {
                return r.contains(key) && r[key].is_string() ? r[key].get<std::string>()
                                                             : std::string();
            };
            const auto number = [&](const char* key) {
                return r.contains(key) && r[key].is_number_integer() ? r[key].get<int>() : 0;
            };
            LeaderboardRow row;
            row.rank = number("rank");
            row.player = text("player");
            row.name = text("name");
            row.score = number("score");
            // Ranks count from 1, so a row whose rank is missing or not an integer, read as 0, is
            // left out.
            if (row.rank > 0) out.push_back(std::move(row));
        }
    };
    rows(answer["top"], board.top);
    // Optional, unlike "top": a board without it still counts as reached, as does one with no
    // rows.
    if (answer.contains("around")) rows(answer["around"], board.around);
    board.reached = true;
    return board;
}

// Wraps the caller's function so that boardsWaiting_ falls just before it is called. The wrapper
// runs from Pump on both platforms, so the counter needs no lock, and a callback may ask for
// another board.
void Leaderboard::ReadBoard(const LeaderboardBoard& board, const std::string& playerId, int top,
                            int around, std::function<void(const LeaderboardListing&)> done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++boardsWaiting_;
        reads_.push_back({BoardPath(board, playerId, top, around),
                          [this, done = std::move(done)](const LeaderboardListing& answer) {
                              --boardsWaiting_;
                              if (done) done(answer);
                          }});
    }
    wake_.notify_all();
}

// Carries an outcome to the game thread. With games 1 and 2 submitted, a late "verified" for
// serial 1 is traced and takes waiting_ from 2 to 1, but latest_ still speaks of game 2.
void Leaderboard::Report(LeaderboardAnswer answer, int serial) {
    reports_->Post([this, serial, answer = std::move(answer)] {
        json fields = {{"state", answer.state}};
        if (!answer.reason.empty()) fields["reason"] = answer.reason;
        if (answer.id) fields["id"] = answer.id;
        if (answer.state == "verified") {
            fields["rank"] = answer.rank;
            fields["score"] = answer.score;
        }
        Trace::Emit("leaderboard", fields);
        // Only the two final states count down, so each game must report exactly one of them;
        // AfterSend and AfterAsk do so just where they return true.
        if (answer.state == "verified" || answer.state == "refused") --waiting_;
        // A late verdict of an earlier game is traced but does not speak for the last one.
        if (serial == submitted_) latest_ = answer;
    });
}

void Leaderboard::Pump() {
    reports_->Drain();
#if defined(__EMSCRIPTEN__)
    WebStep();
#endif
}

// Call it on the game thread, as it pumps and reads that thread's counters. It pumps once before
// looking at the time, so even 0 seconds collects answers that have already arrived.
bool Leaderboard::WaitForAnswers(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        Pump();
        if (waiting_ <= 0 && boardsWaiting_ <= 0) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {
// Prefers the server's own "error" text; without one, a 503 becomes "the server answered 503".
std::string ErrorOf(const std::string& body, int status) {
    const json answer = json::parse(body, nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
        return answer["error"];
    return "the server answered " + std::to_string(status);
}

// A field of the server's answer, or the fallback when it is missing or of another type.
long NumberIn(const json& answer, const char* key) {
    return answer.is_object() && answer.contains(key) && answer[key].is_number_integer()
               ? answer[key].get<long>()
               : 0;
}
std::string TextIn(const json& answer, const char* key, const std::string& fallback) {
    return answer.is_object() && answer.contains(key) && answer[key].is_string()
               ? answer[key].get<std::string>()
               : fallback;
}
}  // namespace

// Retries later (doubling the wait) on no answer, a server error or a rate limit.
bool Leaderboard::AfterSend(Pending& game, int status, const std::string& body,
                            const std::string& failure) {
    if (status == 200 || status == 202) {
        game.id = NumberIn(json::parse(body, nullptr, false), "id");
        std::error_code ec;
        // Removed as soon as the server has the game, so a later run does not send it again. From
        // here the game is known only by its id, in memory.
        if (!game.file.empty()) fs::remove(game.file, ec);
        game.file.clear();
        // Without an id there is nothing to ask about, so the game ends here with a final report.
        if (game.id <= 0) {
            Report({"refused", "the server's answer has no game id", 0, 0, 0}, game.serial);
            return true;
        }
        game.sent = true;
        // Makes the first question due at once.
        game.next = Clock::now();
        Report({"submitted", "", 0, 0, game.id}, game.serial);
        return false;
    }
    // Timeouts (408) and rate limits (429) pass with time, so they are left to the retry below;
    // repeating the same body would not help with the other 4xx answers.
    if (status >= 400 && status < 500 && status != 429 && status != 408) {
        // The server will never take this one: say why and let it go.
        std::error_code ec;
        if (!game.file.empty()) fs::remove(game.file, ec);
        Report({"refused", ErrorOf(body, status), 0, 0, 0}, game.serial);
        return true;
    }
    // Anything else is tried again, status 0 (no answer) included. The state goes back to "queued"
    // with the reason, which leaves waiting_ alone.
    Report({"queued", status > 0 ? ErrorOf(body, status) : failure, 0, 0, 0}, game.serial);
    game.next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(game.retry));
    // Raised after it is used, so the waits run 1, 2, 4, 8, 16, 32 and then 60 seconds, since 64
    // is over the cap.
    game.retry = std::min(kLongestRetrySeconds, game.retry * 2);
    return false;
}

// Sets the next time before looking at the answer, so every outcome without a verdict is asked
// again half a second later, with no doubling. Returns true only after a final report.
bool Leaderboard::AfterAsk(Pending& game, int status, const std::string& body) {
    game.next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(kAskEverySeconds));
    if (status != 200) return false;  // asked again
    const json answer = json::parse(body, nullptr, false);
    const std::string state = TextIn(answer, "state", "");
    if (state == "verified") {
        Report({"verified", "", static_cast<int>(NumberIn(answer, "rank")),
                static_cast<int>(NumberIn(answer, "score")), game.id},
               game.serial);
        return true;
    }
    if (state == "refused") {
        Report({"refused", TextIn(answer, "reason", "refused"), 0, 0, game.id}, game.serial);
        return true;
    }
    return false;
}

// Status 0 means no answer came, and only then is the transport's failure text used. Any status
// but 200 leaves reached false.
LeaderboardListing Leaderboard::BoardFrom(int status, const std::string& body,
                                          const std::string& failure) {
    if (status == 200) return ParseBoard(body);
    LeaderboardListing board;
    board.error = status > 0 ? ErrorOf(body, status) : failure;
    return board;
}

#if defined(__EMSCRIPTEN__)
// The constructor starts no thread in the browser; WebStep does this work from Pump.
void Leaderboard::Work() {}

namespace {
// One fetch, its answer handed to `done` on the thread that asked (the page's, the game's).
struct FetchCall {
    std::string body;
    std::function<void(int status, const std::string& body, const std::string& failure)> done;
};

// Serves success and error alike, because an HTTP error status arrives through onerror and its
// body is still wanted.
void Finish(emscripten_fetch_t* fetch) {
    auto* call = static_cast<FetchCall*>(fetch->userData);
    const int status = fetch->status;
    // Copied before the close below, which frees the fetch's data; data is null when nothing came.
    const std::string body(fetch->data ? fetch->data : "",
                           fetch->data ? static_cast<size_t>(fetch->numBytes) : 0);
    emscripten_fetch_close(fetch);
    // Status 0: no answer at all (no network, refused, or one the page may not read).
    call->done(status, body, status == 0 ? "the server cannot be reached" : "");
    delete call;
}

void Fetch(const std::string& method, const std::string& url, std::string body,
           std::function<void(int, const std::string&, const std::string&)> done) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = 10000;
    // A JSON body only where there is one: a plain GET needs no preflight.
    static const char* const kJson[] = {"Content-Type", "application/json", nullptr};
    auto* call = new FetchCall{std::move(body), std::move(done)};
    if (!call->body.empty()) {
        attr.requestHeaders = kJson;
        attr.requestData = call->body.data();
        attr.requestDataSize = call->body.size();
    }
    attr.userData = call;
    attr.onsuccess = Finish;
    attr.onerror = Finish;
    emscripten_fetch(&attr, url.c_str());
}
}  // namespace

// Starts at most one request per call and none while another is under way. Everything here runs on
// the game thread, so the queues are used without the lock.
void Leaderboard::WebStep() {
    if (inFlight_) return;
    // A fetch can answer after the client is gone. alive_ dies with the client, so the callbacks
    // check this before they touch any member.
    std::weak_ptr<bool> alive = alive_;
    if (!reads_.empty()) {
        BoardRead read = std::move(reads_.front());
        reads_.pop_front();
        inFlight_ = true;
        Fetch("GET", url_ + read.path, "",
              [this, alive, done = std::move(read.done)](int status, const std::string& body,
                                                         const std::string& failure) {
                  if (alive.expired()) return;
                  inFlight_ = false;
                  // Posted rather than called here, so the caller's function runs inside a Pump as
                  // ReadBoard promises.
                  reports_->Post([board = BoardFrom(status, body, failure), done] {
                      if (done) done(board);
                  });
              });
        return;
    }
    const auto now = Clock::now();
    std::shared_ptr<Pending> game;
    // The first due game in queue order goes; one waiting for its retry does not hold back those
    // behind it.
    for (const auto& g : games_)
        if (g->next <= now) {
            game = g;
            break;
        }
    if (!game) return;
    inFlight_ = true;
    const auto finished = [this, game] {
        inFlight_ = false;
        // Looked up again by pointer, since Submit may have added games while the request was
        // under way and so made older iterators invalid.
        games_.erase(std::find(games_.begin(), games_.end(), game));
    };
    if (!game->sent)
        Fetch("POST", url_ + "/v1/games", game->body,
              [this, alive, game, finished](int status, const std::string& body,
                                            const std::string& failure) {
                  if (alive.expired()) return;
                  inFlight_ = false;
                  if (AfterSend(*game, status, body, failure)) finished();
              });
    else
        Fetch(
            "GET", url_ + "/v1/games/" + std::to_string(game->id), "",
            [this, alive, game, finished](int status, const std::string& body, const std::string&) {
                if (alive.expired()) return;
                inFlight_ = false;
                if (AfterAsk(*game, status, body)) finished();
            });
}
#else
// Chooses the next job under the lock and releases it for the request, so Submit and ReadBoard
// never wait on the network.
void Leaderboard::Work() {
    for (;;) {
        std::shared_ptr<Pending> game;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                // Checked before any work, so stopping leaves unsent games in their files for the
                // next run.
                if (stopping_) return;
                if (!reads_.empty()) break;
                const auto now = Clock::now();
                auto soonest = Clock::time_point::max();
                for (const auto& g : games_) {
                    if (g->next <= now) {
                        game = g;
                        break;
                    }
                    soonest = std::min(soonest, g->next);
                }
                if (game) break;
                // With no games there is no time to wake at, so it sleeps until Submit, ReadBoard
                // or the destructor notifies. Otherwise it wakes for the soonest retry, or earlier
                // for new work.
                if (soonest == Clock::time_point::max())
                    wake_.wait(lock);
                else
                    wake_.wait_until(lock, soonest);
            }
        }
        // The loop above ends without a game only when reads_ has an entry. Only this thread
        // removes entries, so the front is still there after locking again.
        if (!game) {
            BoardRead read;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                read = std::move(reads_.front());
                reads_.pop_front();
            }
            // The captures are evaluated here, so FetchBoard does its request on the worker; only
            // the body of the lambda runs on the game thread.
            reports_->Post([board = FetchBoard(read.path), done = std::move(read.done)] {
                if (done) done(board);
            });
            continue;
        }
        const bool done = game->sent ? AskOne(*game) : SendOne(*game);
        if (done) {
            std::lock_guard<std::mutex> lock(mutex_);
            games_.erase(std::find(games_.begin(), games_.end(), game));
        }
    }
}

namespace {
// Makes a new client for each request, allowing 3 seconds to connect and 10 each for reading and
// writing, so a silent server cannot hold the worker, or the destructor's join, forever.
httplib::Client Connect(const std::string& url) {
    httplib::Client client(url);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(10, 0);
    client.set_write_timeout(10, 0);
    return client;
}

std::string Unreachable(const httplib::Result& res) {
    return "the server cannot be reached (" + httplib::to_string(res.error()) + ")";
}
}  // namespace

// A result without a response tests false and goes on as status 0 with the library's reason, which
// AfterSend treats as a retry.
bool Leaderboard::SendOne(Pending& game) {
    auto client = Connect(url_);
    const auto res = client.Post("/v1/games", game.body, "application/json");
    return res ? AfterSend(game, res->status, res->body, "")
               : AfterSend(game, 0, "", Unreachable(res));
}

LeaderboardListing Leaderboard::FetchBoard(const std::string& path) {
    auto client = Connect(url_);
    const auto res = client.Get(path);
    return res ? BoardFrom(res->status, res->body, "") : BoardFrom(0, "", Unreachable(res));
}

// No answer is passed as status 0, which AfterAsk treats like any other answer but 200. The
// failure text is dropped, as nothing is reported before a verdict.
bool Leaderboard::AskOne(Pending& game) {
    auto client = Connect(url_);
    const auto res = client.Get("/v1/games/" + std::to_string(game.id));
    return AfterAsk(game, res ? res->status : 0, res ? res->body : "");
}
#endif
