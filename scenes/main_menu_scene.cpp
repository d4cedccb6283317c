// The main menu: the three modes, the first stage and the candy pack choice.
#include "scenes/main_menu_scene.h"

#include "frontend/main_menu_controller.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/sprite_renderer.h"
#include "platform/time.h"
#include "rules/game_controller.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f};

void BuildMainMenu(Scene&) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform.localPosition = {0, 0, -10};
    cam->AddComponent<Camera>()->orthographicSize = 5.87f;
    GameObject* background = GameObject::Create("Background");
    auto* bg = background->AddComponent<SpriteRenderer>();
    bg->sprite = Art("board/background.svg", {8.4f, 15.0f}, 1080, 1920);
    bg->sortingOrder = -100;
    GameObject::Create("Menu")->AddComponent<MainMenuController>();

    GameObject* canvas = MakeCanvas("Canvas", 0);
    // A little pile of candies as the title art.
    GameObject* logo = MakeRect("Logo", canvas, kTop, {0, -360}, {900, 420});
    const auto candies = CandyPack("classic", {1, 1});
    const struct { int tier; float x, y, d; } pile[] = {
        {6, -230, -60, 230}, {4, 40, -90, 190}, {7, 260, -40, 250}, {2, -60, 90, 140}, {0, 120, 100, 110}, {3, -330, 110, 150},
    };
    for (const auto& c : pile)
        AddImage(MakeRect("Candy", logo, kCenter, {c.x, c.y}, {c.d, c.d}), candies[c.tier])->raycastTarget = false;
    GameObject* title = MakeLabel("Title", canvas, kTop, {0, -660}, {1000, 230}, "Sugarfall", 150, Color::White());
    title->GetComponent<Text>()->outlineWidth = 8;
    title->GetComponent<Text>()->outlineColor = Color::FromHex(0xC0485A);

    GameObject* card = MakeRect("Modes", canvas, kCenter, {0, -260}, {860, 900});
    AddImage(card, SlicedArt("ui/panel.svg", 64));
    MakeButton("FreeModeButton", card, kTop, {0, -130}, {640, 150}, "green", "Free play", "play", [] {
        SceneManager::LoadScene("FreeMode");
    });
    MakeButton("TimeBasedButton", card, kTop, {0, -300}, {640, 150}, "blue", "Time challenge", "clock", [] {
        SceneManager::LoadScene("TimeBased");
    });
    MakeButton("LevelsButton", card, kTop, {0, -470}, {640, 150}, "pink", "Levels", "trophy", [] {
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        SceneManager::LoadScene("Levels");
    });
    MakeLabel("PackCaption", card, kTop, {0, -610}, {700, 60}, "Candy pack", 40, Palette::CocoaLight);
    const char* packs[] = {"classic", "planets", "contrast"};
    for (int i = 0; i < 3; ++i) {
        const int number = i + 1;
        GameObject* b = MakeRect(std::string("Pack") + packs[i], card, kTop, {-200.0f + 200 * i, -740}, {150, 150});
        AddImage(b, SlicedArt("ui/well.svg", 64));
        auto* button = b->AddComponent<Button>();
        button->onClick.AddListener([number] { MainMenuController::candiesIndex = number; });
        AddImage(MakeRect("Candy", b, kCenter, {0, 0}, {110, 110}), CandyPack(packs[i], {1, 1})[5])->raycastTarget = false;
    }
    Time::timeScale = 1;
}
}  // namespace

void RegisterMainMenuScene() { SceneManager::RegisterScene("MainMenu", BuildMainMenu); }
