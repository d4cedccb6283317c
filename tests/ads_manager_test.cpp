// The ad service on the house ad network, answering from its worker thread on the frames'
// clock: the video and the interstitial fallback, rewards carrying the game's own request,
// early closes, reloads, test mode, every log line, the pause while an ad shows, and the
// one service that survives scene changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/base/log.h"
#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/ad_settings.h"
#include "platform/services/house_ad_player.h"
#include "platform/services/house_ads.h"
#include "platform/ui/text.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"

namespace {

// The service logs this key as it stands, so the tests match it literally.
constexpr const char* kNotLoaded = "AdsLogs_RewardBasedVideoNotLoaded";
constexpr const char* kLoadingVideo = "Loading the rewarded ad.";
constexpr const char* kLoadingInterstitial = "Loading the rewarded interstitial ad.";
// These must match the latency and video that Open applies, since every wait below is worked out
// from them.
constexpr double kLatency = 0.5, kVideo = 3;

void BuildRoom(Scene&) {
    BuildRunServices();
    Kit::MakeCanvas("Canvas", 0);
}

// For lines whose tail varies, such as the loaded lines with their ad number; Log::Count is given
// whole lines.
int CountStartingWith(LogLevel level, const std::string& prefix) {
    int n = 0;
    for (const LogLine& line : Log::Captured())
        n += line.level == level && line.text.rfind(prefix, 0) == 0;
    return n;
}

// Each test calls Open for a fresh service and network, then moves the frame clock on with
// StartUp, Settle or WatchToTheEnd. Results gathers what the service raises to the game, while the
// captured log shows what the network reported.
class AdsManagerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        SceneManager::RegisterScene("AdsRoom", BuildRoom);
        // Built just like the first room, run services included, so that changing to it would show
        // up a second ad service.
        SceneManager::RegisterScene("AdsRoomToo", BuildRoom);
    }
    void TearDown() override { AdNetwork::Install(nullptr); }

    // A house network with these settings over sure fills, the room built, and its first
    // frame run. prepare sees the service before it initialises the network.
    void Open(const std::string& settings = "",
              const std::function<void(AdsManager&)>& prepare = {}) {
        Engine::Get().Reset();  // a fresh service each time, for the tables of cases
        Log::ClearCapture();
        results.clear();
        AdSettings s = AdSettings::BuiltIn();
        std::string error;
        // The base goes in first and the test's settings over it: with "fill=0" no ad is filled,
        // but latency stays 0.5 and video 3.
        ASSERT_TRUE(s.Apply("fill=1,network_errors=0,open_failures=0,latency=0.5,video=3", error));
        ASSERT_TRUE(s.Apply(settings, error)) << error;
        HouseAdNetwork::Options options;
        options.settings = s;
        options.clock = AdClock::Frames;
        network = std::make_shared<HouseAdNetwork>(options);
        // Installed before the scene is built, so the service finds this network when it starts.
        AdNetwork::Install(network);
        host.LoadScene("AdsRoom");
        ASSERT_TRUE(AdsManager::Instance);
        // Has to come before the first frame below: there the service starts up and asks for its
        // units, too late for a changed unit or test mode.
        if (prepare) prepare(ads());
        // Subscribed anew in every Open, because Reset brought a new service; results was cleared
        // above, so cases don't add up.
        ads().onRewardedVideoResult.Subscribe(
            [this](RewardType type, float amount) { results.emplace_back(type, amount); });
        host.Frame();
    }
    // Looked up on each call, as a reference kept across Open would point at the service before
    // the reset.
    AdsManager& ads() { return *AdsManager::Instance; }
    // Null when no ad is on screen, which is how the tests tell whether one is showing.
    static HouseAdPlayer* Player() { return FindObjectOfType<HouseAdPlayer>(); }
    // Until the network's answers to what was asked now have been acted on.
    void Settle() { host.Seconds(kLatency + 0.1); }
    // Until the start-up's initialisation and the two loads after it have answered.
    void StartUp() { host.Seconds(2 * kLatency + 0.1); }
    // A tenth of a second past the three-second countdown; the ad stays open until CloseAd.
    void WatchToTheEnd() { host.Seconds(kVideo + 0.1); }
    // The viewer's close, and the frames its answer takes to come back.
    void CloseAd() {
        HouseAdPlayer* player = Player();
        ASSERT_TRUE(player);
        player->Close();
        host.Frame();
        host.Frame();
    }

    HeadlessHost host;
    std::shared_ptr<HouseAdNetwork> network;
    std::vector<std::pair<RewardType, float>> results;
};

// The game asks for gold 2.5 while the network pays candy 5. The game must get its own request
// back, and the network's reward appears in the log alone.
TEST_F(AdsManagerTest, AWatchedVideoRaisesTheRequestNotTheNetworksRewardThenTheNextLoads) {
    Open();
    StartUp();
    ASSERT_TRUE(ads().HasRewardedVideo());
    EXPECT_EQ(Log::Count(LogLevel::Info,
                         "Rewarded ad loaded with response : { network: house, unit: "
                         "house-rewarded-video/sugarfall-showcase, ad: 1, creative: showcase }"),
              1);
    // Start-up loads both kinds, the video and the interstitial that can stand in for it.
    EXPECT_EQ(CountStartingWith(LogLevel::Info, "Rewarded interstitial ad loaded with response : "),
              1);

    ads().ShowRewardedVideo(RewardType::gold, 2.5f);
    ASSERT_TRUE(Player());
    EXPECT_TRUE(ads().ShowingFullScreen());
    // The payment is reported through the worker thread, so it takes frames to arrive.
    host.Frame();
    host.Frame();
    EXPECT_EQ(Log::Count(LogLevel::Info, "rewarded ad paid"), 1);
    // Two frames and 2.5 s into a 3 s video the reward is still due; the 0.6 s after that takes
    // the clock to 3.1 s and past the end.
    host.Seconds(kVideo - 0.5);
    EXPECT_TRUE(results.empty()) << "not before the countdown ends";
    host.Seconds(0.6);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, RewardType::gold);
    EXPECT_FLOAT_EQ(results[0].second, 2.5f);
    EXPECT_EQ(Log::Count(LogLevel::Info, "Rewarded ad rewarded the user. Type: candy, amount: 5."),
              1);
    EXPECT_TRUE(Player()) << "the viewer closes it";

    // Start-up logged a video load too; clearing makes the counts below speak of the close and the
    // reload it sets off.
    Log::ClearCapture();
    CloseAd();
    EXPECT_EQ(Log::Count(LogLevel::Info, "Rewarded Ad full screen content closed."), 1);
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1);
    EXPECT_FALSE(ads().ShowingFullScreen());
}

TEST_F(AdsManagerTest, AfterAVideoTheNextRequestShowsAFreshOneOnceItHasLoaded) {
    // An interstitial in its slot would make HasRewardedVideo true and hide that the next video is
    // still loading, so its unit is one the network does not know.
    Open("", [](AdsManager& ads) { ads.rewardedInterstitial = "no-interstitial-here"; });
    StartUp();
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    WatchToTheEnd();
    CloseAd();
    EXPECT_FALSE(ads().HasRewardedVideo()) << "the next one is still loading";
    Settle();
    ASSERT_TRUE(ads().HasRewardedVideo());
    // The ad number 2 shows that this is a newly loaded ad and not the first one held over.
    EXPECT_EQ(CountStartingWith(LogLevel::Info,
                                "Rewarded ad loaded with response : { network: house, "
                                "unit: house-rewarded-video/sugarfall-showcase, ad: 2"),
              1);
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    EXPECT_TRUE(Player());
    WatchToTheEnd();
    // One result for each video watched to its end.
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(AdsManagerTest, AVideoClosedEarlyEarnsNothingAndTheNextOneLoads) {
    Open();
    StartUp();
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    // 1.5 s of the 3 s countdown, well before the reward.
    host.Seconds(kVideo / 2);
    // Leaves out the start-up's lines, so each count of 1 below belongs to the close or the reload
    // after it.
    Log::ClearCapture();
    CloseAd();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(CountStartingWith(LogLevel::Info, "Rewarded ad rewarded the user."), 0);
    EXPECT_EQ(Log::Count(LogLevel::Info, "Rewarded Ad full screen content closed."), 1);
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1);
    // Gives the reload time to answer, and a late reward time to turn up if there were one.
    Settle();
    EXPECT_EQ(CountStartingWith(LogLevel::Info, "Rewarded ad loaded with response : "), 1);
    EXPECT_TRUE(results.empty());
}

// Three requests with no video to show: the first finds nothing loaded, the second gets the
// interstitial, and the third finds that one spent. Each of them logs the missing video and starts
// a new load.
TEST_F(AdsManagerTest, ARequestBeforeAnyLoadFallsBackAndTheSecondFallbackFindsNoInterstitial) {
    // A video unit that never fills, so that every request falls back.
    Open("", [](AdsManager& ads) { ads.rewardedVideoId = "no-such-unit"; });
    // Right after start: nothing has loaded yet.
    Log::ClearCapture();
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    EXPECT_EQ(Log::Count(LogLevel::Info, kNotLoaded), 1);
    EXPECT_FALSE(Player());
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1) << "a new video load begins";

    // The interstitial loads with the start-up.
    StartUp();
    // From here the counts cover the second request alone.
    Log::ClearCapture();
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    EXPECT_EQ(Log::Count(LogLevel::Info, kNotLoaded), 1);
    ASSERT_TRUE(Player()) << "the interstitial stands in";
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1);
    WatchToTheEnd();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, RewardType::powerup);
    EXPECT_FLOAT_EQ(results[0].second, 1);
    EXPECT_EQ(Log::Count(LogLevel::Info,
                         "Rewarded interstitial ad rewarded the user. Type: candy, amount: 5."),
              1);
    CloseAd();
    EXPECT_FALSE(ads().ShowingFullScreen());

    // Were another interstitial loading after the close, it would be in its slot by the end of
    // this wait and the next request would show it.
    Settle();
    Log::ClearCapture();
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    EXPECT_EQ(Log::Count(LogLevel::Info, kNotLoaded), 1);
    EXPECT_FALSE(Player()) << "the interstitial is used once a run";
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingInterstitial), 0);
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1);
    EXPECT_FALSE(ads().HasRewardedVideo());
    // Still the one result from the interstitial; the third request earned nothing.
    EXPECT_EQ(results.size(), 1u);
}

// Test mode is set before the service starts, so the very first video load already asks for the
// test unit, while the interstitial keeps its real one.
TEST_F(AdsManagerTest, TestModeSwapsOnlyTheRewardedVideosUnit) {
    Open("", [](AdsManager& ads) { ads.testMode = true; });
    StartUp();
    const AdSettings& s = network->settings();
    ASSERT_EQ(network->requestedUnits().size(), 2u);
    // The service asks for the video first and the interstitial second, so the index tells them
    // apart.
    EXPECT_EQ(network->requestedUnits()[0], s.testRewardedUnit);
    EXPECT_EQ(network->requestedUnits()[1], s.rewardedInterstitialUnit);
    // The swap is written into the service's own field, so later loads ask for the test unit as
    // well.
    EXPECT_EQ(ads().rewardedVideoId, s.testRewardedUnit);
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    ASSERT_TRUE(Player());
    // The badge is checked on the ad itself, which shows that the unit the network served was the
    // test one.
    const GameObject* badge = Player()->gameObject()->FindPath("Shade/Badge/Label");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->GetComponent<Text>()->text, "Test ad");
}

TEST_F(AdsManagerTest, LoadFailuresLogTheNetworksErrorAndLeaveTheSlotsEmpty) {
    struct Case {
        const char* settings;
        const char* error;
    };
    // No fill is an answer without an ad, the network error a failure to answer; both must reach
    // the log with their own code and message.
    const Case cases[] = {
        {"fill=0", "Code: 3, Message: No fill."},
        {"network_errors=1",
         "Code: 2, Message: Network error: the house ad server did not answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Open resets the engine and clears the log, so the second case starts with no lines or
        // slots from the first.
        Open(c.settings);
        StartUp();
        EXPECT_EQ(
            Log::Count(LogLevel::Error,
                       std::string("Rewarded ad failed to load an ad with error : ") + c.error),
            1);
        EXPECT_EQ(
            Log::Count(LogLevel::Error,
                       std::string("rewarded interstitial ad failed to load an ad with error : ") +
                           c.error),
            1);
        EXPECT_FALSE(ads().HasRewardedVideo());
        // No retry until the game asks for a video.
        Settle();
        // Nothing was cleared since Open, so this 1 is the start-up's own load; a retry would make
        // it 2.
        EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1);
        Log::ClearCapture();
    }
}

TEST_F(AdsManagerTest, AVideoThatFailsToOpenLogsReloadsAndGivesTheGameItsTimeBack) {
    // Loading still succeeds with this setting; the failure comes when the loaded ad is shown.
    Open("open_failures=1");
    StartUp();
    ASSERT_TRUE(ads().HasRewardedVideo());
    Log::ClearCapture();
    ads().ShowRewardedVideo(RewardType::powerup, 1);
    // The game is paused within the call itself, before the network has said whether the ad
    // opened.
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_FALSE(Player());
    // The failure is known on the game thread only after these frames. It has to undo the pause,
    // or the game would stay frozen with no ad to close.
    host.Frame();
    host.Frame();
    EXPECT_EQ(Log::Count(LogLevel::Error,
                         "Rewarded ad failed to open full screen content with error : Code: 5, "
                         "Message: The ad could not open its full-screen content."),
              1);
    // The failed ad is used up, so a replacement is asked for just as after a close.
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1);
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_TRUE(results.empty());
}

// One held ad of either kind is enough for the game to offer a video, since the interstitial can
// stand in.
TEST_F(AdsManagerTest, HasRewardedVideoWithEitherSlotHeld) {
    struct Case {
        const char* videoUnit;
        const char* interstitialUnit;
        bool has;
    };
    // The cases keep bare pointers into these strings, so the settings are held by a reference
    // that lasts the whole test.
    const AdSettings& s = AdSettings::BuiltIn();
    const Case cases[] = {
        {"none", "none", false},
        {s.rewardedVideoUnit.c_str(), "none", true},
        {"none", s.rewardedInterstitialUnit.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.videoUnit) + " / " + c.interstitialUnit);
        // Capturing c by reference is fine here, as Open calls this before it returns.
        Open("", [&c](AdsManager& ads) {
            ads.rewardedVideoId = c.videoUnit;
            ads.rewardedInterstitial = c.interstitialUnit;
        });
        // Open has run one frame, far less than the half-second latency, so the loads are asked
        // for but not answered.
        EXPECT_FALSE(ads().HasRewardedVideo()) << "nothing is held before the loads answer";
        StartUp();
        EXPECT_EQ(ads().HasRewardedVideo(), c.has);
    }
}

// The second room builds its run services again, yet the first service must stay the only one and
// keep its loaded ads.
TEST_F(AdsManagerTest, OneServiceSurvivesSceneChangesAndInitialisesOnce) {
    Open();
    StartUp();
    const AdsManager* first = AdsManager::Instance.get();
    SceneManager::LoadScene("AdsRoomToo");
    host.Frame();
    host.Frame();
    // Time enough for a second service, had one started, to ask for its ads and be found out by
    // the counts below.
    Settle();
    EXPECT_EQ(AdsManager::Instance.get(), first);
    EXPECT_EQ(FindObjectsOfType<AdsManager>().size(), 1u);
    EXPECT_EQ(Log::Count(LogLevel::Info, kLoadingVideo), 1);
    // The video and the interstitial asked for at start-up, and nothing since.
    EXPECT_EQ(network->requestedUnits().size(), 2u);
    EXPECT_TRUE(ads().HasRewardedVideo());
}

TEST(RewardedVideoResultEventTest, RaisesInSubscriptionOrderAndForgetsWhoUnsubscribed) {
    RewardedVideoResultEvent event;
    event.Raise(RewardType::cash, 1);  // no one listens: nothing happens
    std::string heard;
    // The listeners write different things (a the reward's name, b the amount, c just itself), so
    // one string shows who was called, in what order and with what.
    const auto a = event.Subscribe(
        [&](RewardType t, float) { heard += std::string("a:") + RewardTypeName(t) + " "; });
    const auto b = event.Subscribe([&](RewardType, float amount) {
        heard += "b:" + std::to_string(static_cast<int>(amount)) + " ";
    });
    RewardedVideoResultEvent::Subscription c = 0;
    // Removes another listener in the middle of a raise, which must not upset the raise under way.
    // Listener a has had its turn by then, being subscribed first.
    c = event.Subscribe([&](RewardType, float) {
        heard += "c ";
        event.Unsubscribe(a);  // counts from the next raise
    });
    event.Raise(RewardType::grenade, 3);
    EXPECT_EQ(heard, "a:grenade b:3 c ");
    heard.clear();
    event.Unsubscribe(b);
    // Unsubscribing a second time, or with 0, must do nothing, and above all not remove c, the one
    // listener left.
    event.Unsubscribe(b);
    event.Unsubscribe(0);
    // The raise that shows a and b are gone. Listener c unsubscribes a once more here, again
    // without effect.
    event.Raise(RewardType::powerup, 1);
    EXPECT_EQ(heard, "c ");
    event.Unsubscribe(c);
    EXPECT_EQ(event.Count(), 0);
}

}  // namespace
