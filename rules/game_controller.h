// The rules of the running game: which mode the scene plays and its set-up, the score and
// the saved high score, the win checks, pause, the outcomes (win and fail flows), the
// time challenge's countdown and the navigation the result panels offer.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/routine.h"
#include "platform/sound/audio.h"
#include "platform/ui/text.h"
#include "rules/game_mode.h"

class UIController;
class CandiesPackController;

class GameController : public Component {
  public:
    int score = 0;
    int highScore = 0;
    Ref<UIController> uiController;
    Ref<AudioSource> backgroundMusic;
    Ref<GameObject> pausePanel;
    bool isPaused = false;
    bool isGameFailed = false;  // set by every outcome: the game has ended
    int overflowWarnings = 0;   // candies pulsing above the line (the warning assist)
    Ref<Text> text;             // the countdown clock
    Ref<GameObject> TargetContainer;
    Ref<GameObject> AllActiveContainer;
    Ref<CandiesPackController> candiesPackController;
    Ref<GameObject> ObstacleContainer;
    Ref<Text> LevelText;
    std::vector<Ref<Text>> levelNumberText;  // labels that show the stage's level number
    // Why the next fail ends the game, for the analytics: "overflow", "stock" or "time"
    // ("ended" when nothing said).
    std::string failReason = "ended";
    // The daily game: its UTC date ("" for another game), and how it is played: "counted"
    // (the day's try), "practice" or "watched" (a recording played back).
    std::string dailyDate;
    std::string dailyKind;

    static inline Ref<GameController> Instance;
    // Values that live for the run, across scenes.
    static inline std::string TargetName;
    static inline int LevelNumber = 0;
    static inline int RequiredScore = 0;

    static int RequiredScoreFor(int level) { return level * 80 + 500; }
    // Whether the current game has had its outcome: from then on nothing on the board
    // counts (no score, no best, no stock) and the board stands still.
    static bool IsGameOver() { return Instance && Instance->isGameFailed; }

    // "SelectedCandies", read and written on every access.
    int CandiesPack() const;
    void SetCandiesPack(int pack);

    void AddScore(int points);
    // Whether a merge now adds its points: a free game or a stage that has not ended.
    bool CountsPoints() const;
    void UpdateScoreUI();
    void CheckIfScoreIsReached();
    void CheckIfRequiredCandyIsMade();
    void MakeObstacleVisible();
    void PauseGame();
    void ResumeGame();

    // Outcomes. Once one has run the game has ended and no other runs.
    void BoxIsFilled();
    void GameFailFreeMode();
    // The free style's stock is out: the same end, under its own title.
    void FailOutOfCandies();
    void GameFailTimeBased();
    void GameFailLevels();
    void GameWinLevels();
    void GameWinTimeBased();
    Routine GameWinTimeBasedAnimation();
    Routine TimeCounter(int seconds);
    void SetTime(int seconds);
    static std::string ClockText(int seconds);
    // An overflow ends the game through the current mode's own fail flow.
    void FailByOverflow();

    // Navigation of the result and pause panels.
    void OnRestart();
    void OnMainMenu();
    void OnGetNewChallenge();
    void OnReplayChallenge();
    void OnPlayNextLevel();
    void OnRePlayLevel();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    // Keeps the screen on while the game runs (a mode scene, not paused, not over).
    void UpdateKeepAwake();
    GameMode CurrentMode(bool* isModeScene = nullptr) const;
    void FinishOutcome(const char* kind);
    // The game's progression name in the analytics (ads/game_analytics.h).
    std::string ProgressionName() const;
    void TrackOutcome(const char* kind) const;
    // Stops every candy where it is: the board behind a result panel is a picture of the
    // end of the game, not a game that goes on merging.
    void FreezeBoard();
    void SetUpTimeChallenge();
    void BeginDaily();
    void EndDaily();
    int focusListener_ = 0;
};
