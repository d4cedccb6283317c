// Reads analytics.jsonl files and writes a short report: the sessions, the games of each
// mode, the level funnel, the rewarded videos' results, power-ups and errors; and a
// picture of the level funnel.
//   analytics_report [--chart PNG] FILE...   (the chart goes to level_funnel.png when no
//                                             --chart says otherwise)
#include <cstdio>
#include <string>
#include <vector>

#include "tools/analytics_summary.h"

int main(int argc, char** argv) {
    std::string chart = "level_funnel.png";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--chart" && i + 1 < argc) {
            chart = argv[++i];
        } else if (arg == "--help" || arg == "-h" || (!arg.empty() && arg[0] == '-')) {
            std::fprintf(stderr, "usage: analytics_report [--chart PNG] FILE...\n");
            return arg == "--help" || arg == "-h" ? 0 : 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: analytics_report [--chart PNG] FILE...\n");
        return 2;
    }
    AnalyticsSummary summary;
    for (const std::string& file : files) {
        std::string error;
        if (!AddAnalyticsFile(file, summary, error)) {
            std::fprintf(stderr, "analytics_report: cannot read %s: %s\n", file.c_str(),
                         error.c_str());
            return 1;
        }
    }
    std::fputs(AnalyticsReportText(summary).c_str(), stdout);
    if (!DrawLevelFunnel(summary, chart)) return 1;
    std::printf("\nLevel funnel chart: %s\n", chart.c_str());
    return 0;
}
