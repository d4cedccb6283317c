// Reading analytics.jsonl files into a summary, and the summary as text and as a picture.
#include "tools/analytics_summary.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/screenshot.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "scenes/scene_kit.h"

using nlohmann::json;

namespace {
// The client rotates its file long before this.
constexpr std::size_t kMaxFileBytes = 256u * 1024 * 1024;
// The funnel picture shows this many levels, the first ones.
constexpr int kMaxChartLevels = 30;

// A missing key and a value that is not a string both read as an empty string, so AddEvent can ask
// for every field without checks of its own and an oddly typed field does not throw.
std::string Text(const json& e, const char* key) {
    const auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "Levels_007" → 7; 0 when the name is not a stage's.
int LevelOf(const std::string& progression) {
    const std::string prefix = "Levels_";
    // rfind with position 0 can match only at the very start, so this is a prefix test that does
    // not search the rest of the name.
    if (progression.rfind(prefix, 0) != 0 || progression.size() == prefix.size()) return 0;
    int level = 0;
    for (size_t i = prefix.size(); i < progression.size(); ++i) {
        const char c = progression[i];
        // The size test comes before the multiplication: the largest level that passes, 100000000,
        // grows to at most 1000000009, which still fits a 32-bit int. One more digit after that
        // makes the name no stage.
        if (c < '0' || c > '9' || level > 100000000) return 0;
        level = level * 10 + (c - '0');
    }
    return level;
}

// "TimeBased_64" → "TimeBased".
std::string ModeOf(const std::string& progression) {
    // A name without an underscore is returned whole: find gives npos, and substr then takes
    // everything, so "FreeMode" stays "FreeMode".
    return progression.substr(0, progression.find('_'));
}

// Starts and endings are counted independently, so a file that begins in the middle of a game can
// give more wins than starts. Another status changes nothing here, though the caller's map lookup
// has by then made an entry of zeros, which the report lists.
void Count(AnalyticsSummary::Games& games, const std::string& status, const std::string& reason) {
    if (status == "Start") {
        ++games.started;
    } else if (status == "Complete") {
        ++games.won;
    } else if (status == "Fail") {
        ++games.failed;
        ++games.failReasons[reason.empty() ? "unknown" : reason];
    }
}

// The total and the session are counted before the category is looked at, so an event of an
// unknown category still adds to both. Events without a session gather under the empty name, which
// counts as one session.
void AddEvent(const json& e, AnalyticsSummary& s) {
    ++s.events;
    ++s.sessions[Text(e, "session")];
    const std::string category = Text(e, "category");
    if (category == "progression") {
        const std::string name = Text(e, "progression01");
        const std::string status = Text(e, "status");
        const std::string reason = Text(e, "progression02");
        if (name.empty()) return;
        Count(s.modes[ModeOf(name)], status, reason);
        // A stage counts twice: "Levels_007" adds to the mode "Levels" and to level 7. The test
        // for a level above 0 keeps the other modes out of the funnel.
        if (const int level = LevelOf(name); level > 0) Count(s.levels[level], status, reason);
    } else if (category == "design") {
        const std::string id = Text(e, "event_id");
        std::vector<std::string> parts;
        std::stringstream in(id);
        // "PowerUp:Used:PowerUp2" becomes three parts. An empty id gives none, and a colon at the
        // end adds no empty part.
        for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
        // From here on parts[1] exists; a branch that reads parts[2] must check for three parts
        // itself.
        if (parts.size() < 2) return;
        if (parts[0] == "RewardedVideo") {
            ++s.videos[parts[1]];
        } else if (parts[0] == "PowerUp" && parts.size() == 3 && parts[1] == "Used") {
            ++s.powerUps[parts[2]];
        } else if ((parts[0] == "Pack" || parts[0] == "Language") && parts.size() == 3) {
            // The middle part is dropped and the first one kept in the key, so packs and languages
            // can share one map without mixing: "Pack 2", "Language French".
            ++s.choices[parts[0] + " " + parts[2]];
        } else if (parts[0] == "Replay" && parts[1] == "Watched") {
            ++s.replaysWatched;
        }
    } else if (category == "error") {
        ++s.errors[Text(e, "message")];
    }
}

// Adding 0.5 before the cut to int rounds to the nearest whole: 2 of 3 is 66.67, then 67.17, so
// "67%". With nothing to divide by it gives a dash, and more wins than starts give over 100%.
std::string Percent(int part, int whole) {
    if (whole <= 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(100.0 * part / whole + 0.5));
    return text;
}

// The entries come out in the map's own order, by name for a std::map, and an empty map reads
// "none".
template <class Map>
std::string Joined(const Map& counts) {
    std::string out;
    for (const auto& [name, n] : counts) {
        if (!out.empty()) out += ", ";
        out += name + " " + std::to_string(n);
    }
    return out.empty() ? "none" : out;
}
}  // namespace

// Counts add up over calls, so one summary can take several files; a session that runs on into a
// second file stays one session, as it is keyed by its name.
void AddAnalyticsText(const std::string& text, AnalyticsSummary& summary) {
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        // With the last argument false, a line that does not parse gives a discarded value instead
        // of an exception, so a line cut short costs only itself.
        json e = json::parse(line, nullptr, false);
        if (e.is_discarded() || !e.is_object() || !e.contains("category")) {
            ++summary.skippedLines;
            continue;
        }
        AddEvent(e, summary);
    }
    ++summary.files;
}

// A failed read returns before the summary is touched. The 256 MiB in the message is written out
// by hand and must change together with kMaxFileBytes.
bool AddAnalyticsFile(const std::string& path, AnalyticsSummary& summary, std::string& error) {
    const FileRead file = ReadRegularFile(path, kMaxFileBytes);
    if (file.status != FileRead::Status::Ok) {
        error =
            file.status == FileRead::Status::TooLarge ? "it is larger than 256 MiB" : file.error;
        return false;
    }
    AddAnalyticsText(file.text, summary);
    return true;
}

std::string AnalyticsReportText(const AnalyticsSummary& s) {
    std::ostringstream out;
    out << "Analytics: " << s.events << " events in " << s.files << " file"
        << (s.files == 1 ? "" : "s") << ", " << s.sessions.size() << " session"
        << (s.sessions.size() == 1 ? "" : "s");
    if (s.skippedLines > 0)
        out << " (" << s.skippedLines << (s.skippedLines == 1 ? " line was" : " lines were")
            << " no event, skipped)";
    out << "\n\nGames per mode (started, won, lost, and why lost):\n";
    if (s.modes.empty()) out << "  none\n";
    for (const auto& [mode, g] : s.modes) {
        out << "  " << mode << ": " << g.started << " started, " << g.won << " won, " << g.failed
            << " lost";
        if (!g.failReasons.empty()) out << " (" << Joined(g.failReasons) << ")";
        out << "\n";
    }
    out << "\nLevel funnel (started, won, share of starts won):\n";
    // The limit holds for the picture only; the loop below still lists every level.
    if (s.levels.size() > kMaxChartLevels)
        out << "  (the chart shows the first " << kMaxChartLevels << " levels)\n";
    if (s.levels.empty()) out << "  no stage was played\n";
    for (const auto& [level, g] : s.levels)
        out << "  level " << level << ": " << g.started << " started, " << g.won << " won ("
            << Percent(g.won, g.started) << ")\n";
    out << "\nRewarded videos: " << Joined(s.videos) << "\n";
    out << "Power-ups used: " << Joined(s.powerUps) << "\n";
    out << "Packs and languages chosen: " << Joined(s.choices) << "\n";
    out << "Replays watched: " << s.replaysWatched << "\n";
    int errors = 0;
    // This adds up how often each message came, so the total is of errors and not of different
    // messages.
    for (const auto& [message, n] : s.errors) errors += n;
    out << "Errors: " << errors << "\n";
    // The most frequent first, five at most.
    std::vector<std::pair<std::string, int>> top(s.errors.begin(), s.errors.end());
    // The map hands the messages over in alphabetical order and a stable sort keeps that order
    // among equal counts, so the same input gives the same five lines.
    std::stable_sort(top.begin(), top.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (size_t i = 0; i < top.size() && i < 5; ++i)
        out << "  " << top[i].second << " x " << top[i].first << "\n";
    return out.str();
}

namespace {
// The picture is a phone screen's 1080 × 1920, the canvas's own size: rows get thinner
// as levels are added.
constexpr int kChartWidth = 1080, kChartHeight = 1920;
// kTop leaves room for the title and the legend, which sit 60 and 130 below the top edge.
constexpr float kTop = 190, kBottom = 60;
// The columns fit the width of 1080: level names from 20 to 210, bars from 220 to at most 820, and
// the numbers from 840 to 1070. Widening one means moving the others.
constexpr float kLabelWidth = 190, kBarLeft = 220, kBarWidth = 600;

// A scene builder receives only the scene, so the summary reaches BuildFunnelScene through this
// pointer. It is borrowed, and set only while DrawLevelFunnel runs.
const AnalyticsSummary* chartSummary = nullptr;

void BuildFunnelScene(Scene&) {
    const AnalyticsSummary& s = *chartSummary;
    GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
    Kit::AddImage(Kit::MakeStretch("Paper", canvas), nullptr, Palette::Cream);
    Kit::MakeLabel("Title", canvas, {0.5f, 1}, {0, -60}, {1000, 70}, "Level funnel", 52);
    GameObject* legend = Kit::MakeRect("Legend", canvas, {0.5f, 1}, {0, -130}, {1000, 44});
    Kit::AddImage(Kit::MakeRect("Started", legend, {0, 0.5f}, {kBarLeft + 20, 0}, {40, 30}),
                  nullptr, Palette::CocoaLight);
    Kit::MakeLabel("StartedText", legend, {0, 0.5f}, {kBarLeft + 150, 0}, {200, 44}, "started", 32);
    Kit::AddImage(Kit::MakeRect("Won", legend, {0, 0.5f}, {kBarLeft + 320, 0}, {40, 30}), nullptr,
                  Palette::Leaf);
    Kit::MakeLabel("WonText", legend, {0, 0.5f}, {kBarLeft + 430, 0}, {200, 44}, "won", 32);
    // At least 1, so that an empty funnel does not divide by zero in the row height.
    const int shown = std::max(1, std::min<int>(kMaxChartLevels, s.levels.size()));
    // 1670 pixels are left for the rows: up to 23 levels get the full 72 each, while 30 levels get
    // about 55.7.
    const float kRowHeight = std::min(72.0f, (kChartHeight - kTop - kBottom) / shown);
    const float barHeight = kRowHeight * 0.7f, textSize = std::min(34.0f, kRowHeight * 0.55f);
    // Starting at 1 keeps the bar widths from dividing by zero when no level has a start or a win.
    // The loop takes in every level, also those past the chart's limit.
    int most = 1;
    for (const auto& [level, g] : s.levels) most = std::max(most, std::max(g.started, g.won));
    int row = 0;
    for (const auto& [level, g] : s.levels) {
        // The map is ordered by level number, so the rows kept are the lowest levels.
        if (row >= kMaxChartLevels) break;
        // Heights count downwards from the canvas's top edge, hence the minus; half a row is added
        // because y is the row's middle.
        const float y = -(kTop + kRowHeight * row + kRowHeight / 2);
        const std::string name = "Level" + std::to_string(level);
        Kit::MakeLabel(name, canvas, {0, 1}, {20 + kLabelWidth / 2, y}, {kLabelWidth, kRowHeight},
                       "Level " + std::to_string(level), textSize);
        const float started = kBarWidth * g.started / most;
        // The won bar is held to the length of the started bar: with 2 started, 3 won and a most
        // of 4, both are 300 wide. Without any starts the wins are drawn as they are. The numbers
        // beside the bars stay uncapped.
        const float won = kBarWidth * std::min(g.won, g.started > 0 ? g.started : g.won) / most;
        if (started > 0)
            Kit::AddImage(Kit::MakeRect(name + "Started", canvas, {0, 1},
                                        {kBarLeft + started / 2, y}, {started, barHeight}),
                          nullptr, Palette::CocoaLight);
        if (won > 0)
            Kit::AddImage(Kit::MakeRect(name + "Won", canvas, {0, 1}, {kBarLeft + won / 2, y},
                                        {won, barHeight}),
                          nullptr, Palette::Leaf);
        const std::string numbers = std::to_string(g.won) + " of " + std::to_string(g.started) +
                                    " (" + Percent(g.won, g.started) + ")";
        Kit::MakeLabel(name + "Numbers", canvas, {0, 1}, {kBarLeft + kBarWidth + 20 + 115, y},
                       {230, kRowHeight}, numbers, textSize * 0.9f);
        ++row;
    }
    if (s.levels.empty())
        Kit::MakeLabel("None", canvas, {0.5f, 1}, {0, -(kTop + 40)}, {1000, 60},
                       "no stage was played", 36);
}
}  // namespace

// The order matters: chartSummary is set before the scene loads, because the builder reads it
// unchecked, and the picture is taken while the host still exists.
bool DrawLevelFunnel(const AnalyticsSummary& summary, const std::string& pngPath) {
    const int height = kChartHeight;
    HeadlessHost::Options options;
    options.width = kChartWidth;
    options.height = height;
    HeadlessHost host(options);
    chartSummary = &summary;
    SceneManager::RegisterScene("AnalyticsFunnel", BuildFunnelScene);
    host.LoadScene("AnalyticsFunnel");
    host.Frames(2);
    const bool drawn = RenderSceneToPng(pngPath, kChartWidth, height);
    // The summary belongs to the caller, so the pointer must not outlast this call.
    chartSummary = nullptr;
    if (!drawn) std::fprintf(stderr, "analytics_report: could not draw %s\n", pngPath.c_str());
    return drawn;
}
