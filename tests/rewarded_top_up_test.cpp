// The power-up top-up as a player meets it: scripted headless runs of the free mode that
// use power-up 2 up, open the offer and watch the house ad's video to its end or close it
// early; and the pause and lowered music while the video plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program.h"
#include "platform/scene/scene.h"
#include "platform/services/ad_settings.h"
#include "platform/services/house_ad_player.h"
#include "platform/services/house_ads.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "rules/power_up_controller.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Plays the power-up offer through a rewarded video and checks what is granted, saved and traced.
// The fixture runs the whole program on a tap script and then reads its tree dump, trace and saved
// file; the last test drives the same steps in process, where clock and volume can be watched.
// Both ways use this one settings string, so the video has the same length in both. The reward
// belongs to the video's end, and closing only brings the game back.
constexpr const char* kAds = "fill=1,network_errors=0,open_failures=0,latency=0.3,video=2";

class RewardedTopUpRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterPlayScenes();
        // Script, trace and saved data share this folder, and a fresh one keeps an earlier run's
        // counts and trace lines out.
        dir_ = FreshTempFolder("rewarded_top_up");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Uses power-up 2 twice (the second use finds none left and opens the offer), taps the
    // offer's watch button, and taps the video's close button at closeAt.
    std::string Play(double closeAt) {
        // The stream is a temporary, so it is closed at the end of this statement and the script
        // is complete on disk before the program reads it.
        std::ofstream(File("topup.txt"))
            << "0.5 tap Canvas/SafeArea/BottomBar/PowerUp2\n"
               "0.7 tap Canvas/PowerUpPanel/Card/UseButton\n"
               "1.0 tap Canvas/SafeArea/BottomBar/PowerUp2\n"
               "1.2 tap Canvas/PowerUpPanel/Card/UseButton\n"
               "1.5 tap Canvas/RewardedVideoPanel/Card/WatchVideoButton\n"
            << closeAt << " tap HouseAdCanvas/Shade/CloseButton\n";
        std::vector<std::string> args = {
            "sugarfall",  "--headless", "--scene",         "FreeMode", "--data-dir",
            File("data"), "--script",   File("topup.txt"), "--trace",  File("trace.jsonl"),
            "--ads",      kAds,         "--seconds",       "5",        "--dump-tree"};
        // argv points into the strings of args, so args must stay alive and unchanged until
        // RunProgram returns.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // The tree dump goes to standard output and becomes the return value. The exit code is
        // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunProgram(static_cast<int>(argv.size()), argv.data()), 0);
        return testing::internal::GetCapturedStdout();
    }
    int SavedCount() {
        // Opens the file the finished run left behind. The default of -1 tells a count that was
        // never saved from a saved 0.
        PrefStore store(File("data/prefs.json"));
        return store.GetInt(PrefKey::PowerUp2, -1);
    }
    std::vector<nlohmann::json> Trace(const std::string& event) {
        std::vector<nlohmann::json> out;
        std::ifstream in(File("trace.jsonl"));
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            // On an object without the key, j["event"] gives null, which equals no event name, so
            // such a line is passed over.
            if (j["event"] == event) out.push_back(j);
        }
        return out;
    }
    static bool PanelOpen(const std::string& tree) {
        const std::string closed = "RewardedVideoPanel (inactive)\n";
        // Open means that the inactive mark is not found, so a tree without the panel would pass
        // for open; this check catches that.
        EXPECT_NE(tree.find("RewardedVideoPanel"), std::string::npos);
        return tree.find(closed) == std::string::npos;
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(RewardedTopUpRunTest, AVideoWatchedToTheEndGrantsOneAndClosesTheOffer) {
    // The watch button is tapped at 1.5, so a close at 4.0 comes 2.5 seconds later, after the
    // video's end.
    const std::string tree = Play(4.0);
    EXPECT_EQ(SavedCount(), 1);
    EXPECT_FALSE(PanelOpen(tree));
    std::vector<std::string> states;
    for (const auto& e : Trace("ad"))
        if (e["slot"] == "rewardedVideo") states.push_back(e["state"]);
    // The reward comes before the close, and after the close the next video is requested and
    // loaded.
    const std::vector<std::string> expected = {"requested", "loaded",    "shown", "rewarded",
                                               "closed",    "requested", "loaded"};
    EXPECT_EQ(states, expected);
    ASSERT_EQ(Trace("powerUpReward").size(), 1u);
    EXPECT_EQ(Trace("powerUpReward")[0]["index"], 2);
}

TEST_F(RewardedTopUpRunTest, AVideoClosedEarlyGrantsNothingAndTheOfferStays) {
    // One second after the watch button was tapped, with the video still running.
    const std::string tree = Play(2.5);
    EXPECT_EQ(SavedCount(), 0);
    EXPECT_TRUE(PanelOpen(tree));
    EXPECT_TRUE(Trace("powerUpReward").empty());
}

// In process: the game's clock and the music while the video plays.
TEST(RewardedTopUpTest, WhileTheVideoPlaysTheGameIsPausedAndTheMusicLowered) {
    RegisterPlayScenes();
    HeadlessHost host;
    AdSettings settings = AdSettings::BuiltIn();
    std::string error;
    ASSERT_TRUE(settings.Apply(kAds, error));
    HouseAdNetwork::Options options;
    options.settings = settings;
    // The video has to run on while the game's time stands still, so it cannot be timed by the
    // game's clock.
    options.clock = AdClock::Frames;
    // Installed before the scene is loaded, so the scene's ad code meets this network from its
    // first frame.
    AdNetwork::Install(std::make_shared<HouseAdNetwork>(options));
    host.LoadScene("FreeMode");
    host.Seconds(1);
    PowerUpController* stock = FindObjectOfType<PowerUpController>();
    AudioSource* music = SFXController::Instance->musicAudioSource.get();
    ASSERT_TRUE(stock && music);
    const float volume = music->volume();
    // With none left, using the power-up opens the offer instead of spending one.
    SavedPrefs::SetPowerUpCount(2, 0);
    stock->UsePowerUp2();
    stock->ShowRewardedVideoAd();
    ASSERT_TRUE(FindObjectOfType<HouseAdPlayer>());
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_LT(music->volume(), volume * 0.5f);
    const double gameTime = Time::time;
    host.Seconds(2.2);
    EXPECT_EQ(Time::time, gameTime);
    // The count is already 1 here, before Close is called: the grant hangs on the video's end and
    // not on the close.
    EXPECT_EQ(SavedPrefs::PowerUpCount(2), 1);
    FindObjectOfType<HouseAdPlayer>()->Close();
    host.Frames(3);  // the close's answer comes back, then a frame runs on game time
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FLOAT_EQ(music->volume(), volume);
    EXPECT_GT(Time::time, gameTime);
    // The installed network is shared by the whole process, so it is taken out again for the tests
    // that follow.
    AdNetwork::Install(nullptr);
}

}  // namespace
