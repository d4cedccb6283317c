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

// The dimmed panel with the name field, the button and the confirmation line.
struct NamePanel {
    GameObject* root;
    InputField* field;
    Button* submit;
    Text* confirmation;
};

NamePanel MakeNamePanel(GameObject* canvas) {
    GameObject* root = MakeStretch("NamePanel", canvas);
    AddImage(root, nullptr, Palette::Dim);  // catches presses meant for what is behind
    GameObject* card = MakeRect("Card", root, kCenter, {0, -40}, {860, 760});
    AddImage(card, SlicedArt("ui/panel.svg", 64));
    auto* rise = card->AddComponent<TweenAnimation>();
    rise->kind = TweenAnimation::Kind::LocalMove;
    rise->from = {0, -300, 0};
    rise->to = {0, -40, 0};
    rise->duration = 0.4f;
    rise->ease = Ease::OutBack;
    rise->playOnEnable = true;
    GameObject* ribbon = MakeRect("Ribbon", card, kTop, {0, 10}, {820, 205});
    AddImage(ribbon, Art("ui/ribbon.svg", {1, 1}, 1024, 256))->raycastTarget = false;
    Text* heading = MakeKeyLabel("Title", ribbon, kCenter, {0, 18}, {620, 120}, "name.title", 58,
                                 Color::White())
                        ->GetComponent<Text>();
    heading->outlineWidth = 4;
    heading->outlineColor = Color(0.55f, 0.2f, 0.25f, 0.6f);

    GameObject* avatar = MakeRect("Avatar", card, kTop, {0, -275}, {150, 150});
    AddImage(avatar, Art("ui/profile_1.svg", {1, 1}))->raycastTarget = false;

    GameObject* well = MakeRect("NameField", card, kTop, {0, -440}, {740, 120});
    AddImage(well, SlicedArt("ui/well.svg", 48));
    auto* field = well->AddComponent<InputField>();
    field->characterLimit = SavedPrefs::kPlayerNameLimit;
    // The texts keep clear of the well's rounded ends, and a line's descenders inside it.
    const auto inside = [well](const char* name) {
        GameObject* o = MakeStretch(name, well);
        o->GetComponent<RectTransform>()->SetAnchorsAndOffsets({0, 0}, {1, 1}, {40, 10},
                                                               {-40, -10});
        return o;
    };
    Text* placeholder = AddText(inside("Placeholder"), "", 48, Palette::CocoaLight);
    Localize(placeholder, "name.placeholder");
    Text* typed = AddText(inside("Text"), "", 48, Palette::Cocoa);
    typed->wrap = false;
    field->placeholder = placeholder;
    field->textComponent = typed;

    Button* submit = MakeButton("SubmitButton", card, kTop, {0, -610}, {560, 140}, "green",
                                "name.submit", "play", nullptr);
    // Enter in the field is a press of the button.
    field->onSubmit.AddListener([b = Ref<Button>(submit)](const std::string&) {
        if (b && b->IsInteractable()) b->onClick.Invoke();
    });
    // Its text is set when a name is stored.
    GameObject* confirmation =
        MakeKeyLabel("Confirmation", root, kCenter, {0, -530}, {980, 140}, "", 50, Color::White());
    confirmation->GetComponent<Text>()->outlineWidth = 4;
    confirmation->GetComponent<Text>()->outlineColor = Color::FromHex(0x4E8A2E);
    confirmation->SetActive(false);
    root->SetActive(false);
    return {root, field, submit, confirmation->GetComponent<Text>()};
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

    const NamePanel panel = MakeNamePanel(canvas);
    screen->playerNamePanel = panel.root;
    screen->nameInputField = panel.field;
    screen->submitButton = panel.submit;
    screen->confirmationText = panel.confirmation;
}
}  // namespace

void RegisterLoadingScene() {
    SceneManager::RegisterScene("Loading", BuildLoading);
}
