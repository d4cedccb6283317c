// Recording a game as it is played and playing one back.
#include "rules/game_recorder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "ads/game_analytics.h"
#include "frontend/main_menu_controller.h"
#include "platform/base/data_folder.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/scene/engine.h"
#include "platform/services/leaderboard.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/player_stats.h"

namespace {
namespace fs = std::filesystem;

const char* Platform() {
#ifdef __EMSCRIPTEN__
    return "web";
#else
    return "desktop";
#endif
}

GameMode ModeOfScene(const std::string& scene) {
    if (scene == SceneName::TimeBased) return GameMode::TimeChallenge;
    if (scene == SceneName::Levels) return GameMode::Stages;
    return GameMode::FreeStyle;
}

// Writes through a synced temporary file renamed over the old one, so a crash never
// leaves half a recording.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    std::string error = WriteNewFileSynced(temp, text);
    if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0)
        error = "cannot rename " + temp;
    if (error.empty()) return true;
    std::remove(temp.c_str());
    Log::Warning("The recording " + path + " cannot be kept: " + error);
    return false;
}

// The player's id on the leaderboard: random, made once and kept in the saves.
std::string LeaderboardPlayerId() {
    std::string id = PlayerPrefs::GetString(PrefKey::LeaderboardPlayer);
    if (id.size() == 32) return id;
    std::random_device random;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    id = text;
    PlayerPrefs::SetString(PrefKey::LeaderboardPlayer, id);
    PlayerPrefs::Save();
    return id;
}

// A kept recording, or nothing when there is none that reads.
std::optional<GameRecording> ReadKept(const std::string& path) {
    const FileRead read = ReadRegularFile(path, GameRecording::kMaxBytes);
    if (read.status != FileRead::Status::Ok) return std::nullopt;
    GameRecording r;
    std::string error;
    if (!GameRecording::Parse(read.text, r, error)) return std::nullopt;
    return r;
}
}  // namespace

std::string GameRecorder::Folder() {
    const std::string& data = OpenedDataFolder();
    if (data.empty()) return "";
    return (fs::path(data) / "replays").string();
}

std::uint64_t GameRecorder::DailySeed(const std::string& date) {
    // FNV-1a of the date: the same on every build and platform.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : "daily " + date) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string GameRecorder::PlayNext(const GameRecording& recording) {
    pending_ = recording;
    pendingDaily_.clear();
    pendingFile_.clear();
    GameController::TargetName = recording.target;
    if (recording.mode == GameMode::Stages) {
        GameController::LevelNumber = recording.level;
        GameController::RequiredScore = GameController::RequiredScoreFor(recording.level);
    }
    return GameModeScene(recording.mode);
}

bool GameRecorder::HasKept(const std::string& fileName) {
    return Kept(fileName).has_value();
}

std::optional<GameRecording> GameRecorder::Kept(const std::string& fileName) {
    const std::string folder = Folder();
    if (folder.empty()) return std::nullopt;
    return ReadKept((fs::path(folder) / fileName).string());
}

std::string GameRecorder::BestFileName(GameMode mode) {
    return std::string("best-") + GameModeName(mode) + ".json";
}

bool GameRecorder::WatchKept(const std::string& fileName) {
    const std::string folder = Folder();
    const std::optional<GameRecording> kept =
        folder.empty() ? std::nullopt : ReadKept((fs::path(folder) / fileName).string());
    if (!kept) {
        Log::Warning("There is no recording " + fileName + " to watch");
        return false;
    }
    SceneManager::LoadScene(PlayNext(*kept));
    pendingFile_ = fileName;
    Time::timeScale = 1;
    return true;
}

bool GameRecorder::WatchAgain() {
    if (replaying_) {
        SceneManager::LoadScene(PlayNext(played_));
    } else {
        if (!done_) return false;  // a game under way has nothing to watch yet
        SceneManager::LoadScene(PlayNext(recording_));
    }
    Time::timeScale = 1;
    return true;
}

float GameRecorder::Progress() const {
    if (!replaying_ || played_.frames <= 0) return 0;
    return std::clamp(static_cast<float>(FrameNumber()) / played_.frames, 0.0f, 1.0f);
}

std::vector<std::string> GameRecorder::AssistsInForce() {
    if (Instance && Instance->replaying_) return Instance->played_.assists;
    return SavedPrefs::AssistsOn();
}

bool GameRecorder::AssistOn(const std::string& name) {
    const std::vector<std::string> on = AssistsInForce();
    return std::find(on.begin(), on.end(), name) != on.end();
}

std::string GameRecorder::ClockAssist() {
    if (AssistOn("clock-off")) return "off";
    if (AssistOn("clock-double")) return "double";
    return "normal";
}

void GameRecorder::PlayDailyNext(const std::string& date) {
    pending_.reset();
    pendingDaily_ = date;
}

void GameRecorder::Awake() {
    Instance = this;
    Engine& engine = Engine::Get();
    startFrame_ = 0;
    recording_ = GameRecording{};
    recording_.build = SUGARFALL_VERSION;
    recording_.platform = Platform();
    recording_.mode = ModeOfScene(SceneManager::ActiveSceneName());
    if (pending_) {
        played_ = std::move(*pending_);
        pending_.reset();
        replaying_ = true;
        recording_.seed = played_.seed;
        recording_.clock = played_.clock;
        recording_.daily = played_.daily;
        recording_.mode = played_.mode;
        recording_.assists = played_.assists;
    } else {
        recording_.seed = pendingDaily_.empty() ? Random::NextGameSeed() : DailySeed(pendingDaily_);
        recording_.daily = pendingDaily_;
        recording_.clock = Time::time;
        recording_.assists = SavedPrefs::AssistsOn();
    }
    pendingDaily_.clear();
    const std::string watched = std::move(pendingFile_);
    pendingFile_.clear();
    // The target asked for ("" when the game draws it from its stream, as a replay must too).
    recording_.target = GameController::TargetName;
    // A stage opened with no level chosen plays level 1 (GameController::Start), so it is
    // level 1's game: on that board, and played back as it.
    recording_.level =
        recording_.mode == GameMode::Stages ? std::max(1, GameController::LevelNumber) : 0;
    recording_.pack = MainMenuController::candiesIndex;
    Random::Of(RandomPurpose::Game).Seed(recording_.seed);
    engine.SetGameClock(recording_.clock);
    engine.steadyFrames = true;
    Ref<GameRecorder> self(this);
    engine.frameStart = [self] {
        if (!self) return;
        GameRecorder& r = *self.get();
        // A hold begins and ends between two frames, so no frame is half held.
        if (r.holdAsked_ != r.held_) {
            r.held_ = r.holdAsked_;
            if (r.held_)
                r.scaleBeforeHold_ = Time::timeScale;
            else
                Time::timeScale = r.scaleBeforeHold_;
        }
        if (r.held_) {
            Time::timeScale = 0;
            return;
        }
        r.ApplyDue(true);
        ++r.startFrame_;
    };
    engine.afterInput = [self] {
        if (self && !self->held_) self->ApplyDue(false);
    };
    if (replaying_) {
        Trace::Emit("replay", {{"state", "started"},
                               {"mode", GameModeName(played_.mode)},
                               {"seed", std::to_string(played_.seed)},
                               {"frames", played_.frames},
                               {"file", watched}});
        GameAnalytics::ReplayWatched(GameModeName(played_.mode));
    }
}

void GameRecorder::OnDestroy() {
    Engine& engine = Engine::Get();
    engine.frameStart = nullptr;
    engine.afterInput = nullptr;
    engine.steadyFrames = false;
    engine.framesPerDraw = 1;
    if (!replaying_ && recording_.outcome.empty() && !recording_.events.empty()) {
        // Left before its end: kept as the last game, never as a best.
        recording_.outcome = "left";
        recording_.frames = FrameNumber();
        recording_.score = score_;
        recording_.merges = merges_;
        CountInStats();
        const std::string folder = Folder();
        if (!folder.empty()) {
            std::error_code ec;
            fs::create_directories(folder, ec);
            const std::string last = (fs::path(folder) / "last.json").string();
            if (WriteWhole(last, recording_.ToText()))
                Trace::Emit("replay", {{"state", "recorded"}, {"file", last}});
        }
    }
}

long GameRecorder::FrameNumber() const {
    return startFrame_;
}

void GameRecorder::OnDrop(float x) {
    if (replaying_ || done_) return;
    recording_.events.push_back({RecordedEvent::Kind::Drop, FrameNumber(), x});
}

void GameRecorder::OnPowerUp(int index) {
    if (replaying_ || done_) return;
    RecordedEvent e{RecordedEvent::Kind::PowerUp, FrameNumber()};
    e.powerUp = index;
    e.between = !Engine::Get().InFrame();
    recording_.events.push_back(e);
}

void GameRecorder::OnPick(int powerUp, int candy) {
    if (replaying_ || done_) return;
    RecordedEvent e{RecordedEvent::Kind::Pick, FrameNumber()};
    e.powerUp = powerUp;
    e.candy = candy;
    recording_.events.push_back(e);
}

void GameRecorder::OnPause() {
    if (replaying_ || done_) return;
    RecordedEvent e{RecordedEvent::Kind::Pause, FrameNumber()};
    e.between = !Engine::Get().InFrame();
    recording_.events.push_back(e);
}

void GameRecorder::OnResume() {
    if (replaying_ || done_) return;
    RecordedEvent e{RecordedEvent::Kind::Resume, FrameNumber()};
    e.between = !Engine::Get().InFrame();
    recording_.events.push_back(e);
}

void GameRecorder::OnMerge(int value) {
    if (done_) return;
    ++merges_;
    biggest_ = std::max(biggest_, value);
}

void GameRecorder::OnCandyMade(int value) {
    if (!done_) biggest_ = std::max(biggest_, value);
}

bool GameRecorder::Due(RecordedEvent::Kind kind) const {
    return replaying_ && !done_ && next_ < played_.events.size() &&
           played_.events[next_].kind == kind && played_.events[next_].frame == FrameNumber() &&
           !played_.events[next_].between;
}

bool GameRecorder::TakeDrop(float& x) {
    if (!Due(RecordedEvent::Kind::Drop)) return false;
    x = played_.events[next_++].x;
    return true;
}

bool GameRecorder::TakePick(int powerUp, int& candy) {
    if (!Due(RecordedEvent::Kind::Pick) || played_.events[next_].powerUp != powerUp) return false;
    candy = played_.events[next_].candy;
    ++next_;
    return true;
}

void GameRecorder::ApplyDue(bool betweenFrames) {
    if (!replaying_ || done_) return;
    while (next_ < played_.events.size()) {
        const RecordedEvent& e = played_.events[next_];
        if (e.frame != FrameNumber() || e.between != betweenFrames) break;
        if (e.kind == RecordedEvent::Kind::Pause) {
            // The clock stops as the player's pause stopped it; the panel stays away.
            Time::timeScale = 0;
        } else if (e.kind == RecordedEvent::Kind::Resume) {
            Time::timeScale = 1;
        } else if (e.kind == RecordedEvent::Kind::PowerUp) {
            if (ContainerController* c = board.get()) {
                if (e.powerUp == 1) c->OnAnyAdSuccess();
                if (e.powerUp == 2) c->OnBiggerAdSuccess();
                if (e.powerUp == 3) c->OnSmallComplete();
            }
        } else {
            break;  // drops and picks are taken in their own Update
        }
        ++next_;
    }
}

void GameRecorder::Update() {
    if (GameController::Instance && !done_) score_ = GameController::Instance->score;
    if (!replaying_ || done_) return;
    // An event whose frame has passed was not taken: the game went another way.
    if (next_ < played_.events.size() && played_.events[next_].frame < FrameNumber()) {
        Log::Warning("The recording went another way at frame " + std::to_string(FrameNumber()));
        next_ = played_.events.size();
    }
    if (FrameNumber() >= played_.frames && played_.outcome == "left") {
        Finish("left");
    } else if (FrameNumber() > played_.frames) {
        // The recorded game had ended by now; one that went another way may never end
        // (no drops are left to end it), so its playback stops where the recording does.
        Finish("unfinished");
    }
}

void GameRecorder::OnOutcome(const std::string& kind, int score) {
    score_ = score;
    if (done_) return;
    Finish(kind);
}

void GameRecorder::Finish(const std::string& outcome) {
    done_ = true;
    recording_.outcome = outcome;
    recording_.frames = FrameNumber();
    recording_.merges = merges_;
    if (GameController::Instance) score_ = GameController::Instance->score;
    recording_.score = score_;
    if (replaying_) {
        const bool same =
            recording_.score == played_.score && recording_.merges == played_.merges &&
            recording_.outcome == played_.outcome && recording_.frames == played_.frames;
        Trace::Emit("replay", {{"state", "finished"},
                               {"score", recording_.score},
                               {"merges", recording_.merges},
                               {"outcome", outcome},
                               {"frames", recording_.frames},
                               {"matches", same}});
        if (!same)
            Log::Warning("The recording played back to " + std::to_string(recording_.score) +
                         " points, " + std::to_string(recording_.merges) + " merges and " +
                         outcome + "; it was recorded with " + std::to_string(played_.score) +
                         ", " + std::to_string(played_.merges) + " and " + played_.outcome);
        return;
    }
    CountInStats();
    Keep();
}

void GameRecorder::CountInStats() const {
    if (replaying_) return;
    // A game left before its first drop was never played.
    const bool dropped =
        std::any_of(recording_.events.begin(), recording_.events.end(),
                    [](const RecordedEvent& e) { return e.kind == RecordedEvent::Kind::Drop; });
    if (recording_.outcome == "left" && !dropped) return;
    FinishedGame game;
    game.mode = recording_.mode;
    game.outcome = recording_.outcome;
    game.score = recording_.score;
    game.merges = merges_;
    game.biggestCandy = biggest_;
    game.seconds = Time::time - recording_.clock;
    PlayerStats::Count(game);
}

void GameRecorder::Keep() {
    const std::string text = recording_.ToText();
    KeepInFolder(text);
    Leaderboard* board = Leaderboard::Current();
    if (!board || (recording_.outcome != "win" && recording_.outcome != "fail")) return;
    // The verified boards rank games played without assists alone; the server refuses the
    // others too, so they are not sent.
    // A daily game's practice stays off the day's board, which takes each player's
    // counted try alone.
    if (!recording_.assists.empty())
        board->KeepOff("assists");
    else if (offLeaderboard_)
        board->KeepOff("practice");
    else
        // The board the game counts on goes with it: the mode, a stage's level and a daily
        // game's date, as the recording says them.
        board->Submit(text, LeaderboardPlayerId(),
                      PlayerPrefs::GetString(PrefKey::PlayerName, SavedPrefs::kDefaultPlayerName),
                      {GameModeName(recording_.mode), recording_.level, recording_.daily});
}

void GameRecorder::KeepInFolder(const std::string& text) {
    const std::string folder = Folder();
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string last = (fs::path(folder) / "last.json").string();
    if (WriteWhole(last, text)) Trace::Emit("replay", {{"state", "recorded"}, {"file", last}});
    const std::string bestPath = (fs::path(folder) / BestFileName(recording_.mode)).string();
    // The best game of a mode: the highest score; in the time challenge a win in fewer
    // frames (every game there scores nothing).
    const std::optional<GameRecording> best = ReadKept(bestPath);
    bool better = !best;
    if (best) {
        if (recording_.mode == GameMode::TimeChallenge)
            better = recording_.outcome == "win" &&
                     (best->outcome != "win" || recording_.frames < best->frames);
        else
            better = recording_.score > best->score;
    }
    if (better && WriteWhole(bestPath, text))
        Trace::Emit("replay", {{"state", "recorded"}, {"file", bestPath}});
}
