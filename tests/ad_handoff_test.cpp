// What crosses threads in the ad service: the house network answers on its worker thread,
// on the wall clock as in the window, and every answer reaches game state only through the
// hand-off queue drained on the game thread. ./test also runs these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/base/game_thread_queue.h"
#include "platform/base/log.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/ad_settings.h"
#include "platform/services/house_ad_player.h"
#include "platform/services/house_ads.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lays the given settings over the built-in ones and runs the network on the wall clock, so tests
// must let real time pass, as FramesUntil does. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value.
std::shared_ptr<HouseAdNetwork> RealNetwork(const char* settings) {
    AdSettings s = AdSettings::BuiltIn();
    std::string error;
    EXPECT_TRUE(s.Apply(settings, error)) << error;
    HouseAdNetwork::Options options;
    options.settings = s;
    options.clock = AdClock::Real;
    return std::make_shared<HouseAdNetwork>(options);
}

// Frames (with a little wall time each) until done() holds or two seconds have passed.
bool FramesUntil(HeadlessHost& host, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!done()) {
        // Looked at after done(), so a condition that came true during the last frame still
        // counts, however late it is.
        if (Clock::now() > deadline) return false;
        host.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(AdHandOffTest, TheQueueDeliversEveryPostOnTheDrainingThreadInEachPostersOrder) {
    auto queue = std::make_shared<GameThreadQueue>();
    constexpr int kPosters = 4, kEach = 2000;
    // Has no lock of its own: the callbacks are meant to run on the draining thread alone. One
    // that ran elsewhere would raise offThread and show up as a data race under ThreadSanitizer.
    std::vector<std::vector<int>> seen(kPosters);
    const auto game = std::this_thread::get_id();
    std::atomic<int> offThread{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        // p is copied because the loop goes on changing it while the thread runs; the rest is
        // shared by reference and outlives the joins below.
        posters.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i)
                queue->Post([&, p, i] {
                    if (std::this_thread::get_id() != game) offThread++;
                    seen[p].push_back(i);
                });
        });
    }
    // Drain returns how many callbacks it ran, so the loop ends at 4 * 2000 = 8000, draining while
    // the posters are still posting.
    int ran = 0;
    while (ran < kPosters * kEach) ran += queue->Drain();
    for (auto& t : posters) t.join();
    // With all posters joined, anything left would be a callback too many.
    EXPECT_EQ(queue->Drain(), 0);
    EXPECT_EQ(offThread, 0);
    for (const auto& list : seen) {
        ASSERT_EQ(list.size(), static_cast<size_t>(kEach));
        // Posters may interleave with each other, but each one's own numbers must read 0, 1, 2 and
        // so on.
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(list[i], i);
    }
}

TEST(AdHandOffTest, TheNetworkAnswersFromItsWorkerThread) {
    HeadlessHost host;
    // With no latency every answer is due at once, and even then it must not come back on the
    // calling thread.
    auto network = RealNetwork("fill=1,network_errors=0,latency=0");
    const auto game = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::thread::id> answeredOn;
    std::atomic<int> answers{0};
    auto note = [&] {
        std::lock_guard lock(mutex);
        answeredOn.insert(std::this_thread::get_id());
        // Counted after the insert, so once the count is full every thread id is already in the
        // set.
        answers++;
    };
    network->Initialize([&](const AdInitStatus&) { note(); });
    for (int i = 0; i < 50; ++i)
        network->Load(AdFormat::RewardedVideo, network->settings().rewardedVideoUnit, AdRequest{},
                      [&](std::shared_ptr<FullScreenAd> ad, std::optional<AdError>) {
                          EXPECT_TRUE(ad);
                          note();
                      });
    // 51 is the one initialisation plus the 50 loads.
    ASSERT_TRUE(FramesUntil(host, [&] { return answers == 51; }));
    std::lock_guard lock(mutex);
    // One id in the set means a single worker gave every answer, and the next line that it was not
    // the game thread.
    EXPECT_EQ(answeredOn.size(), 1u);
    EXPECT_EQ(answeredOn.count(game), 0u);
}

void BuildRoom(Scene&) {
    BuildRunServices();
    Kit::MakeCanvas("Canvas", 0);
}

TEST(AdHandOffTest, TheServiceActsOnEveryAnswerOnTheGameThread) {
    SceneManager::RegisterScene("HandOffRoom", BuildRoom);
    HeadlessHost host;
    // Sure fills and no failures make every round succeed, and the short latency and video fit
    // well inside FramesUntil's two seconds.
    AdNetwork::Install(
        RealNetwork("fill=1,network_errors=0,open_failures=0,latency=0.01,video=0.5"));
    host.LoadScene("HandOffRoom");
    AdsManager& ads = *AdsManager::Instance;
    ads.rewardedInterstitial = "none";  // every show is a video
    const auto game = std::this_thread::get_id();
    // A plain int on purpose: the callback belongs to the game thread, and a call from the worker
    // would be a race that ThreadSanitizer reports.
    int rewards = 0;
    ads.onRewardedVideoResult.Subscribe([&](RewardType, float) {
        EXPECT_EQ(std::this_thread::get_id(), game);
        rewards++;
    });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // From the second round on this waits for the video that was asked for when the last one
        // closed.
        ASSERT_TRUE(FramesUntil(host, [&] { return ads.HasRewardedVideo(); }));
        ads.ShowRewardedVideo(RewardType::powerup, 1);
        // The reward comes at the end of the half-second countdown, with the ad still on screen;
        // closing it is a separate step with an answer of its own.
        ASSERT_TRUE(FramesUntil(host, [&] { return rewards == round + 1; }));
        HouseAdPlayer* player = FindObjectOfType<HouseAdPlayer>();
        ASSERT_TRUE(player);
        player->Close();
        ASSERT_TRUE(FramesUntil(host, [&] { return !ads.ShowingFullScreen(); }));
    }
    // One payment and one close for each of the three rounds, none lost or doubled on the way
    // across.
    EXPECT_EQ(Log::Count(LogLevel::Info, "rewarded ad paid"), 3);
    EXPECT_EQ(Log::Count(LogLevel::Info, "Rewarded Ad full screen content closed."), 3);
    // The installed network is global, so it is taken out again for the tests that follow.
    AdNetwork::Install(nullptr);
}

}  // namespace
