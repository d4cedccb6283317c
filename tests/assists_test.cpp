// The assists on the real play scenes: the time challenge's clock doubled or gone, the
// warning before the jar counts as full (and its longer grace), relaxed free play, the
// "played with assists" line on the results; and reduced motion, saved or asked for by
// the system, which puts panels in place at once and leaves the merge sparks out.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "frontend/settings_panel_controller.h"
#include "frontend/ui_controller.h"
#include "localization/localized_text.h"
#include "merge/emitter_controller.h"
#include "platform/base/motion.h"
#include "platform/base/pref_store.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/scene.h"
#include "platform/services/leaderboard.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "scenes/play_scene.h"
#include "temp_folder.h"

namespace {

class AssistsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        GameController::TargetName = "64";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        SavedPrefs::ResetWarnings();
        Motion::SetSystemPrefersReduced(false);
    }
    void TearDown() override {
        Motion::SetSystemPrefersReduced(false);
        Leaderboard::Install(nullptr);
    }
};

GameController& Play(HeadlessHost& host, const std::string& scene) {
    host.LoadScene(scene);
    host.Frame();
    return *GameController::Instance;
}

bool Shown(const Ref<GameObject>& o) {
    return o && o->activeSelf();
}

// A candy held still above the overflow line, as a jar filled to the brim leaves one.
GameObject* HeldAboveTheLine() {
    GameObject* candy = PlaceCandy(8, {-2.2f, PlayLayout::kOverflowY + 0.8f});
    candy->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    return candy;
}

TEST_F(AssistsTest, TheClockAssistDoublesTheChallengesTimeOrTakesTheClockAway) {
    struct Case {
        const char* mode;
        const char* shown;  // the clock after the first frame
        double failsAfter;  // game seconds; 0: never
    };
    for (const Case& c :
         {Case{"normal", "01:39", 100}, Case{"double", "03:19", 200}, Case{"off", "--:--", 0}}) {
        SCOPED_TRACE(c.mode);
        HeadlessHost host;
        SavedPrefs::SetClockAssist(c.mode);
        GameController& game = Play(host, "TimeBased");
        EXPECT_EQ(game.text->text, c.shown);
        const double limit = c.failsAfter > 0 ? c.failsAfter : 400;
        host.Frames(static_cast<int>(limit * 60) - 2);
        EXPECT_FALSE(game.isGameFailed) << "the clock ran out early";
        host.Frames(4);
        EXPECT_EQ(game.isGameFailed, c.failsAfter > 0);
        EXPECT_EQ(Shown(game.uiController->timeBasedGameFailPanel), c.failsAfter > 0);
    }
}

TEST_F(AssistsTest, TheWarningLetsACandyStayAboveTheLineForItsGraceWhilePulsing) {
    struct Case {
        const char* name;
        bool warning, longer;
        double lastSafe;  // seconds after it was placed that the game still runs
    };
    // The watch starts a second after the release, as it always has.
    for (const Case& c : {Case{"no assist", false, false, 0.9}, Case{"warning", true, false, 1.9},
                          Case{"longer grace", false, true, 3.9}}) {
        SCOPED_TRACE(c.name);
        HeadlessHost host;
        SavedPrefs::SetOverflowWarning(c.warning);
        SavedPrefs::SetLongerGrace(c.longer);
        GameController& game = Play(host, "FreeMode");
        GameObject* candy = HeldAboveTheLine();
        host.Seconds(c.lastSafe);
        ASSERT_FALSE(game.isGameFailed);
        if (c.warning || c.longer) {
            EXPECT_EQ(game.overflowWarnings, 1);
            EXPECT_NE(candy->GetComponent<SpriteRenderer>()->color, Color::White())
                << "the candy does not pulse";
        }
        host.Seconds(0.25);
        EXPECT_TRUE(game.isGameFailed);
        EXPECT_TRUE(Shown(game.uiController->gameFailPanel));
    }
}

TEST_F(AssistsTest, ACandyBackUnderTheLineInTimeEndsTheWarningAndTheGameGoesOn) {
    HeadlessHost host;
    SavedPrefs::SetOverflowWarning(true);
    GameController& game = Play(host, "FreeMode");
    GameObject* candy = HeldAboveTheLine();
    host.Seconds(1.5);
    ASSERT_EQ(game.overflowWarnings, 1);
    candy->GetComponent<Rigidbody2D>()->MovePosition({-2.2f, PlayLayout::kOverflowY - 1.5f});
    host.Seconds(3);
    EXPECT_FALSE(game.isGameFailed);
    EXPECT_EQ(game.overflowWarnings, 0);
    EXPECT_EQ(candy->GetComponent<SpriteRenderer>()->color, Color::White());
    // Above again: a fresh warning with its whole second.
    candy->GetComponent<Rigidbody2D>()->MovePosition({-2.2f, PlayLayout::kOverflowY + 0.8f});
    host.Seconds(0.8);
    EXPECT_FALSE(game.isGameFailed);
    host.Seconds(0.4);
    EXPECT_TRUE(game.isGameFailed);
}

TEST_F(AssistsTest, RelaxedFreePlayNeverDrawsTheStockDown) {
    for (const bool relaxed : {false, true}) {
        SCOPED_TRACE(relaxed ? "relaxed" : "normal");
        HeadlessHost host;
        SavedPrefs::SetRelaxedFreePlay(relaxed);
        Play(host, "FreeMode");
        EmitterController& emitter = *EmitterController::Instance;
        const std::vector<int> start = emitter.AvailablesCount;
        int before = 0, after = 0;
        for (int n : start) before += n;
        for (int i = 0; i < 4; ++i) {
            host.PressWorld({-2.0f + 1.2f * i, 4});
            host.Frame();
            host.Release();
            host.Seconds(1.2);
        }
        for (int n : emitter.AvailablesCount) after += n;
        // Four drops each take the next candy from the stock (merges may give some back).
        if (relaxed)
            EXPECT_EQ(emitter.AvailablesCount, start);
        else
            EXPECT_LT(after, before);
    }
}

TEST_F(AssistsTest, ResultsOfAGameWithAssistsSaySo) {
    for (const bool assisted : {false, true}) {
        SCOPED_TRACE(assisted ? "assisted" : "plain");
        HeadlessHost host;
        SavedPrefs::SetRelaxedFreePlay(assisted);
        // Reduced motion is comfort, not an assist: it never marks a result.
        PlayerPrefs::SetString(PrefKey::ReduceMotion, "true");
        GameController& game = Play(host, "FreeMode");
        ASSERT_TRUE(GameRecorder::Instance);
        // The recording carries them, which keeps the game off the verified boards.
        EXPECT_EQ(GameRecorder::Instance->Recording().assists,
                  assisted ? std::vector<std::string>{"relaxed"} : std::vector<std::string>{});
        game.GameFailFreeMode();
        host.Seconds(1);
        GameObject* mark = game.uiController->gameFailPanel->FindPath("Card/AssistsMark");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->activeInHierarchy(), assisted);
    }
}

// With a leaderboard, a game played with an assist is never sent: its card says it is not
// ranked and the trace says why; a plain game is queued to be sent.
TEST_F(AssistsTest, AGameWithAssistsIsKeptOffTheLeaderboard) {
    const std::filesystem::path folder = FreshTempFolder("sugarfall_assists_board");
    ASSERT_FALSE(folder.empty());
    for (const bool assisted : {true, false}) {
        SCOPED_TRACE(assisted ? "assisted" : "plain");
        HeadlessHost host;
        // Port 9 (discard) takes nothing: a plain game waits in the queue.
        Leaderboard::Install(std::make_shared<Leaderboard>("http://127.0.0.1:9", folder.string()));
        SavedPrefs::SetClockAssist(assisted ? "double" : "normal");
        GameController& game = Play(host, "FreeMode");
        game.GameFailFreeMode();
        host.Seconds(1);
        const std::optional<LeaderboardAnswer> answer = Leaderboard::Current()->Latest();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->state, assisted ? "unranked" : "queued");
        GameObject* rank = game.uiController->gameFailPanel->FindPath("Card/Rank/Caption");
        ASSERT_NE(rank, nullptr);
        if (assisted) {
            EXPECT_EQ(rank->GetComponent<LocalizedText>()->key, "result.rank_refused");
        }
        Leaderboard::Install(nullptr);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST_F(AssistsTest, EveryAssistIsNamedAndReducedMotionIsNone) {
    HeadlessHost host;
    PlayerPrefs::SetString(PrefKey::ReduceMotion, "true");
    EXPECT_TRUE(SavedPrefs::AssistsOn().empty());
    EXPECT_FALSE(SavedPrefs::AnyAssistOn());
    SavedPrefs::SetClockAssist("off");
    SavedPrefs::SetOverflowWarning(true);
    SavedPrefs::SetLongerGrace(true);
    SavedPrefs::SetRelaxedFreePlay(true);
    EXPECT_EQ(SavedPrefs::AssistsOn(),
              (std::vector<std::string>{"clock-off", "warning", "longer-grace", "relaxed"}));
    SavedPrefs::SetClockAssist("double");
    EXPECT_EQ(SavedPrefs::AssistsOn().front(), "clock-double");
    EXPECT_TRUE(SavedPrefs::AnyAssistOn());
}

TEST_F(AssistsTest, ReducedMotionFollowsTheSystemUntilThePlayerChooses) {
    struct Case {
        bool system;
        const char* saved;  // "" for nothing saved
        bool reduced;
    };
    for (const Case& c : {Case{false, "", false}, Case{true, "", true}, Case{true, "false", false},
                          Case{false, "true", true}}) {
        SCOPED_TRACE(std::string("system ") + (c.system ? "reduces" : "moves") + ", saved '" +
                     c.saved + "'");
        HeadlessHost host;
        Motion::SetSystemPrefersReduced(c.system);
        if (*c.saved) PlayerPrefs::SetString(PrefKey::ReduceMotion, c.saved);
        EXPECT_EQ(Motion::Reduced(), c.reduced);
    }
}

TEST_F(AssistsTest, WithReducedMotionPanelsStandInPlaceAndMergesMakeNoSparks) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        HeadlessHost host;
        PlayerPrefs::SetString(PrefKey::ReduceMotion, reduced ? "true" : "false");
        GameController& game = Play(host, "FreeMode");
        // Two 2s merge: the merge effect is a copy of its template on the board's root.
        PlaceCandy(2, {1.5f, PlayLayout::kFloorY + 0.4f});
        PlaceCandy(2, {1.52f, PlayLayout::kFloorY + 1.4f});
        for (int frame = 0; frame < 120 && game.score == 0; ++frame) host.Frame();
        ASSERT_GT(game.score, 0) << "the 2s did not merge";
        int sparks = 0;
        for (const auto& o : SceneManager::GetActiveScene().roots())
            sparks += o->name.rfind("MergeEffect", 0) == 0;
        EXPECT_EQ(sparks > 0, !reduced);

        game.PauseGame();
        host.Frame();
        GameObject* card = game.pausePanel->FindChild("Card");
        const Vector3 at = card->transform.localPosition;
        EXPECT_EQ(at.y == 0, reduced) << "card at " << at.y << " one frame after it opened";
    }
}

}  // namespace
