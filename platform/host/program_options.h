// The program's command line and its input scripts: parsing (pure, so tests check every
// error) and playing a script into Input frame by frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/vector.h"
#include "platform/scene/input.h"

struct ProgramOptions {
    std::string scene;    // empty: "Loading" if registered, else the first registered
    std::string dataDir;  // empty: the platform's preference folder
    // --resources; empty: beside the binary, else the build tree's (see resource_root.h)
    std::string resources;
    std::optional<std::uint64_t> seed;
    bool headless = false;
    long frames = -1;     // stop after this many frames (-1: no limit)
    double seconds = -1;  // stop after this many seconds since start (-1: no limit)
    std::string script, trace, screenshot;
    std::string replay;         // --replay: a game's recording to play back
    std::string leaderboard;    // --leaderboard: the score server finished games go to
    std::string today;          // --today: the run's UTC date (YYYY-MM-DD) for the daily game
    std::string daily;          // --daily: start in that date's daily game ("today" for today's)
    int width = 0, height = 0;  // --size; 0: the default for the host
    bool dumpTree = false;
    int notchTop = 0, notchBottom = 0;
    bool verbose = false;  // every log line on standard error, not only warnings and errors
    // --ads: key=value pairs over the build's ad settings (see ad_settings.h), checked here.
    std::string ads;
    // --analytics: key=value pairs over the build's analytics settings (local_analytics.h).
    std::string analytics;
    bool help = false;
};

// Reads argv; false with a one-line reason in error for an unknown option, a missing or
// bad value.
bool ParseProgramOptions(int argc, const char* const* argv, ProgramOptions& out,
                         std::string& error);
const char* ProgramUsage();

struct ScriptCommand {
    enum class Kind { Press, Move, Release, Drop, Tap, Key, Button, Type };
    double time = 0;  // seconds since start (unscaled)
    Kind kind = Kind::Press;
    Vector2 point;     // press/move: screen pixels, origin top left
    float worldX = 0;  // drop
    std::string path;  // tap: object names from a root, "Canvas/PausePanel/ResumeButton"
    KeyCode key = KeyCode::None;
    PadButton button = PadButton::None;
    std::string text;  // type: UTF-8, as a keyboard or an input method would hand it over
    int line = 0;
};

// Parses a whole script; the commands come back in time order (lines of equal time in
// file order). A UTF-8 byte-order mark at the start is skipped. false with
// "line N: what is wrong" in error at the first bad line.
bool ParseScript(std::string_view text, std::vector<ScriptCommand>& out, std::string& error);

// Feeds a parsed script into Input: call BeforeFrame with the time since start before
// each frame. Drops and taps press now and release before the next frame.
class ScriptPlayer {
  public:
    explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}
    void BeforeFrame(double now);
    bool Finished() const { return next_ >= commands_.size() && !releasePending_; }
    double LastTime() const { return commands_.empty() ? 0 : commands_.back().time; }

    // Where a drop presses, in world units: the "Emitter" object's height if there is one,
    // else one unit below the top of the main camera's view.
    static Vector2 DropPoint(float worldX);

  private:
    std::vector<ScriptCommand> commands_;
    size_t next_ = 0;
    bool releasePending_ = false;
    Vector2 releaseAt_;
};
