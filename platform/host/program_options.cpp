// Command-line and script parsing, and script playback.
#include "platform/host/program_options.h"

#include "platform/base/calendar.h"
#include "platform/services/leaderboard.h"

#include <algorithm>
#include <charconv>

#include "platform/base/log.h"
#include "platform/base/settings_text.h"
#include "platform/base/utf8.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/screen.h"
#include "platform/services/ad_settings.h"
#include "platform/services/local_analytics.h"
#include "platform/ui/rect_transform.h"

namespace {
// Turns the command line into a ProgramOptions and a script into timed ScriptCommands, then plays
// those commands into Input. Both parsers stop at the first fault and return false with a message,
// so a caller must drop the half-filled result. ParseScript hands on its commands sorted by time,
// which BeforeFrame relies on as it walks them with next_. Objects, camera and screen height are
// looked up only during playback, because RunProgram parses the script before a scene is loaded. A
// tap or drop spans two BeforeFrame calls: one feeds the press, the next the release.
bool ToLong(std::string_view s, long& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    // The whole text must be used up: "12x" stops at the x and fails, though out already holds 12.
    // A number too large for the type fails through ec.
    return r.ec == std::errc() && r.ptr == end;
}

// An unsigned from_chars takes no minus sign, so "-1" is refused and does not wrap round to a huge
// value.
bool ToU64(std::string_view s, std::uint64_t& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Splits at the first separator: "1080x1920" gives 1080 and 1920, while "1x2x3" fails because
// "2x3" is not a number. When it returns false, a and b may be unset or only partly set.
bool ToPair(std::string_view s, char sep, long& a, long& b) {
    const size_t at = s.find(sep);
    return at != std::string_view::npos && ToLong(s.substr(0, at), a) &&
           ToLong(s.substr(at + 1), b);
}

// Runs of blanks give no empty words, so callers may use front() and back() on any word. Counting
// '\r' as a blank lets files with CRLF line ends parse the same.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::string current;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!current.empty()) words.push_back(std::move(current));
            // A moved-from string has no promised content, so it is cleared before the next word
            // is gathered.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}
}  // namespace

// This text is kept by hand beside ParseProgramOptions, so a new option needs a line here as well
// as a branch there.
const char* ProgramUsage() {
    return "usage: sugarfall [options]\n"
           "  --scene NAME         start in another scene\n"
           "  --data-dir DIR       keep preferences and logs in DIR\n"
           "  --resources DIR      read the game's pictures and texts from DIR\n"
           "  --seed N             seed the random numbers\n"
           "  --headless           no window and no audio; frames of 1/60 s as fast as possible\n"
           "  --frames N           stop after N frames\n"
           "  --seconds S          stop after S seconds\n"
           "  --script FILE        play timed input from FILE\n"
           "  --replay FILE        play a game's recording back (headless: until it ends)\n"
           "  --trace FILE         write the game's events as JSON lines\n"
           "  --screenshot FILE    draw the last frame into a PNG\n"
           "  --size WxH           screen size headless (default 1080x1920), window size "
           "otherwise\n"
           "  --dump-tree          print the scene's object tree at the end\n"
           "  --notch TOP,BOTTOM   keep that many pixels clear at the top and bottom\n"
           "  --verbose            show every log line, not only warnings and errors\n"
           "  --ads SETTINGS       change the ad network's settings: fill=1,latency=0.2,video=3\n"
           "  --analytics SETTINGS change the analytics settings: enabled=false\n"
           "  --leaderboard URL    send finished games to the score server at URL\n"
           "  --today DATE         play as if the UTC date were DATE (YYYY-MM-DD)\n"
           "  --daily DATE         start in the daily game of DATE (YYYY-MM-DD or today)\n";
}

// Starts at 1 to pass over the program's name. Fields are written as the options come, so when an
// option is repeated the later value wins.
bool ParseProgramOptions(int argc, const char* const* argv, ProgramOptions& out,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // Captures i by reference: taking the value moves the loop past it. The next argument is
        // taken whatever it looks like, so "--frames -5" reaches the range check of --frames and
        // gets its message.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = opt + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (opt == "--headless") {
            out.headless = true;
        } else if (opt == "--dump-tree") {
            out.dumpTree = true;
        } else if (opt == "--verbose") {
            out.verbose = true;
        } else if (opt == "--help" || opt == "-h") {
            out.help = true;
        } else if (opt == "--scene") {
            if (!value(out.scene)) return false;
        } else if (opt == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (opt == "--ads") {
            if (!value(out.ads)) return false;
            // The settings are tried on a scratch copy only to report bad text early. What is kept
            // is the text, which InstallServices applies again to the run's real settings.
            AdSettings check = AdSettings::BuiltIn();
            if (!check.Apply(out.ads, error)) {
                error = "--ads: " + error;
                return false;
            }
        } else if (opt == "--analytics") {
            if (!value(out.analytics)) return false;
            AnalyticsSettings check = AnalyticsSettings::BuiltIn();
            if (!check.Apply(out.analytics, error)) {
                error = "--analytics: " + error;
                return false;
            }
        } else if (opt == "--resources") {
            if (!value(out.resources)) return false;
        } else if (opt == "--script") {
            if (!value(out.script)) return false;
        } else if (opt == "--replay") {
            if (!value(out.replay)) return false;
        } else if (opt == "--leaderboard") {
            if (!value(out.leaderboard)) return false;
            if (!Leaderboard::CheckAddress(out.leaderboard, error)) return false;
        } else if (opt == "--today") {
            if (!value(out.today)) return false;
            // The parsed date is dropped; out.today stays text, as Calendar::SetToday takes it.
            if (!Calendar::Parse(out.today)) {
                error = "--today wants a date as YYYY-MM-DD, not '" + out.today + "'";
                return false;
            }
        } else if (opt == "--daily") {
            if (!value(out.daily)) return false;
            // The word "today" stays as it is, because RunProgram resolves it after the calendar
            // is set. So --today and "--daily today" work together in either order.
            if (out.daily != "today" && !Calendar::Parse(out.daily)) {
                error = "--daily wants a date as YYYY-MM-DD or today, not '" + out.daily + "'";
                return false;
            }
        } else if (opt == "--trace") {
            if (!value(out.trace)) return false;
        } else if (opt == "--screenshot") {
            if (!value(out.screenshot)) return false;
        } else if (opt == "--seed") {
            std::uint64_t seed;
            if (!value(v)) return false;
            if (!ToU64(v, seed)) {
                error = "--seed wants a whole number, not '" + v + "'";
                return false;
            }
            // Set only when the option is given, since a missing seed means more than a default
            // number: a headless run then uses 1 and, without --ads, also turns the ad network's
            // failures off. A window run seeds from the clock.
            out.seed = seed;
        } else if (opt == "--frames") {
            if (!value(v)) return false;
            // Negative counts are refused because the run reads a negative frames as "no limit".
            // Zero is allowed, and a headless run then draws no frame at all.
            if (!ToLong(v, out.frames) || out.frames < 0) {
                error = "--frames wants a count of frames, not '" + v + "'";
                return false;
            }
        } else if (opt == "--seconds") {
            if (!value(v)) return false;
            // As with frames, a negative value would mean that no limit was asked for.
            if (!ReadNumber(v, out.seconds) || out.seconds < 0) {
                error = "--seconds wants a number of seconds, not '" + v + "'";
                return false;
            }
        } else if (opt == "--size") {
            long w, h;
            if (!value(v)) return false;
            // w and h have no starting value; the || order makes sure they are compared only after
            // ToPair has filled both. The bounds also keep the casts to int below in range.
            if (!ToPair(v, 'x', w, h) || w < 16 || h < 16 || w > 16384 || h > 16384) {
                error = "--size wants WIDTHxHEIGHT in pixels (16 to 16384), not '" + v + "'";
                return false;
            }
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        } else if (opt == "--notch") {
            long t, b;
            if (!value(v)) return false;
            if (!ToPair(v, ',', t, b) || t < 0 || b < 0 || t > 4096 || b > 4096) {
                error = "--notch wants TOP,BOTTOM in pixels, not '" + v + "'";
                return false;
            }
            out.notchTop = static_cast<int>(t);
            out.notchBottom = static_cast<int>(b);
        } else {
            // A bare word that belongs to no option ends up here too, as the program takes no
            // positional arguments.
            error = "unknown option '" + opt + "'";
            return false;
        }
    }
    return true;
}

namespace {
// The text of a "TIME type TEXT" line: everything after the command and the blanks after it,
// trailing blanks left out; \n, \t, \s (a space), \# and \\ stand for what they name.
bool ReadTypedText(std::string_view line, std::string& out) {
    // ParseScript has already found that the first word is a number and the second is "type", so
    // the first match is the command itself. The raw line is read instead of the split words
    // because Words would lose the runs of blanks inside the text.
    size_t at = line.find("type");
    if (at == std::string_view::npos) return false;
    at += 4;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::string_view rest = line.substr(at);
    // A space wanted at the very end has to be written as \s, which is decoded only after this
    // trimming.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.remove_suffix(1);
    out.clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (rest[i] != '\\' || i + 1 == rest.size()) {
            out += rest[i];
            continue;
        }
        // Stepping over the escaped character here keeps it from being read again: \\n gives a
        // backslash and an n, not a line break.
        switch (rest[++i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 's':
                out += ' ';
                break;
            case '#':
                out += '#';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return false;
        }
    }
    // The check runs on the decoded text. Nothing to type counts as a failure, while a lone \s
    // gives one space and passes.
    return !out.empty() && Utf8::FirstInvalid(out) == std::string::npos;
}
}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptCommand>& out, std::string& error) {
    out.clear();
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    size_t start = 0;
    // The <= lets an empty text, or the empty rest after a final line break, take one pass as a
    // blank line. The end == text.size() tests then leave the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++lineNo;
        // A '#' starts a comment, unless a backslash comes before it (in a typed text).
        for (size_t hash = line.find('#'); hash != std::string_view::npos;
             hash = line.find('#', hash + 1)) {
            // Only the one character before the '#' is looked at. In "1 type a\#b # note" the
            // first '#' stays, with its backslash left for ReadTypedText to decode, and the second
            // cuts the line.
            if (hash == 0 || line[hash - 1] != '\\') {
                line = line.substr(0, hash);
                break;
            }
        }
        const std::vector<std::string> w = Words(line);
        if (w.empty()) {
            if (end == text.size()) break;
            continue;
        }
        // Always returns false, so a caller can set the message and leave in one statement.
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        ScriptCommand c;
        c.line = lineNo;
        if (!ReadNumber(w[0], c.time) || c.time < 0)
            return fail("'" + w[0] + "' is not a time in seconds");
        if (w.size() < 2) return fail("a command is missing after the time");
        const std::string& cmd = w[1];
        // Must follow the size check above: with fewer than two words this unsigned subtraction
        // would wrap.
        const size_t args = w.size() - 2;
        auto wantArgs = [&](size_t n, const char* shape) {
            if (args == n) return true;
            error = "line " + std::to_string(lineNo) + ": " + cmd + " takes " + shape;
            return false;
        };
        if (cmd == "press" || cmd == "move") {
            if (!wantArgs(2, "X Y (screen pixels)")) return false;
            double x, y;
            if (!ReadNumber(w[2], x) || !ReadNumber(w[3], y))
                return fail(cmd + " wants numbers for X and Y");
            c.kind = cmd == "press" ? ScriptCommand::Kind::Press : ScriptCommand::Kind::Move;
            // Kept as written, in pixels from the top left. The flip waits for playback, so that
            // it uses the screen height of that moment.
            c.point = {static_cast<float>(x), static_cast<float>(y)};
        } else if (cmd == "release") {
            if (!wantArgs(0, "nothing more")) return false;
            c.kind = ScriptCommand::Kind::Release;
        } else if (cmd == "drop") {
            if (!wantArgs(1, "a world X")) return false;
            double x;
            if (!ReadNumber(w[2], x))
                return fail("drop wants a number for the world X, not '" + w[2] + "'");
            c.kind = ScriptCommand::Kind::Drop;
            // A drop line names no height; DropPoint finds one when the command runs and the scene
            // exists.
            c.worldX = static_cast<float>(x);
        } else if (cmd == "tap") {
            if (!wantArgs(1, "a path of object names (Canvas/Panel/Button)")) return false;
            // Refuses paths with an empty part, such as "/Canvas", "Canvas/" or "Canvas//Button".
            // Since words are split at blanks, an object with a blank in its name cannot be given
            // here.
            if (w[2].front() == '/' || w[2].back() == '/' || w[2].find("//") != std::string::npos)
                return fail("'" + w[2] + "' is not a path of object names");
            c.kind = ScriptCommand::Kind::Tap;
            c.path = w[2];
        } else if (cmd == "key") {
            if (!wantArgs(1, "a key name (Escape, Return, Space...)")) return false;
            c.key = KeyFromName(w[2]);
            if (c.key == KeyCode::None) return fail("unknown key '" + w[2] + "'");
            c.kind = ScriptCommand::Kind::Key;
        } else if (cmd == "button") {
            if (!wantArgs(1, "a game controller button (a, b, start, dpleft...)")) return false;
            c.button = PadButtonFromName(w[2]);
            if (c.button == PadButton::None)
                return fail("unknown controller button '" + w[2] + "'");
            c.kind = ScriptCommand::Kind::Button;
        } else if (cmd == "type") {
            // The one command without a fixed word count: the words only show that some text is
            // there, and ReadTypedText takes it from the line.
            if (args == 0) return fail("type takes the text to type");
            if (!ReadTypedText(line, c.text))
                return fail("type takes UTF-8 text (escapes: \\n \\t \\s \\# \\\\)");
            c.kind = ScriptCommand::Kind::Type;
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        out.push_back(std::move(c));
        if (end == text.size()) break;
    }
    // Script lines may stand in any order in the file, but playback stops at the first command
    // that is not yet due. The sort must be stable so that a press and a release at the same time
    // keep their file order.
    std::stable_sort(out.begin(), out.end(), [](const ScriptCommand& a, const ScriptCommand& b) {
        return a.time < b.time;
    });
    return true;
}

// Drops start at the height of the object named Emitter. Without one, the height comes from the
// camera: at y 0 with an orthographicSize of 5 it is 0 + 5 - 1 = 4. Without a camera it is 0.
Vector2 ScriptPlayer::DropPoint(float worldX) {
    if (GameObject* emitter = GameObject::Find("Emitter"))
        return {worldX, emitter->transform.position().y};
    const Camera* cam = Camera::main();
    if (!cam) return {worldX, 0};
    return {worldX, cam->transform().position().y + cam->orthographicSize - 1};
}

namespace {
// Script points count y down from the top and Input counts it up from the bottom: on a screen 1920
// high, y 100 becomes 1820.
Vector2 FromTopLeft(Vector2 p) {
    return {p.x, Screen::height - p.y};
}

Vector2 WorldToScreen(Vector2 world) {
    const Camera* cam = Camera::main();
    return cam ? cam->WorldToScreenPoint(Vector3(world)).xy() : world;
}

// "Canvas/Panel/Button" looks for the root "Canvas" and then for "Panel/Button" below it. Without
// a slash, substr takes the whole path and the root itself is the answer. Null when there is no
// active scene or no such root.
GameObject* FindByPath(const std::string& path) {
    if (!Engine::Get().HasActiveScene()) return nullptr;
    const size_t slash = path.find('/');
    GameObject* root = Engine::Get().ActiveScene().FindRoot(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->FindPath(path.substr(slash + 1));
}
}  // namespace

// Call once before each frame with that frame's time; the one-frame hold of taps and drops depends
// on it.
void ScriptPlayer::BeforeFrame(double now) {
    // The release goes first, ahead of commands now due. With two taps at 2 s, the first is
    // pressed on one frame; the next frame releases it and presses the second.
    if (releasePending_) {
        Input::FeedRelease(releaseAt_);
        releasePending_ = false;
    }
    // Small slack so a line at 0.5 s runs on frame 30 at 60 frames per second.
    while (next_ < commands_.size() && commands_[next_].time <= now + 1e-6) {
        // next_ moves on before the command runs, so the early returns below do not play the same
        // command again.
        const ScriptCommand& c = commands_[next_++];
        switch (c.kind) {
            case ScriptCommand::Kind::Press:
                Input::FeedPress(FromTopLeft(c.point));
                break;
            case ScriptCommand::Kind::Move:
                Input::FeedMove(FromTopLeft(c.point));
                break;
            case ScriptCommand::Kind::Release:
                // A release line has no point of its own and lets go wherever the pointer was
                // last.
                Input::FeedRelease(Input::mousePosition());
                break;
            case ScriptCommand::Kind::Key:
                Input::FeedKey(c.key);
                break;
            case ScriptCommand::Kind::Button:
                Input::FeedButton(c.button);
                break;
            case ScriptCommand::Kind::Type:
                // The path typed text takes from the keyboard or an input method.
                Input::FeedText(c.text);
                break;
            case ScriptCommand::Kind::Drop: {
                // The point is stored because the release must use the same pixel even if the
                // camera has moved by then. It is already a screen point for Input, so it is not
                // flipped as press and move points are.
                releaseAt_ = WorldToScreen(DropPoint(c.worldX));
                Input::FeedPress(releaseAt_);
                releasePending_ = true;
                return;  // the release comes before the next frame; later lines wait for it
            }
            case ScriptCommand::Kind::Tap: {
                GameObject* target = FindByPath(c.path);
                const RectTransform* rt = RectOf(target);
                if (!target || !rt) {
                    Log::Warning("Script line " + std::to_string(c.line) + ": no UI control at " +
                                 c.path);
                    // Leaves only the switch: the script goes on with the next due command in the
                    // same frame.
                    break;
                }
                // An inactive target only earns a warning; the press is still fed at its place and
                // reaches whatever takes input there.
                if (!target->activeInHierarchy())
                    Log::Warning("Script line " + std::to_string(c.line) + ": " + c.path +
                                 " is not active");
                releaseAt_ = rt->ScreenCenter();
                Input::FeedPress(releaseAt_);
                releasePending_ = true;
                // Returns for the same reason as a drop: a later command in this frame would come
                // between the press and its release.
                return;
            }
        }
    }
}
