// The main menu: the three modes, the first stage and the candy pack choice.
#include "scenes/main_menu_scene.h"

#include "frontend/main_menu_controller.h"
#include "frontend/settings_panel_controller.h"
#include "frontend/sound_hint.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/sprite_renderer.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"
#include "scenes/settings_panel.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f};

void BuildMainMenu(Scene&) {
    BuildRunServices();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform.localPosition = {0, 0, -10};
    cam->AddComponent<Camera>()->orthographicSize = 5.87f;
    GameObject* background = GameObject::Create("Background");
    auto* bg = background->AddComponent<SpriteRenderer>();
    bg->sprite = Art("board/background.svg", {8.4f, 15.0f}, 1080, 1920);
    bg->sortingOrder = -100;
    auto* menu = GameObject::Create("Menu")->AddComponent<MainMenuController>();
    Ref<MainMenuController> m(menu);

    GameObject* canvas = MakeCanvas("Canvas", 0);
    // A little pile of candies as the title art.
    GameObject* logo = MakeRect("Logo", canvas, kTop, {0, -360}, {900, 420});
    const auto candies = CandyPack("classic", {1, 1});
    const struct { int tier; float x, y, d; } pile[] = {
        {6, -230, -60, 230}, {4, 40, -90, 190}, {7, 260, -40, 250}, {2, -60, 90, 140}, {0, 120, 100, 110}, {3, -330, 110, 150},
    };
    for (const auto& c : pile)
        AddImage(MakeRect("Candy", logo, kCenter, {c.x, c.y}, {c.d, c.d}), candies[c.tier])->raycastTarget = false;
    GameObject* title = MakeKeyLabel("Title", canvas, kTop, {0, -660}, {1000, 230}, "menu.title",
                                     150, Color::White());
    title->GetComponent<Text>()->outlineWidth = 8;
    title->GetComponent<Text>()->outlineColor = Color::FromHex(0xC0485A);

    GameObject* card = MakeRect("Modes", canvas, kCenter, {0, -260}, {860, 960});
    AddImage(card, SlicedArt("ui/panel.svg", 64));
    MakeButton("FreeModeButton", card, kTop, {0, -120}, {640, 150}, "green", "menu.free_play",
               "play", [m] {
                   if (m) m->OnFreeMode();
               });
    MakeButton("TimeBasedButton", card, kTop, {0, -290}, {640, 150}, "blue", "menu.time_challenge",
               "clock", [m] {
                   if (m) m->OnTimeBased();
               });
    MakeKeyLabel("LevelsCaption", card, kTop, {0, -415}, {700, 60}, "menu.levels", 40,
                 Palette::CocoaLight);
    GameObject* levels = MakeRect("LevelButtons", card, kTop, {0, -515}, {760, 130});
    for (int i = 0; i < 5; ++i) {
        Button* b = MakeButton("Level" + std::to_string(i + 1), levels, kCenter, {-300.0f + 150 * i, 0}, {130, 120},
                               "pink", "", "", [m] {
                                   if (m) m->OnLevels();
                               });
        GameObject* number = MakeLabel("Number", b->gameObject(), kCenter, {0, 8}, {120, 100}, "", 52, Color::White());
        number->GetComponent<Text>()->outlineWidth = 3;
        number->GetComponent<Text>()->outlineColor = Color(0, 0, 0, 0.25f);
    }
    menu->levelButtons = levels;
    MakeKeyLabel("PackCaption", card, kTop, {0, -650}, {700, 60}, "menu.candy_pack", 40,
                 Palette::CocoaLight);
    GameObject* packRow = MakeRect("PackButtons", card, kTop, {0, -790}, {600, 160});
    const char* packs[] = {"classic", "planets", "contrast"};
    for (int i = 0; i < 3; ++i) {
        GameObject* b = MakeRect(std::string("Pack") + packs[i], packRow, kCenter, {-200.0f + 200 * i, 0}, {150, 150});
        AddImage(b, SlicedArt("ui/well.svg", 64));
        b->AddComponent<Button>()->onClick.AddListener([m] {
            if (m) m->OnCandies();
        });
        AddImage(MakeRect("Candy", b, kCenter, {0, 0}, {110, 110}), CandyPack(packs[i], {1, 1})[5])->raycastTarget = false;
    }

    // Kept clear of a notch.
    GameObject* safe = MakeSafeArea(canvas);
    // In the browser the sound waits for the first tap; this says so until then.
    MakeKeyLabel("SoundHint", safe, {0.5f, 0}, {0, 120}, {1000, 70}, "common.sound_hint", 38,
                 Palette::CocoaLight)
        ->AddComponent<SoundHint>();

    // The settings: a gear at the top right opens the same panel as in a game.
    auto* settings = GameObject::Create("Settings")->AddComponent<SettingsPanelController>();
    Ref<SettingsPanelController> s(settings);
    MakeRoundButton("SettingsButton", safe, kTop, {410, -110}, 140, "settings", Palette::CocoaLight,
                    [s] {
                        if (s) s->OpenSettings();
                    });
    BuildSettingsPanel(canvas, settings);
}
}  // namespace

void RegisterMainMenuScene() { SceneManager::RegisterScene("MainMenu", BuildMainMenu); }
