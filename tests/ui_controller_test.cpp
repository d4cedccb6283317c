// Scenario tests of the play scenes' HUD: the result panels' new-record marks, the
// power-up panel, the rate-us address and the player's profile across restarts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/main_menu_controller.h"
#include "frontend/ui_controller.h"
#include "localization/localization_manager.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/application.h"
#include "platform/sound/audio.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace {

// Scene registration runs once for the suite, while the GameController statics are set again
// before each test because they outlive it. RequiredScore is derived from level 1, so the two
// assignments belong together. Each test builds its own HeadlessHost, since some need one per loop
// pass or special options.
class UiControllerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        GameController::TargetName = "128";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
    }
};

// Builds the scene and runs its first frame.
UIController& Play(HeadlessHost& host, const std::string& scene) {
    // Loading alone is not enough here: one frame runs before the controller is read. The
    // reference belongs to the scene just loaded, so a test that plays another scene takes the
    // newly returned one.
    host.LoadScene(scene);
    host.Frame();
    EXPECT_TRUE(GameController::Instance);
    return *GameController::Instance->uiController;
}

// A null reference counts as not shown, so a false result alone does not prove that the object
// exists.
bool Shown(const Ref<GameObject>& o) {
    return o && o->activeSelf();
}

// A data folder of the test's own, removed afterwards.
class DataDir {
  public:
    // The running test's name keeps the folders of different tests apart. current_test_info() is
    // null outside a running test, so a DataDir has to be created inside a test body.
    DataDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = FreshTempFolder(std::string("ui_controller_") + info->name());
    }
    ~DataDir() { std::filesystem::remove_all(path_); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// ---------------------------------------------------------------------------------------

TEST_F(UiControllerTest, ResultPanelsMarkANewRecordAndHideTheScoreLines) {
    // Member pointers let one loop body drive four show methods, each paired with the panel and
    // the record mark it should affect.
    struct Panel {
        const char* scene;
        void (UIController::*show)(int, int);
        Ref<GameObject> UIController::*panel;
        Ref<GameObject> UIController::*mark;
    };
    struct Scores {
        int score;
        int highScore;
        bool record;  // equal counts as a record
    };
    const Panel panels[] = {
        {"FreeMode", &UIController::ShowGameFailPanel, &UIController::gameFailPanel,
         &UIController::highlightHighScore},
        {"FreeMode", &UIController::ShowOutOfCandiesPanel, &UIController::gameFailPanel,
         &UIController::highlightHighScore},
        {"Levels", &UIController::ShowLevelsGameFailPanel, &UIController::levelsGameFailPanel,
         &UIController::levels_Fail_highlightHighScore},
        {"Levels", &UIController::ShowLevelsGameWinPanel, &UIController::levelsGameWinPanel,
         &UIController::levels_Win_highlightHighScore},
    };
    for (const Panel& p : panels) {
        // 120 against 300 is no record, 640 against 640 is one by equality, and 0 against 0 shows
        // that a first score of zero counts too.
        for (const Scores& s :
             {Scores{120, 300, false}, Scores{640, 640, true}, Scores{0, 0, true}}) {
            SCOPED_TRACE(std::string(p.scene) + " " + std::to_string(s.score) + "/" +
                         std::to_string(s.highScore));
            // A new host for each of the twelve passes keeps panels and marks switched on by one
            // pass out of the next.
            HeadlessHost host;
            UIController& ui = Play(host, p.scene);
            ASSERT_GE(ui.scoreText.size(), 2u);  // the top bar's score and the card's
            // Shown beforehand, so that hiding it is seen too.
            (ui.*p.mark)->SetActive(true);
            (ui.*p.show)(s.score, s.highScore);
            EXPECT_TRUE(Shown(ui.*p.panel));
            EXPECT_EQ(Shown(ui.*p.mark), s.record);
            // On a record every score label goes, the top bar's included, while the best-score
            // labels checked below stay in all cases.
            for (const Ref<Text>& label : ui.scoreText)
                EXPECT_EQ(label->gameObject()->activeSelf(), !s.record)
                    << "score label " << label->text;
            for (const Ref<Text>& label : ui.highScoreText)
                EXPECT_TRUE(label->gameObject()->activeSelf());
        }
    }
}

TEST_F(UiControllerTest, ScoreTextWritesEveryScoreAndBestLabel) {
    HeadlessHost host;
    UIController& ui = Play(host, "Levels");
    // Two different numbers, so labels filled from the wrong argument would be noticed.
    ui.UpdateScoreText(36, 410);
    for (const Ref<Text>& label : ui.scoreText) EXPECT_EQ(label->text, "36");
    for (const Ref<Text>& label : ui.highScoreText) EXPECT_EQ(label->text, "410");
}

TEST_F(UiControllerTest, PowerUpPanelDescribesThePowerUpPickedAndClosesWhenUsed) {
    HeadlessHost host;
    UIController& ui = Play(host, "FreeMode");
    ASSERT_GE(ui.powerupNames.size(), 3u);
    // Power-up indices start at 1 while the lists start at 0: index 3 reads powerupNames[2], hence
    // the size check above. One controller serves all three passes, so each must replace the
    // previous texts.
    for (int index : {1, 3, 2}) {
        SCOPED_TRACE(index);
        // Clicks add up over the passes on this host, so the check at the end is relative: showing
        // and using the panel together add two.
        const int clicks = Audio::CountOneShots("click");
        ui.ShowPowerUpPanel(index);
        EXPECT_TRUE(Shown(ui.PowerUpPanel));
        // The names are language keys; the labels show their texts.
        const LocalizationManager& language = *LocalizationManager::instance;
        EXPECT_EQ(ui.powerupName->text,
                  language.GetLocalizedValue(ui.powerupNames[static_cast<size_t>(index - 1)]));
        EXPECT_EQ(ui.powerupDetail->text,
                  language.GetLocalizedValue(ui.powerupDetails[static_cast<size_t>(index - 1)]));
        // If a key were missing from the language table, both sides of the comparisons above could
        // hold the same fallback text and still match.
        EXPECT_NE(ui.powerupName->text, "Text not found");
        EXPECT_EQ(ui.currentPowerUp(), index);
        ui.UsePowerUp();
        EXPECT_FALSE(Shown(ui.PowerUpPanel));
        EXPECT_EQ(Audio::CountOneShots("click"), clicks + 2);
    }
}

TEST_F(UiControllerTest, RatingOpensTheStorePageWithTheEncodedIdentifier) {
    struct Case {
        const char* identifier;
        const char* encoded;
    };
    // The identifier is static and would carry over into later tests, so it is put back after the
    // loop.
    const std::string keptIdentifier = Application::identifier;
    // Letters, digits and "-", ".", "_", "~" stay as they are; any other byte becomes % and two
    // hex digits. A space gives %20 rather than +, the percent sign itself gives %25, and the two
    // UTF-8 bytes C3 B6 give %C3%B6.
    for (const Case& c :
         {Case{"com.sugarfall.game", "com.sugarfall.game"},
          Case{"com.sugar fall", "com.sugar%20fall"}, Case{"a&b=c?d/e#f", "a%26b%3Dc%3Fd%2Fe%23f"},
          Case{"100%", "100%25"}, Case{"d\xC3\xB6ner~_-.", "d%C3%B6ner~_-."}}) {
        SCOPED_TRACE(c.identifier);
        HeadlessHost host;
        Application::identifier = c.identifier;
        UIController& ui = Play(host, "FreeMode");
        ui.ShowRatePanel();
        ASSERT_TRUE(Shown(ui.ratePanel));
        ui.OnUserRated();
        // Stops the test before the index below if nothing was opened. Expecting exactly one on
        // each pass relies on a new host starting with an empty list.
        ASSERT_EQ(Application::OpenedURLs().size(), 1u);
        EXPECT_EQ(Application::OpenedURLs()[0],
                  Application::storeDetailsAddress + "?id=" + c.encoded);
        EXPECT_EQ(host.prefs().GetString(PrefKey::UserRated), "TRUE");
        EXPECT_FALSE(Shown(ui.ratePanel));
        EXPECT_EQ(Audio::CountOneShots("click"), 2);
    }
    Application::identifier = keptIdentifier;
}

TEST_F(UiControllerTest, ProfileShowsTheSavedNameOrZembo) {
    for (const char* saved : {"", "Ana", "\xEC\xA7\x80\xEB\xAF\xBC"}) {
        SCOPED_TRACE(saved);
        HeadlessHost host;
        // With no characters in saved the key is never written, so that pass covers a missing name
        // rather than a stored empty one.
        if (*saved) host.prefs().SetString(PrefKey::PlayerName, saved);
        UIController& ui = Play(host, "FreeMode");
        EXPECT_EQ(ui.playerName->text, *saved ? saved : "Zembo");
    }
}

TEST_F(UiControllerTest, ProfilePhotoIsDrawnOnceAndKeptAcrossRestarts) {
    // Declared before the host so that it is destroyed after it: the folder goes only once the
    // host using it is gone.
    DataDir dir;
    HeadlessHost::Options options;
    options.dataDir = dir.path();
    HeadlessHost host(options);
    UIController& first = Play(host, "FreeMode");
    // The default of -1 is no valid index, so a photo that was never stored fails the next check
    // instead of passing as picture 0.
    const int drawn = host.prefs().GetInt(PrefKey::ProfilePhoto, -1);
    ASSERT_GE(drawn, 0);
    ASSERT_LT(drawn, static_cast<int>(first.profilePhotos.size()));
    EXPECT_EQ(first.profilePhoto->sprite, first.profilePhotos[static_cast<size_t>(drawn)]);
    // A photo picked afresh at each start could match once by luck, so three restarts are
    // compared. They alternate Levels, TimeBased, Levels, which also shows that the choice is
    // shared between scenes.
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        host.RestartPrefs();
        UIController& ui = Play(host, restart % 2 ? "Levels" : "TimeBased");
        EXPECT_EQ(host.prefs().GetInt(PrefKey::ProfilePhoto, -1), drawn);
        EXPECT_EQ(ui.profilePhoto->sprite, ui.profilePhotos[static_cast<size_t>(drawn)]);
    }
}

TEST_F(UiControllerTest, AnOutOfRangeSavedPhotoShowsTheFirstPictureWithOneWarning) {
    // Valid indices are 0 to 5: 6 is the first one past the end, 7 lies further out and -3 is
    // below the start.
    for (int saved : {6, 7, -3}) {
        SCOPED_TRACE(saved);
        // Which warnings were already given is remembered beyond one host, so without this reset
        // the second and third values could stay silent and miss the count of one.
        SavedPrefs::ResetWarnings();
        HeadlessHost host;
        host.prefs().SetInt(PrefKey::ProfilePhoto, saved);
        // Both scenes meet the same bad value, yet the count below must still be one, not one per
        // scene.
        for (const char* scene : {"FreeMode", "Levels"}) {
            UIController& ui = Play(host, scene);
            // Ties the cases to the picture list: with a seventh picture, 6 would become a valid
            // index.
            ASSERT_EQ(ui.profilePhotos.size(), 6u);
            EXPECT_EQ(ui.profilePhoto->sprite, ui.profilePhotos[0]) << scene;
        }
        // The fallback affects only the picture drawn and is not written back to the preferences.
        EXPECT_EQ(host.prefs().GetInt(PrefKey::ProfilePhoto), saved)
            << "a hand-edited value is left as it is";
        int warnings = 0;
        // Only warnings that name the key are counted, so unrelated log lines do not disturb the
        // result.
        for (const LogLine& line : Log::Captured())
            warnings += line.level == LogLevel::Warning &&
                        line.text.find("ProfilePhoto") != std::string::npos;
        EXPECT_EQ(warnings, 1);
    }
}

}  // namespace
