// The main menu: the player's corner (name, picture, best score, settings, rate us), the
// title, the four ways in (free play, time challenge, levels, candy packs), and the level
// and pack grids on two panels that slide in from below over the dimming backdrop.
#include "scenes/main_menu_scene.h"

#include <algorithm>
#include <string>

#include "ads/ads_manager.h"
#include "frontend/grayscale_image.h"
#include "frontend/how_to_play_controller.h"
#include "frontend/main_menu_controller.h"
#include "frontend/player_name_controller.h"
#include "frontend/profile_badge.h"
#include "frontend/saves_notice.h"
#include "frontend/settings_panel_controller.h"
#include "frontend/sound_hint.h"
#include "frontend/stats_panel_controller.h"
#include "merge/custom_button.h"
#include "platform/base/calendar.h"
#include "platform/base/target.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/application.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/services/leaderboard.h"
#include "platform/ui/follow_rect.h"
#include "platform/ui/key_navigation.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/daily_game.h"
#include "rules/game_recorder.h"
#include "scenes/how_to_play_panel.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/name_panel.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"
#include "scenes/settings_panel.h"
#include "scenes/stats_panel.h"
#include "scenes/title_art.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kLeft{0, 0.5f};

// Behind the backdrop: what shows through it while it is half faded, so the menu dims.
constexpr Color kBehindBackdrop = Color::FromHex(0x2B1D24);

constexpr int kLevels = 24;  // four columns, six rows
// Both panels sit at the same place, so the one pair of positions they share fits both.
constexpr Vector2 kPanelAt{0, -140}, kPanelSize{980, 1540};

const char* const kPacks[] = {"classic", "planets", "contrast"};

struct Menu {
    MainMenuController* controller;
    Ref<MainMenuController> ref;
};

GameObject* MakeBackdrop(GameObject* canvas, const Menu& m) {
    GameObject* bg = MakeStretch("BG", canvas);
    Image* picture = AddImage(bg, Art("board/background.svg", {1, 1}, 1080, 1920));
    picture->cover = true;  // any screen shape, the picture at its own aspect
    auto* button = bg->AddComponent<Button>();
    // It keeps its look in every state; only its alpha tells that a panel is out.
    button->colors.pressedColor = button->colors.disabledColor = Color::White();
    button->interactable = false;  // until a panel has slid in
    button->onClick.AddListener([r = m.ref] {
        if (r) r->HideOpenPanel();
    });
    m.controller->BG = picture;
    return bg;
}

// The pile's big grape candy, drawn in the world where the title art places it, with a
// collider that a tap finds.
void MakeTitleDecoration(GameObject* root, Camera* camera, MainMenuController* menu) {
    GameObject* logo = root->FindChild("Logo");
    GameObject* place = logo ? logo->GetChild(2) : nullptr;
    Image* flat = place ? place->GetComponent<Image>() : nullptr;
    if (!flat) return;
    GameObject* candy = GameObject::Create("TitleCandy");
    auto* picture = candy->AddComponent<SpriteRenderer>();
    picture->sprite = flat->sprite;
    menu->titleCandy = picture;
    flat->SetEnabled(false);
    candy->AddComponent<SphereCollider>()->radius = 0.484f;  // the drawn disc of a candy
    candy->AddComponent<CustomButton>()->mainCamera = camera;
    candy->AddComponent<FollowRect>()->target = place->GetComponent<RectTransform>();
}

void MakeCorner(GameObject* root, const Ref<SettingsPanelController>& settings,
                PlayerNameController* names, const Menu& m) {
    // With a leaderboard, its button comes before the two others and the profile is shorter.
    const bool board = Leaderboard::Current() != nullptr;
    const float shorter = board ? 100 : 0;
    GameObject* card =
        MakeRect("Profile", root, kTop, {-215 - shorter / 2, -115}, {590 - shorter, 160});
    // A tap on the profile opens the name step, to change the name.
    // A card like the panels', with a rim that says it can be pressed.
    Image* face = AddImage(card, SlicedArt("ui/profile_card.svg", 64));
    auto* open = card->AddComponent<Button>();
    open->targetGraphic = face;
    open->onClick.AddListener([n = Ref<PlayerNameController>(names)] {
        if (n) n->Open();
    });
    auto* badge = card->AddComponent<ProfileBadge>();
    names->profile = badge;
    GameObject* avatar = MakeRect("ProfilePhoto", card, kLeft, {88, 4}, {118, 118});
    badge->profilePhoto = AddImage(avatar, nullptr);
    badge->profilePhoto->raycastTarget = false;
    for (int i = 1; i <= 6; ++i)
        badge->profilePhotos.push_back(Art("ui/profile_" + std::to_string(i) + ".svg", {1, 1}));
    GameObject* name =
        MakeLabel("PlayerName", card, kLeft, {340 - shorter / 2, 24}, {390 - shorter, 64}, "", 44);
    badge->playerName = name->GetComponent<Text>();
    badge->playerName->alignment = TextAnchor::MiddleLeft;
    badge->playerName->wrap = false;
    GameObject* best = MakeRect("Best", card, kLeft, {340 - shorter / 2, -34}, {390 - shorter, 50});
    AddImage(MakeRect("Trophy", best, kLeft, {22, 0}, {44, 44}),
             Art("ui/trophy.svg", {1, 1}, 128, 128))
        ->raycastTarget = false;
    Text* score = AddText(
        MakeRect("HighScore", best, kLeft, {220 - shorter / 2, 0}, {340 - shorter, 50}),
        std::to_string(SavedPrefs::HighScore()), 36, Palette::CocoaLight, TextAnchor::MiddleLeft);
    score->wrap = false;

    if (board)
        MakeRoundButton("LeaderboardButton", root, kTop, {112, -115}, 140, "trophy", Color::White(),
                        [r = m.ref] {
                            if (r) r->ShowBoard();
                        });
    // The rate-us dialog, offered until the player has taken it up once.
    MakeRoundButton("RateButton", root, kTop, {262, -115}, 140, "star", Color::White(), [] {
        if (AdsManager::Instance) AdsManager::Instance->ShowRateUsDialog();
    });
    // The same settings panel as in a game.
    MakeRoundButton("SettingsButton", root, kTop, {412, -115}, 140, "settings", Palette::CocoaLight,
                    [settings] {
                        if (settings) settings->OpenSettings();
                    });
}

void MakeModes(GameObject* root, const Menu& m, const Ref<HowToPlayController>& howTo,
               const Ref<StatsPanelController>& stats) {
    GameObject* card = MakeRect("Modes", root, kCenter, {0, -430}, {860, 914});
    AddImage(card, SlicedArt("ui/panel.svg", 64))->raycastTarget = false;
    const Ref<MainMenuController> r = m.ref;
    MakeButton("FreeModeButton", card, kTop, {0, -85}, {660, 104}, "green", "menu.free_play",
               "play", [r] {
                   if (r) r->OnFreeMode();
               });
    MakeButton("TimeBasedButton", card, kTop, {0, -329}, {660, 104}, "blue", "menu.time_challenge",
               "clock", [r] {
                   if (r) r->OnTimeBased();
               });
    // Today's daily game, with its date on a badge (a check once the day's try is played).
    const std::string today = Calendar::Today();
    Button* daily = MakeButton("DailyButton", card, kTop, {0, -207}, {660, 104}, "pink",
                               "menu.daily", "", [today] {
                                   if (SFXController::Instance)
                                       SFXController::Instance->PlayClick();
                                   HowToPlayController::OfferBeforeNextGame();
                                   DailyGame::Play(today);
                               });
    if (GameObject* caption = daily->gameObject()->FindChild("Caption")) {
        RectTransform* c = caption->GetComponent<RectTransform>();
        // Clear of the candy at the left and the date at the right, also when a larger text
        // size fills the box.
        c->sizeDelta.x = 304;
        c->SetAnchoredPosition({-60, c->anchoredPosition.y});
    }
    AddImage(MakeRect("Candy", daily->gameObject(), kCenter, {-262, 6}, {80, 80}),
             CandyPack("classic", {1, 1})[4])
        ->raycastTarget = false;
    GameObject* day = MakeRect("Date", daily->gameObject(), {1, 0.5f}, {-60, 40}, {240, 66});
    AddImage(day, SlicedArt("ui/panel.svg", 64), Color::FromHex(0xFFF6E6))->raycastTarget = false;
    const bool played = DailyGame::PlayedToday(DailyGame::Load(), today);
    MakeLabel("Text", day, kCenter, {played ? 18.0f : 0.0f, 2}, {190, 56}, today, 30,
              Palette::Cocoa)
        ->GetComponent<Text>()
        ->wrap = false;
    if (played)
        AddImage(MakeRect("Played", day, {0, 0.5f}, {28, 0}, {40, 40}),
                 Art("ui/check.svg", {1, 1}, 64, 64))
            ->raycastTarget = false;
    Button* levels = MakeButton("LevelsButton", card, kTop, {0, -451}, {660, 104}, "pink",
                                "menu.levels", "star", [r] {
                                    if (r) r->ShowAllLevels();
                                });
    // How far the player has come, on a badge at the button's end.
    GameObject* progress =
        MakeRect("Progress", levels->gameObject(), {1, 0.5f}, {-14, 40}, {150, 76});
    AddImage(progress, SlicedArt("ui/panel.svg", 64), Color::FromHex(0xFFF6E6))->raycastTarget =
        false;
    const int unlocked = std::clamp(MainMenuController::MaxUnlockLevels(), 1, kLevels);
    MakeLabel("Count", progress, kCenter, {0, 2}, {140, 60},
              std::to_string(unlocked) + "/" + std::to_string(kLevels), 34, Palette::Cocoa);
    Button* packs = MakeButton("PacksButton", card, kTop, {0, -573}, {660, 104}, "cream",
                               "menu.candy_pack", "", [r] {
                                   if (r) r->ShowAllCandies();
                               });
    // Three candies, fanned, stand for the icon (they reach x = -165); the caption starts
    // clear of them, so a long one (Greek, Japanese) shrinks rather than runs under them.
    if (GameObject* caption = packs->gameObject()->FindChild("Caption")) {
        RectTransform* r = caption->GetComponent<RectTransform>();
        r->sizeDelta.x = 440;  // x from -140 to 300
        r->SetAnchoredPosition({80, r->anchoredPosition.y});
    }
    // The last game played, again; nothing to press before the first one. Beside it the
    // player's statistics, where each mode's best game is watched. The pair is as wide as
    // the row of the rules and Quit under it (where there is no Quit, as the buttons above).
    const bool quitRow = ProgramCanQuit();
    const float halfX = quitRow ? 200 : 170, half = quitRow ? 380 : 320;
    Button* watch = MakeButton("WatchButton", card, kTop, {-halfX, -695}, {half, 104}, "blue",
                               "menu.watch", "play", [] {
                                   if (SFXController::Instance)
                                       SFXController::Instance->PlayClick();
                                   GameRecorder::WatchKept("last.json");
                               });
    watch->interactable = GameRecorder::HasKept("last.json");
    Button* statsButton = MakeButton("StatsButton", card, kTop, {halfX, -695}, {half, 104}, "blue",
                                     "menu.stats", "stats", [stats] {
                                         if (stats) stats->Open();
                                     });
    // Half as wide as the others, a long caption takes two lines before it shrinks.
    for (Button* b : {watch, statsButton}) {
        if (GameObject* caption = b->gameObject()->FindChild("Caption"))
            caption->GetComponent<Text>()->wrap = true;
    }
    const auto candies = CandyPack("classic", {1, 1});
    const float xs[] = {-262, -232, -202};
    const int tiers[] = {0, 5, 8};
    for (int i = 0; i < 3; ++i)
        AddImage(MakeRect("Candy", packs->gameObject(), kCenter, {xs[i], 6}, {74, 74}),
                 candies[tiers[i]])
            ->raycastTarget = false;
    // The rules, and on the desktop a way out that is not the window's close button (a
    // browser tab is closed by the browser, so there it is the rules alone).
    const bool quit = ProgramCanQuit();
    const Vector2 small{quit ? 380.0f : 660.0f, 104};
    MakeButton("HowToPlayButton", card, kTop, {quit ? -200.0f : 0.0f, -817}, small, "cream",
               "menu.how_to_play", "help", [howTo] {
                   if (howTo) howTo->Open();
               });
    if (quit) {
        MakeButton("QuitButton", card, kTop, {200, -817}, small, "cream", "menu.quit", "quit", [] {
            Trace::Emit("quit", {{"from", "menu"}});
            Application::Quit();
        });
    }
}

// A sliding sheet: a card with its ribbon heading and a close button, hidden below until
// the controller's start-up measures it.
GameObject* MakeSheet(const std::string& name, GameObject* root, const std::string& heading,
                      std::function<void()> close) {
    GameObject* panel = MakeRect(name, root, kCenter, kPanelAt, kPanelSize);
    AddImage(panel, SlicedArt("ui/panel.svg", 64));  // catches presses meant for the backdrop
    GameObject* ribbon = MakeRect("Ribbon", panel, kTop, {0, 20}, {860, 215});
    AddImage(ribbon, Art("ui/ribbon.svg", {1, 1}, 1024, 256))->raycastTarget = false;
    Text* title =
        MakeKeyLabel("Title", ribbon, kCenter, {0, 18}, {640, 120}, heading, 62, Color::White())
            ->GetComponent<Text>();
    title->outlineWidth = 4;
    title->outlineColor = Color(0.55f, 0.2f, 0.25f, 0.6f);
    Button* closeButton = MakeRoundButton("CloseButton", panel, {1, 1}, {-70, -150}, 110, "close",
                                          Palette::CocoaLight, std::move(close));
    panel->AddComponent<BackButton>()->button = closeButton;
    panel->SetActive(false);
    return panel;
}

void MakeLevels(GameObject* root, const Menu& m) {
    const Ref<MainMenuController> r = m.ref;
    GameObject* panel = MakeSheet("LevelsPanel", root, "levels.title", [r] {
        if (r) r->HideAllLevels();
    });
    MakeKeyLabel("Hint", panel, kTop, {0, -222}, {900, 60}, "levels.hint", 36, Palette::CocoaLight);
    GameObject* grid = MakeRect("LevelsContainer", panel, kTop, {0, -885}, {900, 1230});
    const auto candies = CandyPack("classic", {1, 1});
    const int unlocked = MainMenuController::MaxUnlockLevels();
    for (int i = 0; i < kLevels; ++i) {
        const float x = -330.0f + 220 * (i % 4), y = 512.5f - 205 * (i / 4);
        GameObject* cell =
            MakeRect("Level" + std::to_string(i + 1), grid, kCenter, {x, y}, {190, 190});
        Image* face = AddImage(cell, SlicedArt("ui/well.svg", 64));
        auto* button = cell->AddComponent<Button>();
        button->targetGraphic = face;
        button->colors.disabledColor = Color(0.86f, 0.84f, 0.84f, 1);
        button->interactable = false;  // start-up opens the unlocked ones
        button->onClick.AddListener([r] {
            if (r) r->OnLevels();
        });
        Image* picture = AddImage(MakeRect("Candy", cell, kCenter, {0, 2}, {150, 150}),
                                  candies[static_cast<size_t>(i % 10)]);
        picture->raycastTarget = false;
        // The only label under the button: start-up writes the number, a press reads it.
        Text* number =
            MakeLabel("Number", cell, kCenter, {0, 4}, {180, 110}, "", 70, Color::White())
                ->GetComponent<Text>();
        number->outlineWidth = 5;
        number->outlineColor = Color(0.24f, 0.14f, 0.1f, 0.7f);
        if (i >= unlocked) {
            picture->gameObject()->AddComponent<GrayscaleImage>()->image = picture;
            GameObject* lock = MakeRect("Lock", cell, kCenter, {62, -62}, {74, 74});
            AddImage(lock, Art("ui/lock.svg", {1, 1}, 128, 128))->raycastTarget = false;
        }
    }
    m.controller->LevelsPanel = panel->GetComponent<RectTransform>();
    m.controller->LevelsContainer = grid;
}

void MakePacks(GameObject* root, const Menu& m) {
    const Ref<MainMenuController> r = m.ref;
    GameObject* panel = MakeSheet("CandiesPanel", root, "packs.title", [r] {
        if (r) r->HideAllCandies();
    });
    MakeKeyLabel("Hint", panel, kTop, {0, -222}, {900, 60}, "packs.hint", 36, Palette::CocoaLight);
    GameObject* list = MakeRect("CandiesContainer", panel, kTop, {0, -830}, {880, 1100});
    const char* names[] = {"packs.classic", "packs.planets", "packs.contrast"};
    for (int p = 0; p < 3; ++p) {
        GameObject* pack = MakeRect(std::string("Pack") + kPacks[p], list, kCenter,
                                    {0, 370.0f - 370 * p}, {860, 340});
        AddImage(pack, SlicedArt("ui/pack_card.svg", 64));  // pale, so its tint shows true
        pack->AddComponent<Button>()->onClick.AddListener([r] {
            if (r) r->OnCandies();
        });
        const auto candies = CandyPack(kPacks[p], {1, 1});
        const int tiers[] = {0, 2, 4, 6, 9};
        for (int k = 0; k < 5; ++k)
            AddImage(MakeRect("Candy", pack, kCenter, {-300.0f + 150 * k, 40}, {136, 136}),
                     candies[static_cast<size_t>(tiers[k])])
                ->raycastTarget = false;
        MakeKeyLabel("Name", pack, kCenter, {0, -105}, {760, 70}, names[p], 46, Palette::Cocoa);
    }
    m.controller->CandiesPanel = panel->GetComponent<RectTransform>();
    m.controller->CandiesContainer = list;
}

void BuildMainMenu(Scene&) {
    BuildRunServices();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform.localPosition = {0, 0, -10};
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 5.87f;
    camera->backgroundColor = kBehindBackdrop;
    auto* controller = GameObject::Create("Menu")->AddComponent<MainMenuController>();
    const Menu m{controller, Ref<MainMenuController>(controller)};

    // The backdrop lies behind the world, so that the title's big candy can be a world
    // decoration in front of it that answers a tap.
    GameObject* backdrop = MakeCanvas("Backdrop", 0);
    backdrop->GetComponent<Canvas>()->behindWorld = true;
    MakeBackdrop(backdrop, m);
    GameObject* canvas = MakeCanvas("Canvas", 0);
    // Everything else lies in the safe area, clear of a notch and a home bar.
    GameObject* root = MakeSafeArea(canvas);
    auto* settings = GameObject::Create("Settings")->AddComponent<SettingsPanelController>();
    auto* names = GameObject::Create("PlayerName")->AddComponent<PlayerNameController>();
    MakeCorner(root, Ref<SettingsPanelController>(settings), names, m);
    MakeTitleArt(root, "menu.title");
    MakeTitleDecoration(root, camera, m.controller);
    // After the safe area on the canvas, so over the menu, and under the settings panel;
    // its button is on the modes card.
    HowToPlayController* howTo = BuildHowToPlayPanel(canvas);
    StatsPanelController* stats = BuildStatsPanel(canvas);
    MakeModes(root, m, Ref<HowToPlayController>(howTo), Ref<StatsPanelController>(stats));
    // In the browser the sound waits for the first tap; this says so until then.
    MakeKeyLabel("SoundHint", root, {0.5f, 0}, {0, 70}, {1000, 70}, "common.sound_hint", 38,
                 Palette::CocoaLight)
        ->AddComponent<SoundHint>();
    // Between the title and the ways in: another run holds the data folder.
    MakeKeyLabel("SavesNotice", root, kCenter, {0, 64}, {980, 110}, "common.saves_elsewhere", 36,
                 Palette::Coral)
        ->AddComponent<SavesNotice>();
    MakeLevels(root, m);
    MakePacks(root, m);
    if (Leaderboard::Current()) {
        const Ref<MainMenuController> r = m.ref;
        GameObject* panel = MakeSheet("LeaderboardPanel", root, "board.title", [r] {
            if (r) r->HideBoard();
        });
        FillLeaderboardSheet(panel);
        m.controller->BoardPanel = panel->GetComponent<RectTransform>();
    }
    // Over everything else, the panel it is opened from included.
    BuildSettingsPanel(canvas, settings);
    BuildNamePanel(canvas, names, true);
}
}  // namespace

void RegisterMainMenuScene() {
    SceneManager::RegisterScene("MainMenu", BuildMainMenu);
}
