// The local analytics client's writer thread against the game thread that adds events and
// asks for writes: every event lands once, in order. ./test also runs this under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/services/local_analytics.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

TEST(AnalyticsThreadsTest, EventsAddedWhileTheWriterWritesAllLandOnceInOrder) {
    const fs::path dir = FreshTempFolder("analytics_threads");
    ASSERT_FALSE(dir.empty());
    constexpr int kEvents = 5000;
    {
        AnalyticsSettings settings = AnalyticsSettings::BuiltIn();
        std::string error;
        ASSERT_TRUE(
            settings.Apply("flush_seconds=0.01,max_file_kb=100000,max_pending=100000", error));
        LocalAnalytics client(dir.string(), settings);
        client.Initialize();
        for (int i = 0; i < kEvents; ++i) {
            client.AddDesignEvent("count:" + std::to_string(i));
            if (i % 997 == 0) client.Flush();
        }
    }  // the rest is written as the client goes
    const auto events = LocalAnalytics::ReadEvents((dir / LocalAnalytics::kFileName).string());
    ASSERT_EQ(events.size(), static_cast<size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(events[i]["event_id"].get<std::string>(),
                  std::string("count:").append(std::to_string(i)));
    fs::remove_all(dir);
}
