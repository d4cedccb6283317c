// The loading scene: the title, a candy riding the loading bar, the percentage, and the
// name panel a new player sees once the bar is full.
#include "scenes/loading_scene.h"

#include "frontend/loading_screen.h"
#include "frontend/saves_notice.h"
#include "frontend/sound_hint.h"
#include "platform/graphics/tween_animation.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/ui/slider.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_mode.h"
#include "scenes/name_panel.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"
#include "scenes/title_art.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f};

Slider* MakeLoadingBar(GameObject* parent) {
    GameObject* bar = MakeRect("LoadingBar", parent, kCenter, {0, -330}, {760, 60});
    // The pill's ends are its whole height: the corners are scaled to meet.
    Image* track = AddImage(bar, SlicedArt("ui/slider_track.svg", 16, 256, 32));
    track->raycastTarget = false;
    track->borderScale = 60.0f / 32;
    GameObject* fill = MakeStretch("Fill", bar, 7);
    Image* fillImage =
        AddImage(fill, SlicedArt("ui/slider_track.svg", 16, 256, 32), Palette::Coral);
    fillImage->raycastTarget = false;
    fillImage->borderScale = 46.0f / 32;
    // A cherry candy rides the end of the fill.
    GameObject* candy = MakeRect("Handle", bar, {0, 0.5f}, {0, 4}, {118, 118});
    AddImage(candy, CandyPack("classic", {1, 1})[0])->raycastTarget = false;
    auto* slider = bar->AddComponent<Slider>();
    slider->interactable = false;  // it shows progress; nobody drags it
    slider->colors.disabledColor = Color::White();
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->handleRect = candy->GetComponent<RectTransform>();
    return slider;
}

void BuildLoading(Scene&) {
    BuildRunServices();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform.localPosition = {0, 0, -10};
    cam->AddComponent<Camera>()->orthographicSize = 5.87f;

    GameObject* canvas = MakeCanvas("Canvas", 0);
    Image* backdrop = AddImage(MakeStretch("Background", canvas),
                               Art("board/background.svg", {1, 1}, 1080, 1920));
    backdrop->raycastTarget = false;
    backdrop->cover = true;  // the whole screen, whatever its shape, as the menu's
    // The title stands where the menu's will, so it stays put when the menu opens.
    GameObject* root = MakeSafeArea(canvas);
    MakeTitleArt(root, "loading.title");

    auto* screen = GameObject::Create("Loading")->AddComponent<LoadingScreen>();
    screen->nextSceneName = SceneName::MainMenu;
    screen->loadingSlider = MakeLoadingBar(root);
    GameObject* percent =
        MakeLabel("Percentage", root, kCenter, {0, -440}, {400, 90}, "0%", 60, Palette::Cocoa);
    screen->loadingProgess = percent->GetComponent<Text>();
    MakeKeyLabel("Caption", root, kCenter, {0, -230}, {960, 70}, "loading.caption", 42,
                 Palette::CocoaLight);
    // In the browser the sound waits for the first tap; this says so until then.
    MakeKeyLabel("SoundHint", root, {0.5f, 0}, {0, 160}, {1000, 70}, "common.sound_hint", 38,
                 Palette::CocoaLight)
        ->AddComponent<SoundHint>();
    // Another run holds the data folder: this one says that it will not save.
    MakeKeyLabel("SavesNotice", root, {0.5f, 0}, {0, 280}, {980, 130}, "common.saves_elsewhere", 38,
                 Palette::Coral)
        ->AddComponent<SavesNotice>();

    BuildNamePanel(canvas, screen, false);
}
}  // namespace

void RegisterLoadingScene() {
    SceneManager::RegisterScene("Loading", BuildLoading);
}
