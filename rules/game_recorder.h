// Records every game as it is played, and plays a recording back in its place. One lives
// in each play scene and is made first there, so its Awake comes before any other: it
// seeds the game stream (from the seeds stream, the daily date or the recording) and starts
// the game clock, so that the same inputs at the same frames make the same game.
//
// Recording: the dropper, the power-ups, the picks and pause report here as they happen;
// the outcome closes the recording and keeps it in the data folder's replays/ (last.json,
// and best-<mode>.json when it beats the best kept). Playing back: the dropper and the
// board take their drops and picks from here in their own Update, and the power-ups and
// pauses are handed to the game where the player's presses ran (after the input phase, or
// between frames); nothing is saved (no best, no unlock, no stock spent, no recording).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene/component.h"
#include "rules/game_recording.h"

class ContainerController;

class GameRecorder : public Component {
  public:
    static inline Ref<GameRecorder> Instance;
    Ref<ContainerController> board;  // the power-ups a recording plays back

    // Plays the recording in the next play scene instead of the player: sets the mode's
    // cross-scene values now and returns the scene to load.
    static std::string PlayNext(const GameRecording& recording);
    // The next game is the daily game of this date (YYYY-MM-DD): its seed is the date's.
    static void PlayDailyNext(const std::string& date);
    // "Watch": plays the kept recording of that name in the data folder's replays/
    // ("last.json", "best-Stages.json"); false, with a log line, when none reads.
    static bool WatchKept(const std::string& fileName);
    static bool HasKept(const std::string& fileName);
    // The kept recording of that name, or nothing when there is none that reads.
    static std::optional<GameRecording> Kept(const std::string& fileName);
    // Where the best game of a mode is kept: "best-FreeStyle.json", ...
    static std::string BestFileName(GameMode mode);
    // "Watch" on a result panel: plays the game that just ended (or, watching one, that
    // recording again) from its start.
    bool WatchAgain();
    // The playback's place: frames played of the recording's frames (0 to 1).
    float Progress() const;
    static std::uint64_t DailySeed(const std::string& date);
    // The assists the game under way is played with ("warning", "longer-grace", "relaxed",
    // "clock-double", "clock-off"): a recording's own while it plays back, so it replays
    // as it was played, else the player's saved ones.
    static std::vector<std::string> AssistsInForce();
    static bool AssistOn(const std::string& name);
    // "normal", "double" or "off".
    static std::string ClockAssist();
    static bool Replaying() { return Instance && Instance->replaying_; }
    // While a recording plays, and until its last frame or outcome.
    static bool PlaybackRunning() { return Instance && Instance->replaying_ && !Instance->done_; }
    // Where recordings are kept: the data folder's replays/ ("" with none on disk).
    static std::string Folder();

    long FrameNumber() const;
    // Playing back: holds the game still (the playback bar's pause, the player's pause
    // while watching) from the next frame on, and lets it go on; the held frames do not
    // count, so the recording goes on where it stood.
    void SetHeld(bool held) { holdAsked_ = held; }
    bool Held() const { return holdAsked_; }
    const GameRecording& Recording() const { return recording_; }
    const GameRecording& Played() const { return played_; }  // playing back: the recording
    // The game is not sent to the leaderboard (a daily game's practice).
    void KeepOffLeaderboard() { offLeaderboard_ = true; }
    const std::string& Daily() const { return recording_.daily; }

    // What the game reports while it is recorded.
    void OnDrop(float x);
    void OnPowerUp(int index);
    void OnPick(int powerUp, int candy);
    void OnPause();
    void OnResume();
    // A merge that made a candy of that value; a candy the power-up doubled to it.
    void OnMerge(int value);
    void OnCandyMade(int value);
    void OnOutcome(const std::string& kind, int score);

    // What a recording played back hands the dropper and the board in their Update: true
    // with the drop or the pick due in this frame.
    bool TakeDrop(float& x);
    bool TakePick(int powerUp, int& candy);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void ApplyDue(bool betweenFrames);
    void Finish(const std::string& outcome);
    void Keep();
    // The player's statistics take the game as it ended (never one played back).
    void CountInStats() const;
    // The recording as last.json, and as the mode's best when it is (in the data folder).
    void KeepInFolder(const std::string& text);
    bool Due(RecordedEvent::Kind kind) const;

    GameRecording recording_;
    GameRecording played_;  // playing back: the recording being played
    bool replaying_ = false;
    bool holdAsked_ = false, held_ = false;
    float scaleBeforeHold_ = 1;
    bool done_ = false;
    bool offLeaderboard_ = false;
    long startFrame_ = 0;
    std::size_t next_ = 0;  // playing back: the next event of played_
    int merges_ = 0;
    int biggest_ = 0;  // the largest candy made in this game
    int score_ = 0;

    static inline std::optional<GameRecording> pending_;
    static inline std::string pendingDaily_;
    // The kept recording the next playback was opened from ("" for another).
    static inline std::string pendingFile_;
};
