// The recording's text form.
#include "rules/game_recording.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {
using nlohmann::json;

// Turns a recording into one line of JSON and back, and gives each game mode its name and its
// scene. Writing checks nothing; reading checks size, syntax, format and version first, then the
// fields that set the game up, then the events one by one. The result is gathered in a local
// recording and moved to the caller's at the very end, so a failure at any step leaves that one
// untouched and puts one line in error. Writer and reader share their words and the order of an
// event's elements, so a change to one needs the same change in the other.
const char* kFormat = "sugarfall-recording";

// ReadEvent compares with these same words as literals, so a word changed here must change there
// too. A value outside the enum gives "", which ReadEvent refuses as an unknown kind.
const char* KindName(RecordedEvent::Kind k) {
    switch (k) {
        case RecordedEvent::Kind::Drop:
            return "drop";
        case RecordedEvent::Kind::PowerUp:
            return "powerUp";
        case RecordedEvent::Kind::Pick:
            return "pick";
        case RecordedEvent::Kind::Pause:
            return "pause";
        case RecordedEvent::Kind::Resume:
            return "resume";
    }
    return "";
}

// The inverse of GameModeName, found by trying each mode in the list, so a new mode has to be
// added here before its recordings can be read. The match is exact, case included, and out keeps
// its value when nothing matches.
bool ModeFromName(const std::string& name, GameMode& out) {
    for (GameMode m : {GameMode::FreeStyle, GameMode::TimeChallenge, GameMode::Stages}) {
        if (name == GameModeName(m)) {
            out = m;
            return true;
        }
    }
    return false;
}

// Looks at the shape only, not at the calendar: ten characters, dashes at places 4 and 7, digits
// elsewhere. The size is tested first so that the places read after it exist.
bool IsDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The assists' names: at most eight, each a short word of lower-case letters and dashes.
bool ReadAssists(const json& list, std::vector<std::string>& out) {
    if (!list.is_array() || list.size() > 8) return false;
    // Gathered aside, so that a bad name halfway through the list leaves out as it was.
    std::vector<std::string> names;
    for (const json& item : list) {
        if (!item.is_string()) return false;
        const std::string name = item.get<std::string>();
        if (name.empty() || name.size() > 24 ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") != std::string::npos)
            return false;
        names.push_back(name);
    }
    out = std::move(names);
    return true;
}

// One event from its array form; false with the reason.
bool ReadEvent(const json& e, RecordedEvent& out, std::string& why) {
    // The size comes first because elements 0 and 1 are read right after it. A frame written as
    // 12.0 is refused: it has to be a JSON integer.
    if (!e.is_array() || e.size() < 2 || !e[0].is_number_integer() || !e[1].is_string()) {
        why = "is not [frame, kind, ...]";
        return false;
    }
    // Back to the defaults, so that fields the kind does not carry hold known values, such as
    // candy -1 for a drop.
    out = RecordedEvent{};
    out.frame = e[0].get<long>();
    const std::string kind = e[1].get<std::string>();
    // Reads element i as a long and tests its range before narrowing it to int; a missing element,
    // another type or a value out of range leaves the target alone.
    auto intAt = [&](size_t i, int lo, int hi, int& to) {
        if (e.size() <= i || !e[i].is_number_integer()) return false;
        const long v = e[i].get<long>();
        if (v < lo || v > hi) return false;
        to = static_cast<int>(v);
        return true;
    };
    // Presses that came between two frames (a focus lost, a call from outside the frame)
    // say so last: [frame, kind, ..., "between"].
    std::size_t size = e.size();
    // From here size counts the elements without the marker: [300, "pause", "between"] has three,
    // size becomes 2, and the pause's own test below passes. Asking for at least three keeps the
    // kind itself from being taken for the marker.
    if (size >= 3 && e[size - 1] == "between") {
        // Drops and picks are taken by the dropper and the board in their Update, so they have no
        // place between two frames.
        if (kind != "powerUp" && kind != "pause" && kind != "resume") {
            why = "is a " + kind + " between two frames";
            return false;
        }
        out.between = true;
        --size;
    }
    if (kind == "drop") {
        out.kind = RecordedEvent::Kind::Drop;
        // The full element count serves here, since a drop with the marker was refused above. The
        // value is tested as a double before it is narrowed to float.
        if (e.size() != 3 || !e[2].is_number() || !std::isfinite(e[2].get<double>()) ||
            std::fabs(e[2].get<double>()) > 100) {
            why = "is a drop without a sound x";
            return false;
        }
        out.x = e[2].get<float>();
    } else if (kind == "powerUp") {
        out.kind = RecordedEvent::Kind::PowerUp;
        if (size != 3 || !intAt(2, 1, 3, out.powerUp)) {
            why = "is a power-up other than 1, 2 or 3";
            return false;
        }
    } else if (kind == "pick") {
        out.kind = RecordedEvent::Kind::Pick;
        // Only power-ups 1 and 2 act on a chosen candy, so 3 is refused here though a power-up
        // event accepts it.
        if (e.size() != 4 || !intAt(2, 1, 2, out.powerUp) || !intAt(3, 0, 100000, out.candy)) {
            why = "is a pick without its power-up (1 or 2) and candy";
            return false;
        }
    } else if (kind == "pause") {
        out.kind = RecordedEvent::Kind::Pause;
        if (size != 2) {
            why = "is a pause with more than its frame";
            return false;
        }
    } else if (kind == "resume") {
        out.kind = RecordedEvent::Kind::Resume;
        if (size != 2) {
            why = "is a resume with more than its frame";
            return false;
        }
    } else {
        // An unknown kind fails the whole recording instead of being skipped, since a game played
        // without one of its events would be another game.
        why = "is of an unknown kind \"" + kind + "\"";
        return false;
    }
    return true;
}
}  // namespace

// These names are written into recordings and compared exactly on reading, so a renamed mode makes
// the recordings already kept under the old name unreadable.
const char* GameModeName(GameMode mode) {
    switch (mode) {
        case GameMode::FreeStyle:
            return "FreeStyle";
        case GameMode::TimeChallenge:
            return "TimeChallenge";
        case GameMode::Stages:
            return "Stages";
    }
    return "";
}

// A value outside the enum falls back to the free mode's scene, so there is something to load,
// where GameModeName gives "".
const char* GameModeScene(GameMode mode) {
    switch (mode) {
        case GameMode::FreeStyle:
            return SceneName::FreeMode;
        case GameMode::TimeChallenge:
            return SceneName::TimeBased;
        case GameMode::Stages:
            return SceneName::Levels;
    }
    return SceneName::FreeMode;
}

std::string GameRecording::ToText() const {
    json events = json::array();
    for (const RecordedEvent& e : this->events) {
        // Each event becomes a short array: a pick at frame 240 with power-up 1 on candy 5 is
        // written as [240,"pick",1,5].
        json row = json::array({e.frame, KindName(e.kind)});
        switch (e.kind) {
            case RecordedEvent::Kind::Drop:
                row.push_back(e.x);
                break;
            case RecordedEvent::Kind::PowerUp:
                row.push_back(e.powerUp);
                break;
            case RecordedEvent::Kind::Pick:
                row.push_back(e.powerUp);
                row.push_back(e.candy);
                break;
            case RecordedEvent::Kind::Pause:
            case RecordedEvent::Kind::Resume:
                break;
        }
        // Has to come after the kind's own values, because ReadEvent looks for the marker in the
        // last element only.
        if (e.between) row.push_back("between");
        events.push_back(std::move(row));
    }
    // The seed as text: a 64-bit number is more than a JSON reader in a browser keeps.
    json doc = {{"format", kFormat},
                {"version", kVersion},
                {"build", build},
                {"platform", platform},
                {"mode", GameModeName(mode)},
                {"seed", std::to_string(seed)},
                {"clock", clock},
                {"target", target},
                {"level", level},
                {"pack", pack},
                {"daily", daily},
                {"assists", assists},
                {"frames", frames},
                {"score", score},
                {"merges", merges},
                {"outcome", outcome},
                {"events", std::move(events)}};
    return doc.dump() + "\n";
}

bool GameRecording::Parse(std::string_view text, GameRecording& out, std::string& error) {
    // Tested before parsing, so an oversized text costs no parsing work.
    if (text.size() > kMaxBytes) {
        error = "the recording is larger than " + std::to_string(kMaxBytes / 1024) + " KB";
        return false;
    }
    // With exceptions turned off, broken text comes back as a discarded value, which the next test
    // turns into an error line.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "the recording is not complete JSON (damaged or cut short)";
        return false;
    }
    // The object test must come first: value() throws on any other JSON type.
    if (!doc.is_object() || doc.value("format", json()) != kFormat) {
        error = "this is not a Sugarfall recording";
        return false;
    }
    const json version = doc.value("version", json());
    // Only the exact version is accepted. With the key absent, the message says version null.
    if (!version.is_number_integer() || version.get<long>() != kVersion) {
        error = "the recording is of version " + version.dump() + ", this game plays version " +
                std::to_string(kVersion);
        return false;
    }
    GameRecording r;
    // The null default makes a missing key and a value of the wrong type fail in the same way.
    auto str = [&](const char* key, std::string& to) {
        const json v = doc.value(key, json());
        if (!v.is_string()) return false;
        to = v.get<std::string>();
        return true;
    };
    auto integer = [&](const char* key, long lo, long hi, long& to) {
        const json v = doc.value(key, json());
        if (!v.is_number_integer() || v.get<long>() < lo || v.get<long>() > hi) return false;
        to = v.get<long>();
        return true;
    };
    // Returns false so that a check can set the message and leave in one statement: bad("mode is
    // unknown") gives "the recording's mode is unknown".
    auto bad = [&](const std::string& what) {
        error = "the recording's " + what;
        return false;
    };
    std::string modeName, seedText;
    long level = 0, pack = 0, score = 0, merges = 0;
    if (!str("build", r.build) || !str("platform", r.platform))
        return bad("build or platform is missing");
    if (!str("mode", modeName) || !ModeFromName(modeName, r.mode)) return bad("mode is unknown");
    // Twenty digits are the length of the largest 64-bit number. The digits-only test is needed
    // because stoull would also take leading spaces, a sign or trailing text.
    if (!str("seed", seedText) || seedText.empty() || seedText.size() > 20 ||
        seedText.find_first_not_of("0123456789") != std::string::npos)
        return bad("seed is not a number");
    try {
        // Twenty digits can still be too large, such as 99999999999999999999; stoull then throws
        // and the seed is refused.
        r.seed = std::stoull(seedText);
    } catch (...) {
        return bad("seed is not a number");
    }
    const json clock = doc.value("clock", json());
    if (!clock.is_number() || !std::isfinite(clock.get<double>()) || clock.get<double>() < 0 ||
        clock.get<double>() > 1e9)
        return bad("clock is not a time");
    r.clock = clock.get<double>();
    if (!str("target", r.target) || r.target.size() > 8) return bad("target is not a candy");
    if (!integer("level", 0, 100000, level)) return bad("level is out of range");
    if (!integer("pack", -1, 1000, pack)) return bad("pack is out of range");
    if (!str("daily", r.daily) || (!r.daily.empty() && !IsDate(r.daily)))
        return bad("daily date is not YYYY-MM-DD");
    // Recordings made before assists were recorded have none.
    if (const json assists = doc.value("assists", json::array()); !ReadAssists(assists, r.assists))
        return bad("assists are not a short list of names");
    // Read before the events, since each event's frame is compared with this length. The limit
    // works out to 864000 frames.
    if (!integer("frames", 0, kMaxFrames, r.frames)) return bad("length is out of range");
    if (!integer("score", 0, 1L << 30, score) || !integer("merges", 0, 1L << 30, merges))
        return bad("score or merges are out of range");
    if (!str("outcome", r.outcome) ||
        (r.outcome != "win" && r.outcome != "fail" && r.outcome != "left"))
        return bad("outcome is not win, fail or left");
    // The ranges checked above, at most 2^30, fit an int, so these casts lose nothing.
    r.level = static_cast<int>(level);
    r.pack = static_cast<int>(pack);
    r.score = static_cast<int>(score);
    r.merges = static_cast<int>(merges);
    const json events = doc.value("events", json());
    if (!events.is_array()) return bad("events are missing");
    if (events.size() > kMaxEvents) return bad("events are too many");
    // Several events may share a frame, but frames never go back: 10, 10, 12 passes, while 10, 9
    // is refused at the second event. Starting from 0 also refuses a negative frame.
    long last = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        RecordedEvent e;
        std::string why;
        if (!ReadEvent(events[i], e, why)) return bad("event " + std::to_string(i + 1) + " " + why);
        if (e.frame < last || e.frame > r.frames)
            return bad("event " + std::to_string(i + 1) + " is out of frame order");
        last = e.frame;
        r.events.push_back(e);
    }
    out = std::move(r);
    return true;
}
