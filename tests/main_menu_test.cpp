// The main menu on the real scene: the level grid follows the unlocked levels, a level
// button starts its stage, the pack buttons mark themselves and pick the pack for the run,
// the panels slide in and out over the backdrop (whose button waits for the fade), the
// arrow keys, the shared pair of panel positions, GrayscaleImage, the rules panel and Quit, and
// what the browser's mirror tells a screen reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include <unistd.h>

#include "ads/dialog_box.h"
#include "frontend/grayscale_image.h"
#include "frontend/main_menu_controller.h"
#include "frontend/settings_panel_controller.h"
#include "frontend/ui_controller.h"
#include "localization/localization_manager.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/graphics/picture_pixels.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/application.h"
#include "platform/scene/engine.h"
#include "platform/scene/input.h"
#include "platform/ui/accessible_mirror.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/main_menu_scene.h"
#include "scenes/play_scene.h"
#include "scenes/scene_kit.h"

namespace {

class MainMenuTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        RegisterMainMenuScene();
        RegisterPlayScenes();
    }
    void Open(int unlocked = 0) {
        if (unlocked > 0) PlayerPrefs::SetInt(PrefKey::MaxUnlockLevels, unlocked);
        host.LoadScene("MainMenu");
        host.Frame();
    }
    GameObject* Find(const std::string& path) {
        return Engine::Get().ActiveScene().FindRoot("Canvas")->FindPath(path);
    }
    MainMenuController& Menu() { return *FindObjectOfType<MainMenuController>(); }
    void Tap(GameObject* control) {
        host.Press(RectOf(control)->ScreenCenter());
        host.Frame();
        host.Release();
        host.Frame();
    }
    GameObject* Level(int n) {
        return Find("SafeArea/LevelsPanel/LevelsContainer/Level" + std::to_string(n));
    }
    GameObject* Pack(const char* name) {
        return Find(std::string("SafeArea/CandiesPanel/CandiesContainer/Pack") + name);
    }
    float PanelY(const char* panel) {
        return Find(std::string("SafeArea/") + panel)->transform.localPosition.y;
    }
    HeadlessHost host;
};

TEST_F(MainMenuTest, OnlyTheUnlockedLevelsCanBePlayed) {
    // The second case saves 3, so levels 1 to 3 are open and level 4 is the first locked one. The
    // score belongs to the level that is tapped last: 580 for level 1 and 740 for level 3.
    const struct {
        int saved;  // 0: nothing saved
        int unlocked;
        int required;  // of the last unlocked level
    } cases[] = {{0, 1, 580}, {3, 3, 740}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        HeadlessHost fresh;
        // The round before left its level here, and the check after the locked tap expects 0.
        GameController::LevelNumber = 0;
        Open(c.saved);
        // Keeps the loop from passing on an empty grid, and makes sure the locked level tapped
        // below exists.
        ASSERT_GE(Menu().LevelsContainer->childCount(), 20);
        for (int n = 1; n <= Menu().LevelsContainer->childCount(); ++n) {
            GameObject* b = Level(n);
            const bool locked = n > c.unlocked;
            EXPECT_EQ(b->GetComponentInChildren<Text>()->text, std::to_string(n));
            EXPECT_EQ(b->GetComponent<Button>()->interactable, !locked) << n;
            EXPECT_EQ(b->FindChild("Lock") != nullptr, locked) << n;
            // A locked level's candy is a grey copy made in code.
            const auto& candy = b->FindChild("Candy")->GetComponent<Image>()->sprite;
            EXPECT_EQ(candy->pixels != nullptr, locked) << n;
        }
        Menu().ShowAllLevels();
        // Longer than the slide, so the buttons have come to rest before they are tapped.
        host.Seconds(0.6);
        // The locked level goes first, since a tap on an open one leaves the menu.
        Tap(Level(c.unlocked + 1));
        host.Frame();
        EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
        EXPECT_EQ(GameController::LevelNumber, 0);
        Tap(Level(c.unlocked));
        // The change of scene gets one more frame after the tap before the active scene is
        // checked.
        host.Frame();
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Levels");
        EXPECT_EQ(GameController::LevelNumber, c.unlocked);
        EXPECT_EQ(GameController::RequiredScore, c.required);
    }
}

TEST_F(MainMenuTest, APackButtonTurnsMintAndPicksItsPackForTheRun) {
    Open();
    Menu().ShowAllCandies();
    host.Seconds(0.6);
    Tap(Pack("contrast"));
    EXPECT_EQ(MainMenuController::candiesIndex, 3);
    EXPECT_EQ(Pack("contrast")->GetComponent<Image>()->color, MainMenuController::kPickedTint);
    EXPECT_EQ(Pack("classic")->GetComponent<Image>()->color, Color::White());
    EXPECT_EQ(Pack("planets")->GetComponent<Image>()->color, Color::White());
    Tap(Pack("classic"));
    EXPECT_EQ(MainMenuController::candiesIndex, 1);
    EXPECT_EQ(Pack("classic")->GetComponent<Image>()->color, MainMenuController::kPickedTint);
    EXPECT_EQ(Pack("contrast")->GetComponent<Image>()->color, Color::White());

    // Back in the menu nothing is marked, but the choice stands for the run.
    Open();
    for (const char* pack : {"classic", "planets", "contrast"})
        EXPECT_EQ(Pack(pack)->GetComponent<Image>()->color, Color::White()) << pack;
    EXPECT_EQ(MainMenuController::candiesIndex, 1);
}

TEST_F(MainMenuTest, APickedPackIsSavedAtOnceAndMarkedWhenTheSheetOpens) {
    // No pick in this run: the sheet marks the saved pack.
    SavedPrefs::SetCandiesPack(2);
    Open();
    Menu().ShowAllCandies();
    host.Seconds(0.6);
    EXPECT_EQ(Pack("planets")->GetComponent<Image>()->color, MainMenuController::kPickedTint);
    EXPECT_EQ(Pack("classic")->GetComponent<Image>()->color, Color::White());
    // A pick is saved before any game starts, as a quit right after it would need.
    Tap(Pack("contrast"));
    EXPECT_EQ(SavedPrefs::CandiesPack(), 3);
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKey::SelectedCandies, 0), 3);
    // The next launch: nothing picked in it yet, and the sheet shows the saved choice.
    MainMenuController::candiesIndex = -1;
    Open();
    Menu().ShowAllCandies();
    host.Seconds(0.6);
    for (const char* pack : {"classic", "planets", "contrast"}) {
        EXPECT_EQ(Pack(pack)->GetComponent<Image>()->color, std::string(pack) == "contrast"
                                                                ? MainMenuController::kPickedTint
                                                                : Color::White())
            << pack;
    }
    // The mark is the palette's mint, not a debugging green.
    const Color mint = MainMenuController::kPickedTint;
    EXPECT_GT(mint.r, 0.5f);
    EXPECT_GT(mint.b, 0.5f);
}

TEST_F(MainMenuTest, TappingTheProfileChangesTheNameAndEscapeLeavesItAlone) {
    PlayerPrefs::SetString(PrefKey::PlayerName, "Pip");
    Open();
    Text* shown = Find("SafeArea/Profile/PlayerName")->GetComponent<Text>();
    EXPECT_EQ(shown->text, "Pip");
    GameObject* panel = Find("NamePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());

    // Escape closes the panel without storing what was typed.
    Tap(Find("SafeArea/Profile"));
    ASSERT_TRUE(panel->activeSelf());
    auto* field = Find("NamePanel/Card/NameField")->GetComponent<InputField>();
    EXPECT_EQ(field->text(), "Pip");
    EXPECT_EQ(Find("NamePanel/Card/NameField/Counter")->GetComponent<Text>()->text, "3/16");
    field->SetText("Nope");
    host.Key(KeyCode::Escape);
    host.Frame();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName, ""), "Pip");

    // A blank name is refused on screen; a new one is stored and shown, and the menu stays.
    Tap(Find("SafeArea/Profile"));
    ASSERT_TRUE(panel->activeSelf());
    EXPECT_EQ(field->text(), "Pip");
    field->SetText("   ");
    Tap(Find("NamePanel/Card/SubmitButton"));
    EXPECT_TRUE(Find("NamePanel/Card/EmptyName")->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName, ""), "Pip");
    field->SetText(" Kiki ");
    Tap(Find("NamePanel/Card/SubmitButton"));
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName, ""), "Kiki");
    EXPECT_TRUE(Find("NamePanel/Confirmation")->activeSelf());
    host.Seconds(2.2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(shown->text, "Kiki");
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
}

TEST_F(MainMenuTest, TheTitleCandyDimsWithTheBackdropWhileASheetIsOut) {
    Open();
    MainMenuController& m = Menu();
    ASSERT_TRUE(m.titleCandy);
    EXPECT_EQ(m.titleCandy->color, Color::White());
    for (const bool levels : {true, false}) {
        SCOPED_TRACE(levels ? "levels" : "packs");
        levels ? m.ShowAllLevels() : m.ShowAllCandies();
        host.Seconds(0.6);
        const float a = m.BG->color.a;
        EXPECT_LT(a, 0.6f);
        EXPECT_EQ(m.titleCandy->color, Color(a, a, a, 1));
        m.HideOpenPanel();
        host.Seconds(0.6);
        EXPECT_EQ(m.titleCandy->color, Color::White());
    }
}

TEST_F(MainMenuTest, FreePlayAndTheTimeChallengeLeaveTheLevelAndPackAlone) {
    for (const char* mode : {"FreeModeButton", "TimeBasedButton"}) {
        SCOPED_TRACE(mode);
        Open();
        // Set after Open, so that from here on only the mode button could change them. The values
        // differ from those SetUp leaves, so a reset would show as well.
        GameController::LevelNumber = 7;
        GameController::RequiredScore = 1060;
        MainMenuController::candiesIndex = 2;
        Tap(Find(std::string("SafeArea/Modes/") + mode));
        host.Frame();
        EXPECT_NE(SceneManager::ActiveSceneName(), "MainMenu");
        EXPECT_EQ(GameController::LevelNumber, 7);
        EXPECT_EQ(GameController::RequiredScore, 1060);
        EXPECT_EQ(MainMenuController::candiesIndex, 2);
    }
}

TEST_F(MainMenuTest, TheBackdropsButtonWaitsForTheFadeThenSlidesThePanelOut) {
    Open();
    MainMenuController& m = Menu();
    Image* bg = m.BG.get();
    Button* bgButton = bg->GetComponent<Button>();
    // At rest the panel is parked at its lower place and the backdrop takes no presses.
    EXPECT_FLOAT_EQ(PanelY("LevelsPanel"), m.LowerPos.y);
    EXPECT_FALSE(bgButton->interactable);

    Tap(Find("SafeArea/Modes/LevelsButton"));
    host.Seconds(0.25);
    EXPECT_FALSE(bgButton->interactable);  // still fading in
    Tap(m.BG->gameObject());
    // With the 0.25 seconds before it this makes 0.6, enough for both slide and fade to finish.
    // Had the early press counted, the panel would be on its way down by now.
    host.Seconds(0.35);
    EXPECT_FLOAT_EQ(PanelY("LevelsPanel"), m.UpperPos.y);  // the early press did nothing
    // The backdrop rests at half alpha while a panel is in, and goes back to full alpha once the
    // panel is out.
    EXPECT_FLOAT_EQ(bg->color.a, 0.5f);
    EXPECT_TRUE(bgButton->interactable);

    // A press on the backdrop beside the panel: out it goes, and the button at once.
    host.Press({RectOf(bg->gameObject())->ScreenRect().width / 2, 5});
    host.Frame();
    host.Release();
    host.Frame();
    // Switched off on the press and not at the end of the slide, so a second press during the
    // slide finds no active button.
    EXPECT_FALSE(bgButton->interactable);
    host.Seconds(0.55);
    EXPECT_FLOAT_EQ(PanelY("LevelsPanel"), m.LowerPos.y);
    EXPECT_FLOAT_EQ(bg->color.a, 1.0f);
}

TEST_F(MainMenuTest, UpPastTheTopControlSlidesTheLevelPanelInEscapeOutAndTheTraceSaysSo) {
    const std::string tracePath = (std::filesystem::path(::testing::TempDir()) /
                                   ("main_menu_trace_" + std::to_string(getpid()) + ".jsonl"))
                                      .string();
    ASSERT_TRUE(Trace::Open(tracePath));
    Open();
    MainMenuController& m = Menu();
    // The first arrow shows the focus ring on the highest control; from there nothing
    // lies above, so the next Up is the menu's own.
    host.Key(KeyCode::UpArrow);
    host.Frame();
    EXPECT_FLOAT_EQ(PanelY("LevelsPanel"), m.LowerPos.y);
    host.Key(KeyCode::UpArrow);
    host.Frame();
    host.Seconds(0.25);
    const float midway = PanelY("LevelsPanel");
    EXPECT_GT(midway, m.LowerPos.y);
    EXPECT_LT(midway, m.UpperPos.y);
    host.Seconds(0.3);
    EXPECT_FLOAT_EQ(PanelY("LevelsPanel"), m.UpperPos.y);
    host.Key(KeyCode::Escape);  // the sheet's close button
    host.Frame();
    host.Seconds(0.55);
    EXPECT_FLOAT_EQ(PanelY("LevelsPanel"), m.LowerPos.y);
    EXPECT_FLOAT_EQ(PanelY("CandiesPanel"), m.LowerPos.y);  // the other one never moved
    Trace::Close();

    std::ifstream in(tracePath);
    std::vector<std::string> slides;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j["event"] == "menu")
            slides.push_back(j["panel"].get<std::string>() +
                             (j["shown"].get<bool>() ? " in" : " out"));
    }
    EXPECT_EQ(slides, (std::vector<std::string>{"levels in", "levels out"}));
    std::filesystem::remove(tracePath);
}

TEST_F(MainMenuTest, TheCornerShowsThePlayersNameAndAPictureThatStays) {
    PlayerPrefs::SetString(PrefKey::PlayerName, "MightyHawk77");
    Open();
    EXPECT_EQ(Find("SafeArea/Profile/PlayerName")->GetComponent<Text>()->text, "MightyHawk77");
    // A default of -1 would show that no picture was drawn and saved. Valid numbers are 0 to 5.
    const int drawn = PlayerPrefs::GetInt(PrefKey::ProfilePhoto, -1);
    EXPECT_TRUE(drawn >= 0 && drawn < 6) << drawn;
    const auto picture = Find("SafeArea/Profile/ProfilePhoto")->GetComponent<Image>()->sprite;
    ASSERT_NE(picture, nullptr);
    // Loading the menu again must reuse the saved number; a new draw could change the player's
    // picture on each visit.
    Open();
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKey::ProfilePhoto, -1), drawn);
    EXPECT_EQ(Find("SafeArea/Profile/ProfilePhoto")->GetComponent<Image>()->sprite, picture);
}

TEST_F(MainMenuTest, TheCornersButtonsOpenTheSettingsAndTheRateUsDialog) {
    Open();
    const auto* settings = FindObjectOfType<SettingsPanelController>();
    ASSERT_TRUE(settings && settings->settingsPanel);
    EXPECT_FALSE(settings->settingsPanel->activeSelf());
    Tap(Find("SafeArea/SettingsButton"));
    EXPECT_TRUE(settings->settingsPanel->activeSelf());
    Tap(Find("SettingsPanel/Card/CloseButton"));
    EXPECT_FALSE(settings->settingsPanel->activeSelf());

    Tap(Find("SafeArea/RateButton"));
    GameObject* dialog = Find(DialogBox::kRateUs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetComponent<DialogBox>(), nullptr);
    // No leaderboard address: no leaderboard button and no sheet.
    EXPECT_EQ(Find("SafeArea/LeaderboardButton"), nullptr);
    EXPECT_EQ(Find("SafeArea/LeaderboardPanel"), nullptr);
}

// The shared pair on a small scene whose panels stand at different places: start-up
// measures the level panel first and the pack panel last, so both slide to the pack
// panel's place.
constexpr const char* kTwoPanels = "MainMenuTest/TwoPanels";

Vector2 Anchored(const RectTransform& r) {
    r.ComputePlacement();  // takes in the local position the slide moved
    return r.anchoredPosition;
}

void BuildTwoPanels(Scene&) {
    GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
    auto* m = GameObject::Create("Menu")->AddComponent<MainMenuController>();
    GameObject* bg = Kit::MakeStretch("BG", canvas);
    m->BG = Kit::AddImage(bg, nullptr);
    // Starts switched off, as the backdrop's button does in the real menu.
    bg->AddComponent<Button>()->interactable = false;
    GameObject* levels = Kit::MakeRect("LevelsPanel", canvas, {0.5f, 0.5f}, {0, -300}, {400, 400});
    GameObject* packs = Kit::MakeRect("CandiesPanel", canvas, {0.5f, 0.5f}, {120, 200}, {400, 400});
    // Both panels start hidden, so the test can see that start-up itself turns the level panel on.
    levels->SetActive(false);
    packs->SetActive(false);
    m->LevelsPanel = levels->GetComponent<RectTransform>();
    m->CandiesPanel = packs->GetComponent<RectTransform>();
}

TEST(MainMenuPanelsTest, BothPanelsShowAtThePackPanelsPlace) {
    SceneManager::RegisterScene(kTwoPanels, BuildTwoPanels);
    HeadlessHost host;
    host.LoadScene(kTwoPanels);
    host.Frame();
    MainMenuController& m = *FindObjectOfType<MainMenuController>();
    EXPECT_EQ(m.UpperPos, Vector3(120, 200, 0));
    // The lower place is 3 × 1920 = 5760 below the upper one, here 200 - 5760 = -5560.
    EXPECT_EQ(m.LowerPos, Vector3(120, 200 - 3.0f * 1920, 0));
    RectTransform* levels = m.LevelsPanel.get();
    EXPECT_TRUE(levels->gameObject()->activeSelf());
    // Start-up moves each panel down from its own place, so the level panel waits at x 0 and y
    // -300 - 5760 = -6060. Its first slide then changes x as well, from 0 to 120.
    EXPECT_EQ(Anchored(*levels), Vector2(0, -300 - 3.0f * 1920));
    m.ShowAllLevels();
    host.Seconds(0.6);
    EXPECT_EQ(Anchored(*levels), Vector2(120, 200));
    // The level panel is not sent away first; the pack panel must reach the shared place all the
    // same.
    m.ShowAllCandies();
    host.Seconds(0.6);
    EXPECT_EQ(Anchored(*m.CandiesPanel), Vector2(120, 200));
}

TEST(GrayscaleImageTest, GreyIsPointThreeRedPointFiveNineGreenPointElevenBlueAlphaKept) {
    // Pixels are packed with red in the top byte, then green, blue and alpha. The three weights
    // add up to 1, which is why white and grey keep their values. Pure green gives 150, or 96 in
    // hex, and pure blue 28, or 1C.
    const struct {
        std::uint32_t in, out;
    } pixels[] = {
        {0xFFFFFF80, 0xFFFFFF80},  // white, half transparent: alpha kept
        {0x00FF0040, 0x96969640},  // 0.59 × 255 = 150.45
        {0x0000FFC8, 0x1C1C1CC8},  // 0.11 × 255 = 28.05
        {0x80808000, 0x80808000},  // grey stays grey, even fully transparent
    };
    auto px = std::make_shared<PixelImage>();
    px->width = 4;
    px->height = 1;
    for (const auto& p : pixels) px->rgba.push_back(p.in);
    HeadlessHost host;
    GameObject* o =
        Kit::MakeRect("Picture", Kit::MakeCanvas("Canvas", 0), {0.5f, 0.5f}, {0, 0}, {100, 100});
    Image* image = Kit::AddImage(o, Sprite::FromPixels("swatch", px, {1, 1}));
    o->AddComponent<GrayscaleImage>()->image = image;
    // The conversion happens while this frame runs, not when the component is added.
    host.Frame();
    ASSERT_TRUE(image->sprite->pixels);
    EXPECT_EQ(image->sprite->pixels->width, 4);
    for (size_t i = 0; i < std::size(pixels); ++i)
        EXPECT_EQ(image->sprite->pixels->rgba[i], pixels[i].out) << std::hex << pixels[i].in;
    // The grey pixels go into a new picture. Writing into the source would turn any other image
    // that shares the sprite grey too.
    EXPECT_EQ(px->rgba[0], 0xFFFFFF80u);  // the source is left as it was
}

// Covers two gaps: an image that has no sprite, and a component whose image was never set.
TEST(GrayscaleImageTest, WithoutAPictureNothingHappens) {
    HeadlessHost host;
    GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
    GameObject* empty = Kit::MakeRect("Empty", canvas, {0.5f, 0.5f}, {0, 0}, {100, 100});
    Image* image = Kit::AddImage(empty, nullptr);
    empty->AddComponent<GrayscaleImage>()->image = image;
    Kit::MakeRect("Unset", canvas, {0.5f, 0.5f}, {0, 0}, {100, 100})
        ->AddComponent<GrayscaleImage>();
    // Cleared after the objects are built, so only what the frame itself logs can fail the test.
    Log::ClearCapture();
    host.Frame();
    EXPECT_EQ(image->sprite, nullptr);
    EXPECT_TRUE(Log::Captured().empty());
}

TEST(GrayscaleImageTest, ACandyFromResourcesComesOutGreyAtItsOwnSize) {
    HeadlessHost host;
    GameObject* o =
        Kit::MakeRect("Candy", Kit::MakeCanvas("Canvas", 0), {0.5f, 0.5f}, {0, 0}, {100, 100});
    Image* image = Kit::AddImage(o, Kit::CandyPack("classic", {1, 1})[0]);
    o->AddComponent<GrayscaleImage>()->image = image;
    host.Frame();
    ASSERT_TRUE(image->sprite->pixels);
    const PixelImage& grey = *image->sprite->pixels;
    // The size comes from the picture file, not from the 100 by 100 rectangle it is shown in.
    EXPECT_EQ(grey.width, 256);
    EXPECT_EQ(grey.height, 256);
    int opaque = 0;
    // Equal red, green and blue bytes make a pixel grey. The lowest byte is alpha, and FF counts
    // as fully opaque.
    for (std::uint32_t p : grey.rgba) {
        ASSERT_EQ(p >> 24, (p >> 16) & 0xFF);
        ASSERT_EQ(p >> 24, (p >> 8) & 0xFF);
        opaque += (p & 0xFF) == 0xFF;
    }
    // Half the square is 32,768 pixels. A circle that touches all four sides covers about 79
    // percent, some 51,000, so the limit leaves room for smaller candies and soft edges.
    EXPECT_GT(opaque, 256 * 256 / 2);      // a round candy fills most of its square
    EXPECT_EQ(grey.Get(0, 0) & 0xFF, 0u);  // and not its corners
}

// Two locked levels showing the same candy share one grey picture; the colour pixels it was
// made from are not kept once it is made, and read again only when a new grey is needed.
TEST(GrayscaleImageTest, TheSameCandyIsGreyedOnceAndItsColourPixelsAreLetGo) {
    HeadlessHost host;
    GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
    const std::shared_ptr<Sprite> candy = Kit::CandyPack("classic", {1, 1})[0];
    Image* images[2] = {};
    for (Image*& image : images) {
        GameObject* o = Kit::MakeRect("Candy", canvas, {0.5f, 0.5f}, {0, 0}, {100, 100});
        image = Kit::AddImage(o, candy);
        o->AddComponent<GrayscaleImage>()->image = image;
    }
    host.Frame();
    ASSERT_TRUE(images[0]->sprite && images[0]->sprite->pixels);
    EXPECT_EQ(images[0]->sprite, images[1]->sprite) << "one grey picture for both";
    // The colour pixels: nobody holds them now, so a fresh read makes them anew.
    std::shared_ptr<const PixelImage> first = ReadPicturePixels(*candy);
    ASSERT_NE(first, nullptr);
    const std::weak_ptr<const PixelImage> watch = first;
    EXPECT_EQ(ReadPicturePixels(*candy), first) << "shared while held";
    const PixelImage copy = *first;
    first.reset();
    EXPECT_TRUE(watch.expired()) << "not kept for the run";
    const std::shared_ptr<const PixelImage> again = ReadPicturePixels(*candy);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rgba, copy.rgba);
}

}  // namespace

namespace {

// The rules: the menu's button opens and closes them; a first game started from the menu
// opens them by itself with its clock held until they close, and never again after that;
// Escape closes them like their button.
TEST_F(MainMenuTest, TheRulesOpenFromTheMenuAndBeforeTheFirstGameOnly) {
    Open();
    GameObject* panel = Find("HowToPlayPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());
    Tap(Find("SafeArea/Modes/HowToPlayButton"));
    EXPECT_TRUE(panel->activeSelf());
    host.Seconds(0.5);  // the card has slid in
    Tap(Find("HowToPlayPanel/Card/CloseButton"));
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(SavedPrefs::HowToPlaySeen());

    // Unread rules: the first game waits for them.
    struct Case {
        const char* button;
        const char* scene;
        bool read;
    };
    const Case cases[] = {
        {"SafeArea/Modes/FreeModeButton", "FreeMode", false},
        {"SafeArea/Modes/TimeBasedButton", "TimeBased", false},
        {"SafeArea/Modes/FreeModeButton", "FreeMode", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.read ? ", read" : ", unread"));
        HeadlessHost fresh;
        if (c.read) SavedPrefs::SetHowToPlaySeen();
        Open();
        Tap(Find(c.button));
        host.Frames(3);
        ASSERT_EQ(Engine::Get().ActiveScene().name, c.scene);
        GameObject* rules = Find("HowToPlayPanel");
        ASSERT_NE(rules, nullptr);
        if (c.read) {
            EXPECT_FALSE(rules->activeSelf());
            EXPECT_EQ(Time::timeScale, 1);
            continue;
        }
        EXPECT_TRUE(rules->activeSelf());
        EXPECT_EQ(Time::timeScale, 0);  // the game waits, the countdown too
        host.Seconds(0.5);
        host.Key(KeyCode::Escape);
        host.Frame();
        EXPECT_FALSE(rules->activeSelf());
        EXPECT_EQ(Time::timeScale, 1);
        EXPECT_TRUE(SavedPrefs::HowToPlaySeen());
        // The next game from the menu starts at once.
        GameController::Instance->OnMainMenu();
        host.Frames(3);
        Tap(Find(c.button));
        host.Frames(3);
        ASSERT_EQ(Engine::Get().ActiveScene().name, c.scene);
        EXPECT_FALSE(Find("HowToPlayPanel")->activeSelf());
    }
}

// A play scene started by itself (the command line's --scene, a test) plays at once, even
// on a first start.
TEST_F(MainMenuTest, AGameStartedWithoutTheMenuDoesNotWaitForTheRules) {
    host.LoadScene("FreeMode");
    host.Frames(3);
    GameObject* rules = Find("HowToPlayPanel");
    ASSERT_NE(rules, nullptr);
    EXPECT_FALSE(rules->activeSelf());
    EXPECT_EQ(Time::timeScale, 1);
}

// The desktop's menu ends the program from its Quit button, and says so in the trace.
TEST_F(MainMenuTest, QuitEndsTheProgram) {
    Open();
    ASSERT_FALSE(Application::QuitRequested());
    GameObject* quit = Find("SafeArea/Modes/QuitButton");
    ASSERT_NE(quit, nullptr);
    Tap(quit);
    EXPECT_TRUE(Application::QuitRequested());
    Application::ResetQuit();
}

}  // namespace

namespace {

// What the browser's mirror tells a screen reader about the menu: every control by name in
// the current language (an icon by its word), in reading order; a press and the focus
// from there act on the game's own controls.
TEST_F(MainMenuTest, TheMirrorNamesTheMenusControlsAndActsOnThem) {
    const struct {
        const char* language;
        int index;
        const char* freePlay;
        const char* settings;
    } cases[] = {{"English", 0, "Free play", "Settings"}, {"Swedish", 10, "Fritt spel", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        HeadlessHost fresh;
        SavedPrefs::SetLanguage(c.language);
        SavedPrefs::SetLanguageIndex(c.index);
        Open();
        std::vector<std::string> names;
        for (const auto& control : AccessibleMirror::Describe()) {
            EXPECT_EQ(control.role, "button") << control.name;
            EXPECT_GT(control.width, 0);
            EXPECT_GE(control.top, 0);
            names.push_back(control.name);
        }
        ASSERT_GE(names.size(), 8u);
        const auto at = [&](const std::string& name) {
            return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        const int freePlay = at(c.freePlay);
        ASSERT_LT(freePlay, static_cast<int>(names.size()));
        if (c.settings) {
            EXPECT_LT(at(c.settings), freePlay);  // the corner reads first
        }
        for (const std::string& name : names) EXPECT_EQ(name.find("Button"), std::string::npos);

        // The focus moves the game's ring; a press starts the game.
        ASSERT_TRUE(AccessibleMirror::Focus(freePlay));
        host.Frame();
        EXPECT_EQ(EventSystem::currentSelectedGameObject(), Find("SafeArea/Modes/FreeModeButton"));
        EXPECT_TRUE(AccessibleMirror::Describe()[static_cast<size_t>(freePlay)].focused);
        EXPECT_FALSE(AccessibleMirror::Press(999));
        ASSERT_TRUE(AccessibleMirror::Press(freePlay));
        host.Frames(3);
        EXPECT_EQ(Engine::Get().ActiveScene().name, "FreeMode");
    }
}

// The name field as the mirror's editable box: what is typed there is the game's name under
// the field's own rules (cut at its limit, the counter following), the caret where the box
// has it; Enter stores it; the game's focus ring is what the page's focus follows.
TEST_F(MainMenuTest, TheMirrorsNameBoxEditsTheNameAndEnterStoresIt) {
    PlayerPrefs::SetString(PrefKey::PlayerName, "Pip");
    Open();
    Tap(Find("SafeArea/Profile"));
    host.Seconds(1);
    const auto box = [] {
        const std::vector<AccessibleMirror::Control> controls = AccessibleMirror::Describe();
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].role == "textbox")
                return std::make_pair(static_cast<int>(i), controls[i]);
        return std::make_pair(-1, AccessibleMirror::Control{});
    };
    int index = -1;
    AccessibleMirror::Control control;
    std::tie(index, control) = box();
    ASSERT_GE(index, 0);
    EXPECT_EQ(control.value, "Pip");
    EXPECT_EQ(control.name, "What's your name?");
    auto* field = Find("NamePanel/Card/NameField")->GetComponent<InputField>();

    // A box's text is taken whole, by the field's rules.
    EXPECT_FALSE(AccessibleMirror::SetText(999, "Stale", 0));
    const int buttons = [&] {
        for (size_t i = 0; i < AccessibleMirror::Describe().size(); ++i)
            if (AccessibleMirror::Describe()[i].role == "button") return static_cast<int>(i);
        return -1;
    }();
    EXPECT_FALSE(AccessibleMirror::SetText(buttons, "Not a field", 0));
    ASSERT_TRUE(AccessibleMirror::SetText(index, "Ana Lía\t中文", 4));
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "Ana Lía 中文");  // the tab is a space, as typed in the game
    EXPECT_EQ(field->caretPosition(), 4u);
    EXPECT_EQ(Find("NamePanel/Card/NameField/Counter")->GetComponent<Text>()->text, "10/16");
    ASSERT_TRUE(AccessibleMirror::SetText(index, std::string(40, 'x'), 40));
    EXPECT_EQ(field->text(), std::string(16, 'x'));  // cut at the limit
    host.Frame();
    std::tie(index, control) = box();
    EXPECT_EQ(control.value, std::string(16, 'x'));  // the page's box is told the cut text

    // The ring on the field is what the page's focus follows.
    FocusRing::Get()->keyMode = true;
    EXPECT_TRUE(box().second.focused);

    ASSERT_TRUE(AccessibleMirror::SetText(index, "Kiki", 4));
    ASSERT_TRUE(AccessibleMirror::Submit(index));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName, ""), "Kiki");
    EXPECT_TRUE(Find("NamePanel/Confirmation")->activeSelf());
}

// What a screen reader hears: a dialog as it opens, the score in a calm rhythm, and a
// game's outcome with its score and the best.
TEST_F(MainMenuTest, DialogsAndOutcomesAreAnnounced) {
    std::vector<std::string> said;
    AccessibleMirror::speaker = [&said](const std::string& text) { said.push_back(text); };
    Open();
    Tap(Find("SafeArea/RateButton"));
    ASSERT_FALSE(said.empty());
    GameObject* dialog = Find(DialogBox::kRateUs);
    ASSERT_NE(dialog, nullptr);
    const Text* shown = dialog->GetComponentInChildren<Text>();
    ASSERT_TRUE(shown && !shown->text.empty());
    EXPECT_NE(said.back().find(shown->text), std::string::npos) << said.back();

    host.LoadScene("FreeMode");
    host.Frames(3);
    said.clear();
    UIController& ui = *GameController::Instance->uiController;
    ui.UpdateScoreText(120, 300);
    ASSERT_EQ(said.size(), 1u);  // the score, the first time it changes
    EXPECT_NE(said[0].find("120"), std::string::npos) << said[0];
    ui.UpdateScoreText(130, 300);
    EXPECT_EQ(said.size(), 1u);  // not again so soon
    said.clear();
    ui.ShowGameFailPanel(130, 300);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("130"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("300"), std::string::npos) << said[0];
    AccessibleMirror::speaker = nullptr;
}

}  // namespace
