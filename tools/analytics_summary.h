// What analytics_report makes of analytics.jsonl files: the sessions, the games of each
// mode and how they ended, the stages' level funnel (how many start and win each level),
// the rewarded videos' results, the power-ups used and the errors; as a short text and as
// a picture of the funnel.
#pragma once

#include <map>
#include <string>

struct AnalyticsSummary {
    struct Games {
        int started = 0, won = 0, failed = 0;
        std::map<std::string, int> failReasons;  // "overflow" → 3
    };
    int files = 0;
    long events = 0;
    long skippedLines = 0;                // not a JSON object of an event
    std::map<std::string, int> sessions;  // session → its events
    std::map<std::string, Games> modes;   // "FreeMode", "TimeBased", "Levels"
    std::map<int, Games> levels;          // the stages by level number
    std::map<std::string, int> videos;    // "Offered", "Shown", "Rewarded", ...
    std::map<std::string, int> powerUps;  // "PowerUp2" → 5
    std::map<std::string, int> choices;   // "Pack 2", "Language French"
    int replaysWatched = 0;
    std::map<std::string, int> errors;  // message → how often
};

// Adds the events of one file's text (one JSON object a line) to the summary.
void AddAnalyticsText(const std::string& text, AnalyticsSummary& summary);
// Reads the file (a regular file under a size cap) into the summary; false, with a
// one-line reason, when it cannot be read.
bool AddAnalyticsFile(const std::string& path, AnalyticsSummary& summary, std::string& error);

// The report as a few lines of text.
std::string AnalyticsReportText(const AnalyticsSummary& summary);

// Draws the level funnel (one row a level: started and won) into a PNG; false, with a line
// on standard error, when it cannot be written.
bool DrawLevelFunnel(const AnalyticsSummary& summary, const std::string& pngPath);
