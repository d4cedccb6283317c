// What the ad network client is configured with: the ad unit identifiers and, for the
// house ad network, how it behaves (fill rate, failures, latency, video length). The
// build's defaults come from settings/ads.conf; the program's --ads option changes them
// for a run.
#pragma once

#include <string>
#include <string_view>

struct AdSettings {
    std::string rewardedVideoUnit;
    std::string rewardedInterstitialUnit;
    // The unit the network publishes for testing rewarded videos.
    std::string testRewardedUnit;
    double fill = 1;           // share of loads that get an ad; the rest answer "no fill"
    double networkErrors = 0;  // share of loads that fail with a network error instead
    double openFailures = 0;   // share of shown ads that fail to open
    double latency = 0.5;      // seconds until initialisation and each load complete
    double videoSeconds = 6;   // how long a video plays before its reward is earned

    // Applies "key = value" pairs over these settings (keys: rewarded_video_unit,
    // rewarded_interstitial_unit, test_rewarded_unit, fill, network_errors, open_failures,
    // latency, video). false with the first bad pair named in error; nothing is changed then.
    bool Apply(std::string_view text, std::string& error);

    // The settings baked into the build.
    static const AdSettings& BuiltIn();
    // This run's settings: the build's, unless the program changed them (--ads).
    static AdSettings& Run();
};
