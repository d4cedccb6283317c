// Modes, scoring, outcomes, the countdown and navigation.
#include "rules/game_controller.h"

#include <string_view>
#include <vector>

#include "ads/game_analytics.h"
#include "frontend/daily_board.h"
#include "frontend/main_menu_controller.h"
#include "frontend/ui_controller.h"
#include "localization/localization_manager.h"
#include "merge/candies_pack_controller.h"
#include "merge/candy_value.h"
#include "merge/vfx_controller.h"
#include "platform/base/calendar.h"
#include "platform/base/log.h"
#include "platform/base/motion.h"
#include "platform/base/random.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/application.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"
#include "platform/sound/haptics.h"
#include "platform/ui/accessible_mirror.h"
#include "platform/ui/image.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/daily_game.h"
#include "rules/game_recorder.h"

namespace {
// Runs one game from start to outcome: the active scene's name gives the mode, Start sets that
// mode up, AddScore turns merges into points or a target check, and the fail and win methods end
// the game. They share isGameFailed, which despite its name is set on a win too. Each ending tests
// it first, so only the first outcome takes effect, and scoring, the countdown and the pause on
// lost focus stop on it as well. The target name, level and required score carry over a scene
// load, which is how the navigation methods choose the next game.
const char* ModeName(GameMode m) {
    switch (m) {
        case GameMode::FreeStyle:
            return "FreeStyle";
        case GameMode::TimeChallenge:
            return "TimeChallenge";
        case GameMode::Stages:
            return "Stages";
    }
    return "";
}
}  // namespace

// Outside the three mode scenes the result is still FreeStyle, so a caller that must tell a menu
// from a free game has to pass isModeScene and test it.
GameMode GameController::CurrentMode(bool* isModeScene) const {
    const std::string& scene = SceneManager::ActiveSceneName();
    if (isModeScene) *isModeScene = true;
    if (scene == SceneName::FreeMode) return GameMode::FreeStyle;
    if (scene == SceneName::TimeBased) return GameMode::TimeChallenge;
    if (scene == SceneName::Levels) return GameMode::Stages;
    if (isModeScene) *isModeScene = false;
    return GameMode::FreeStyle;
}

int GameController::CandiesPack() const {
    return SavedPrefs::CandiesPack();
}
void GameController::SetCandiesPack(int pack) {
    SavedPrefs::SetCandiesPack(pack);
}

void GameController::Awake() {
    Application::SetTargetFrameRate(60);
    Instance = this;
    // A value of -1 leaves the saved pack as it is; any other value replaces it.
    if (MainMenuController::candiesIndex != -1) SetCandiesPack(MainMenuController::candiesIndex);
    // A game that is left in the background pauses and waits for the player.
    Ref<GameController> self(this);
    // The listener is held by the application, not by this object, so it captures a Ref that can
    // be tested and OnDestroy removes it. A finished game is not paused.
    focusListener_ = Application::AddFocusListener([self](bool hasFocus) {
        if (self && !hasFocus && !self->isGameFailed) self->PauseGame();
    });
}

void GameController::OnDestroy() {
    Application::RemoveFocusListener(focusListener_);
    // The setting belongs to the whole application, so it is dropped when the game goes.
    Application::SetKeepAwake(false);
}

// Works from the current flags, so call it after isPaused or isGameFailed has changed, not before.
void GameController::UpdateKeepAwake() {
    bool modeScene = false;
    CurrentMode(&modeScene);
    Application::SetKeepAwake(modeScene && !isPaused && !isGameFailed);
}

namespace {
// A word of the current language, for what a screen reader is told.
std::string Word(const char* key) {
    return LocalizationManager::instance ? LocalizationManager::instance->GetLocalizedValue(key)
                                         : std::string();
}
}  // namespace

void GameController::Start() {
    bool modeScene = false;
    const GameMode mode = CurrentMode(&modeScene);
    if (!modeScene) return;
    UpdateKeepAwake();
    switch (mode) {
        case GameMode::FreeStyle:
            score = 0;
            highScore = SavedPrefs::HighScore();
            UpdateScoreUI();
            // Returns at once for an ordinary free game, where the recorder holds no date.
            BeginDaily();
            break;
        case GameMode::TimeChallenge:
            SetUpTimeChallenge();
            break;
        case GameMode::Stages:
            // A stage opened with no level chosen (level 0 needs 0 points and would be won
            // by the first merge) plays level 1.
            if (LevelNumber < 1) {
                LevelNumber = 1;
                RequiredScore = RequiredScoreFor(1);
            }
            score = 0;
            // Stages and free games share one saved high score.
            highScore = SavedPrefs::HighScore();
            UpdateScoreUI();
            if (LevelText)
                LevelText->text = "<color=#FF1>" + std::to_string(RequiredScore) + "</color>";
            for (const Ref<Text>& label : levelNumberText) {
                if (label) label->text = std::to_string(LevelNumber);
            }
            // Needs the corrected LevelNumber, since the obstacle is chosen from it.
            MakeObstacleVisible();
            AccessibleMirror::Announce(Word("hud.level") + " " + std::to_string(LevelNumber) +
                                       ". " + Word("hud.goal") + " " +
                                       std::to_string(RequiredScore));
            break;
    }
    // Comes after the switch because ProgressionName reads LevelNumber and TargetName, which the
    // set-up above may only now have filled in.
    if (!GameRecorder::Replaying()) GameAnalytics::GameStarted(ProgressionName());
}

void GameController::BeginDaily() {
    // An empty date means this is no daily game; EndDaily, the fail methods and OnRestart test
    // dailyDate for the same purpose.
    dailyDate = GameRecorder::Instance ? GameRecorder::Instance->Daily() : "";
    if (dailyDate.empty()) return;
    const std::string today = Calendar::Today();
    DailyRecord record = DailyGame::Load();
    // Playback is tested first, so watching a recorded daily game does not use up the player's own
    // try.
    if (GameRecorder::Replaying()) {
        dailyKind = "watched";
    } else if (DailyGame::Counts(record, dailyDate, today)) {
        // The try is taken as the game begins: leaving it, or restarting, is not a new try.
        dailyKind = "counted";
        record = DailyGame::BeginTry(record, dailyDate);
        DailyGame::Save(record);
    } else {
        dailyKind = "practice";
        // Practice stays off the day's board, which takes each player's counted try.
        if (GameRecorder::Instance) GameRecorder::Instance->KeepOffLeaderboard();
    }
    if (DailyBoard::Instance) DailyBoard::Instance->ShowChip(dailyDate, dailyKind);
    Trace::Emit("daily", {{"state", "started"},
                          {"date", dailyDate},
                          {"kind", dailyKind},
                          {"streak", DailyGame::StreakOn(record, today)}});
    if (dailyKind != "watched") GameAnalytics::DailyStarted(dailyKind == "counted");
}

void GameController::EndDaily() {
    if (dailyDate.empty()) return;
    const std::string today = Calendar::Today();
    // Loaded afresh because AddScore has been saving the try during play. The kind was fixed at
    // the start, so a counted game that runs past midnight still has its score saved.
    DailyRecord record = DailyGame::Load();
    if (dailyKind == "counted") {
        record = DailyGame::ScoreTry(record, score);
        DailyGame::Save(record);
    }
    Trace::Emit("daily", {{"state", "finished"},
                          {"date", dailyDate},
                          {"kind", dailyKind},
                          {"score", score},
                          {"best", record.best},
                          {"streak", DailyGame::StreakOn(record, today)}});
    if (dailyKind != "watched") GameAnalytics::DailyEnded(dailyKind == "counted", score);
    if (DailyBoard::Instance)
        DailyBoard::Instance->ShowResult(dailyDate, score, record, dailyKind, today);
}

std::string GameController::ProgressionName() const {
    return GameAnalytics::ProgressionName(CurrentMode(), LevelNumber, TargetName);
}

void GameController::TrackOutcome(const char* kind) const {
    if (GameRecorder::Replaying()) return;
    // Compared as text, since == on two char pointers would compare addresses. A loss sends
    // failReason, so it has to be set before the outcome is reported.
    const bool won = std::string_view(kind) == "win";
    GameAnalytics::GameEnded(ProgressionName(), won, won ? "" : failReason, score);
}

void GameController::SetUpTimeChallenge() {
    if (!TargetContainer) return;
    GameObject* targets = TargetContainer.get();
    if (candiesPackController) {
        const auto& sprites = candiesPackController->GetCandiesPacks();
        for (int k = 0; k < targets->childCount(); ++k) {
            // The first target child is the 64, which is entry 5 of the pack: 2, 4, 8, 16, 32, 64.
            const size_t tier = static_cast<size_t>(k + 5);
            Image* image = targets->GetChild(k)->GetComponent<Image>();
            if (image && tier < sprites.size()) image->sprite = sprites[tier];
        }
    }
    int chosen = -1;
    // TargetName outlives the scene. Empty asks for a random target; a kept name brings the same
    // one back.
    if (TargetName.empty()) {
        if (targets->childCount() > 0) {
            chosen = Random::Range(0, targets->childCount());
            GameObject* child = targets->GetChild(chosen);
            child->SetActive(true);
            TargetName = child->name;
        }
    } else {
        for (int k = 0; k < targets->childCount(); ++k) {
            GameObject* child = targets->GetChild(k);
            if (child->name == TargetName) {
                child->SetActive(true);
                chosen = k;
            }
        }
    }
    // The value follows from the child index: chosen = 0 gives 2 << 5 = 64, and chosen = 2 gives 2
    // << 7 = 256.
    if (chosen >= 0)
        AccessibleMirror::Announce(Word("hud.make") + " " + std::to_string(2 << (chosen + 5)));
    // The clock assist doubles the time or takes the clock away (the target stays).
    const std::string clock = GameRecorder::ClockAssist();
    // No countdown is started in this case, so time cannot end the game; reaching the target or
    // overflowing still does.
    if (clock == "off") {
        if (text) text->text = "--:--";
        Trace::Emit("clock", {{"assist", clock}, {"seconds", 0}});
        return;
    }
    // Higher targets get more time: chosen = 2 gives 300 seconds, or 600 with the double assist.
    const int seconds = (100 * chosen + 100) * (clock == "double" ? 2 : 1);
    Trace::Emit("clock", {{"assist", clock}, {"seconds", seconds}});
    StartCoroutine(TimeCounter(seconds));
}

void GameController::MakeObstacleVisible() {
    if (!ObstacleContainer || ObstacleContainer->childCount() == 0) return;
    const int n = ObstacleContainer->childCount();
    // Levels wrap round the obstacles: with n = 5, level 7 shows child 2 and level 5 shows child
    // 0. Adding n keeps the index from going negative for a negative level.
    const int index = ((LevelNumber % n) + n) % n;
    ObstacleContainer->GetChild(index)->SetActive(true);
}

void GameController::AddScore(int points) {
    if (isGameFailed) return;  // a merge that ends after the outcome scores nothing
    bool modeScene = false;
    const GameMode mode = CurrentMode(&modeScene);
    if (!modeScene) return;
    if (mode == GameMode::TimeChallenge) {
        // The points are not added in this mode; the call only serves as the moment to look for
        // the target on the board.
        CheckIfRequiredCandyIsMade();
        return;
    }
    score += points;
    // A recording played back is watched, not won: it saves no best.
    if (score > highScore && !GameRecorder::Replaying()) {
        highScore = score;
        SavedPrefs::SetHighScore(highScore);
        Trace::Emit("highScore", {{"highScore", highScore}});
    }
    Trace::Emit("score", {{"score", score}, {"highScore", highScore}});
    // The day's try keeps its score as it rises, so a try left half way counts as it stood.
    if (dailyKind == "counted") DailyGame::Save(DailyGame::ScoreTry(DailyGame::Load(), score));
    UpdateScoreUI();
    // Comes last, so the score, the best and the saved try are up to date when the win panel is
    // given them.
    if (mode == GameMode::Stages) CheckIfScoreIsReached();
}

// The same conditions under which AddScore adds points; a change to one needs the same change in
// the other.
bool GameController::CountsPoints() const {
    bool modeScene = false;
    const GameMode mode = CurrentMode(&modeScene);
    return modeScene && mode != GameMode::TimeChallenge && !isGameFailed;
}

void GameController::UpdateScoreUI() {
    if (SceneManager::ActiveSceneName() == SceneName::TimeBased) return;
    if (uiController) uiController->UpdateScoreText(score, highScore);
}

void GameController::CheckIfScoreIsReached() {
    if (score >= RequiredScore) GameWinLevels();
}

void GameController::CheckIfRequiredCandyIsMade() {
    if (!AllActiveContainer || isGameFailed) return;
    GameObject* board = AllActiveContainer.get();
    for (int i = 0; i < board->childCount(); ++i) {
        // Several candies can bear the target name and each starts the routine. The first to run
        // sets isGameFailed before its first wait, so the others end at once.
        if (board->GetChild(i)->name == TargetName) StartCoroutine(GameWinTimeBasedAnimation());
    }
}

void GameController::PauseGame() {
    // Losing focus while already paused therefore does not tell the recorder of a second pause.
    if (isPaused) return;
    if (GameRecorder::Replaying()) {
        // Watching a recording: the pause holds the playback, not the game's own clock.
        GameRecorder::Instance->SetHeld(true);
        if (pausePanel) pausePanel->SetActive(true);
        isPaused = true;
        return;
    }
    Time::timeScale = 0;
    if (backgroundMusic) backgroundMusic->Pause();
    if (pausePanel) pausePanel->SetActive(true);
    isPaused = true;
    Trace::Emit("pause", {{"paused", true}});
    UpdateKeepAwake();
    if (GameRecorder::Instance) GameRecorder::Instance->OnPause();
}

// Undoes PauseGame branch by branch, so a step added to one needs its counterpart in the other.
void GameController::ResumeGame() {
    if (!isPaused) return;
    if (GameRecorder::Replaying()) {
        GameRecorder::Instance->SetHeld(false);
        if (pausePanel) pausePanel->SetActive(false);
        isPaused = false;
        return;
    }
    Time::timeScale = 1;
    if (backgroundMusic) backgroundMusic->Play();
    if (pausePanel) pausePanel->SetActive(false);
    isPaused = false;
    Trace::Emit("pause", {{"paused", false}});
    UpdateKeepAwake();
    if (GameRecorder::Instance) GameRecorder::Instance->OnResume();
}

// --- outcomes --------------------------------------------------------------------------

void GameController::FinishOutcome(const char* kind) {
    // Shared ending for every outcome except the timed win, which runs its own sequence. It does
    // not test isGameFailed itself, so a caller that skipped that test would report a second
    // outcome.
    SFXController* sfx = SFXController::Instance.get();
    if (sfx && sfx->musicAudioSource) sfx->musicAudioSource->Stop();
    if (sfx) sfx->PlayGameComplete();
    // Set before the board is frozen and the outcome reported, so a merge that ends later finds
    // the game over in AddScore.
    isGameFailed = true;
    UpdateKeepAwake();
    FreezeBoard();
    if (sfx && sfx->VibrationEnabled()) Haptics::Medium();
    Trace::Emit("outcome", {{"kind", kind},
                            {"mode", ModeName(CurrentMode())},
                            {"score", score},
                            {"assists", !GameRecorder::AssistsInForce().empty()},
                            {"reason", std::string(kind) == "win" ? std::string() : failReason}});
    TrackOutcome(kind);
    if (GameRecorder::Instance) GameRecorder::Instance->OnOutcome(kind, score);
}

void GameController::FreezeBoard() {
    if (!AllActiveContainer) return;
    int frozen = 0;
    for (int i = 0; i < AllActiveContainer->childCount(); ++i) {
        auto* body = AllActiveContainer->GetChild(i)->GetComponent<Rigidbody2D>();
        if (!body) continue;
        // Kinematic bodies touch neither each other nor the jar: no new contact, no merge.
        body->SetBodyType(RigidbodyType2D::Kinematic);
        // A kinematic body still moves at whatever velocity it has, so changing the type alone
        // would let the candies drift on.
        body->SetVelocity({0, 0});
        body->SetAngularVelocity(0);
        ++frozen;
    }
    Trace::Emit("freeze", {{"candies", frozen}});
}

// Does nothing outside the three mode scenes; FailByOverflow covers those by calling
// GameFailFreeMode itself.
void GameController::BoxIsFilled() {
    const std::string& scene = SceneManager::ActiveSceneName();
    if (scene == SceneName::FreeMode)
        GameFailFreeMode();
    else if (scene == SceneName::TimeBased)
        GameFailTimeBased();
    else if (scene == SceneName::Levels)
        GameFailLevels();
}

void GameController::FailByOverflow() {
    // Once the game is over the reason belongs to the outcome already reached, so a late overflow
    // must not replace it.
    if (!isGameFailed) failReason = "overflow";
    bool modeScene = false;
    CurrentMode(&modeScene);
    if (modeScene)
        BoxIsFilled();
    else
        GameFailFreeMode();
}

void GameController::GameFailFreeMode() {
    if (isGameFailed) return;
    if (!dailyDate.empty())
        EndDaily();  // the daily game's own card
    else if (uiController)
        uiController->ShowGameFailPanel(score, highScore);
    FinishOutcome("fail");
}

void GameController::FailOutOfCandies() {
    if (isGameFailed) return;
    // Set ahead of FinishOutcome, whose trace and analytics both read it.
    failReason = "stock";
    if (!dailyDate.empty())
        EndDaily();
    else if (uiController)
        uiController->ShowOutOfCandiesPanel(score, highScore);
    FinishOutcome("fail");
}

// Reached from TimeCounter when the clock runs out, or through BoxIsFilled when the jar overflows;
// failReason tells the two apart.
void GameController::GameFailTimeBased() {
    if (isGameFailed) return;
    if (uiController) uiController->ShowTimeBasedGameFailPanel(score);
    FinishOutcome("fail");
}

void GameController::GameFailLevels() {
    if (isGameFailed) return;
    if (uiController) uiController->ShowLevelsGameFailPanel(score, highScore);
    FinishOutcome("fail");
}

void GameController::GameWinLevels() {
    if (isGameFailed) return;
    if (uiController) uiController->ShowLevelsGameWinPanel(score, highScore);
    FinishOutcome("win");
    // A win opens at most one level. With 3 unlocked, winning level 3 gives 3 < 4 and raises the
    // count to 4; winning level 2 gives 3 < 3 and changes nothing. Playback unlocks nothing.
    const int unlocked = MainMenuController::MaxUnlockLevels();
    if (unlocked < LevelNumber + 1 && !GameRecorder::Replaying())
        MainMenuController::SetMaxUnlockLevels(unlocked + 1);
}

void GameController::GameWinTimeBased() {
    StartCoroutine(GameWinTimeBasedAnimation());
}

// Does the work of FinishOutcome spread over time: the board freezes and the music stops at once,
// while the panel, the closing sound, the vibration and the reports wait until the other candies
// have popped one by one.
Routine GameController::GameWinTimeBasedAnimation() {
    if (isGameFailed) co_return;
    // Set before the first wait, so a clock that runs out or an overflow during the chain finds
    // the game already over.
    isGameFailed = true;
    UpdateKeepAwake();
    FreezeBoard();
    SFXController* sfx = SFXController::Instance.get();
    if (sfx && sfx->musicAudioSource) sfx->musicAudioSource->Stop();
    const int target = ParseCandyValue(TargetName);
    // The board is taken as it stands now: a candy that the winning merge absorbed leaves it
    // at the end of this frame, and counting children across the waits would skip the one
    // that moves into its place.
    std::vector<Ref<GameObject>> others;
    for (int i = 0; AllActiveContainer && i < AllActiveContainer->childCount(); ++i) {
        GameObject* candy = AllActiveContainer->GetChild(i);
        // Candies of the target's kind stay standing; the rest pop in board order.
        if (candy->name != TargetName && !candy->IsPendingDestroy()) others.emplace_back(candy);
    }
    // With less motion the chain is short: no sparks, quick pops, the panel soon after.
    const bool reduced = Motion::Reduced();
    for (const Ref<GameObject>& other : others) {
        GameObject* candy = other.get();
        // The Ref is null when the candy went away during one of the waits.
        if (!candy) continue;
        if (VFXController::Instance && !reduced) {
            if (GameObject* effect = VFXController::Instance->GetMergeEffect(target))
                Instantiate(effect, candy->transform.position(), 0, nullptr, 1);
        }
        if (SFXController::Instance) SFXController::Instance->PlayMergeSound(target);
        Tween::Scale(candy, Vector3(0, 0, 0), reduced ? 0.1f : 0.3f);
        // The wait is shorter than the shrink (0.2 against 0.3 seconds), so the pops overlap. Ten
        // candies take 10 × 0.2 + 1.0 = 3 seconds up to the panel, or 10 × 0.05 + 0.3 = 0.8 with
        // less motion.
        co_await WaitForSeconds(reduced ? 0.05 : 0.2);
    }
    co_await WaitForSeconds(reduced ? 0.3 : 1.0);
    if (uiController) uiController->ShowTimeBasedGameWinPanel();
    // Fetched again because the controller may have gone during the waits, which would leave the
    // earlier raw pointer dangling.
    sfx = SFXController::Instance.get();
    if (sfx) sfx->PlayGameComplete();
    if (sfx && sfx->VibrationEnabled()) Haptics::Medium();
    Trace::Emit("outcome", {{"kind", "win"},
                            {"mode", ModeName(GameMode::TimeChallenge)},
                            {"score", score},
                            {"assists", !GameRecorder::AssistsInForce().empty()}});
    TrackOutcome("win");
    if (GameRecorder::Instance) GameRecorder::Instance->OnOutcome("win", score);
}

// The number is lowered before it is shown: from 100 the first text is 99, and 0 stands for one
// wait before the next pass fails the game. That still makes 100 waits of one second.
Routine GameController::TimeCounter(int seconds) {
    int i = seconds;
    while (true) {
        if (isGameFailed) co_return;  // the game ended another way: the clock stops
        if (i <= 0) {
            SetTime(i);
            failReason = "time";
            GameFailTimeBased();
            co_return;
        }
        --i;
        SetTime(i);
        Trace::Emit("countdown", {{"seconds", i}});
        co_await WaitForSeconds(1.0);
    }
}

std::string GameController::ClockText(int seconds) {
    const int minutes = seconds / 60, rest = seconds % 60;
    std::string m = std::to_string(minutes), s = std::to_string(rest);
    // Below 600 seconds the minutes have one digit: 599 reads 09:59, 600 reads 10:00 and 65 reads
    // 01:05.
    if (seconds < 600) m = "0" + m;
    if (rest <= 9) s = "0" + s;
    return m + ":" + s;
}

void GameController::SetTime(int seconds) {
    if (text) text->text = ClockText(seconds);
}

// --- navigation ------------------------------------------------------------------------

void GameController::OnRestart() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
    // A daily game starts again as the same day's game (practice, once its try is taken).
    if (!dailyDate.empty()) return DailyGame::Play(dailyDate);
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void GameController::OnMainMenu() {
    // With the name emptied, the next time challenge draws a new target.
    TargetName.clear();
    SceneManager::LoadScene(SceneName::MainMenu);
    // PauseGame may have left the scale at 0, and leaving for the menu does not go through
    // ResumeGame.
    Time::timeScale = 1;
}

void GameController::OnGetNewChallenge() {
    // The new target is drawn at random from all of them, so the same one can come up again.
    TargetName.clear();
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void GameController::OnReplayChallenge() {
    // TargetName is kept, so SetUpTimeChallenge finds the same child and gives the same target and
    // base time.
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void GameController::OnPlayNextLevel() {
    LevelNumber += 1;
    // Updated together with LevelNumber before the load, because Start works out the required
    // score itself only for a level below 1.
    RequiredScore = RequiredScoreFor(LevelNumber);
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void GameController::OnRePlayLevel() {
    // LevelNumber and RequiredScore stay as they are, so the same level begins again from a score
    // of 0.
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}
