// A game as it was played, to watch it again or have it checked: everything that decides
// the game (the seed of its stream, the mode and its set-up, every drop, power-up, pick,
// pause and resume at its frame) and what it came to (score, merges, outcome). The text
// form is one JSON object, versioned; the README describes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/game_mode.h"

struct RecordedEvent {
    enum class Kind { Drop, PowerUp, Pick, Pause, Resume };
    Kind kind = Kind::Drop;
    long frame = 0;   // frames since the game's first one (1-based)
    float x = 0;      // drop: the candy's world x at its release
    int powerUp = 0;  // power-up and pick: 1 remove, 2 double, 3 clear
    int candy = -1;   // pick: the candy's place among the board's candies
    // Power-up, pause, resume: came between two frames (a focus lost), not in a frame's
    // input phase.
    bool between = false;
};

struct GameRecording {
    static constexpr int kVersion = 1;
    static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kMaxEvents = 50000;
    static constexpr long kMaxFrames = 60L * 60 * 60 * 4;  // four hours of play

    std::string build;     // the game's version
    std::string platform;  // "desktop" or "web"
    GameMode mode = GameMode::FreeStyle;
    std::uint64_t seed = 0;  // the game stream's
    double clock = 0;        // the game clock at its start (frame 0)
    std::string target;      // time challenge: the target candy ("128")
    int level = 0;           // stages: the level
    int pack = -1;           // the candy pack (1-based; -1 none chosen)
    std::string daily;       // the daily game's date (YYYY-MM-DD), "" for another game
    // The assists on while it was played ("clock-off", "relaxed", ...; none for most games).
    // Such a game is kept off the verified leaderboards.
    std::vector<std::string> assists;
    std::vector<RecordedEvent> events;
    // What it came to.
    long frames = 0;  // the game's length in frames
    int score = 0;
    int merges = 0;
    std::string outcome;  // "win", "fail", or "left" (not played to its end)

    std::string ToText() const;
    // Reads a recording; false with one line in error (what is wrong) for a damaged,
    // truncated, too large or other-version text, and out is left as it was.
    static bool Parse(std::string_view text, GameRecording& out, std::string& error);
};

const char* GameModeName(GameMode mode);
// The scene that plays a mode.
const char* GameModeScene(GameMode mode);
