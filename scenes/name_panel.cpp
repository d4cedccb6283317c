// The name panel's layout.
#include "scenes/name_panel.h"

#include "platform/graphics/tween_animation.h"
#include "platform/ui/input_field.h"
#include "platform/ui/key_navigation.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f};
}  // namespace

GameObject* BuildNamePanel(GameObject* canvas, PlayerNameStep* step, bool closable) {
    GameObject* root = MakeStretch("NamePanel", canvas);
    AddImage(root, nullptr, Palette::Dim);  // catches presses meant for what is behind
    GameObject* card = MakeRect("Card", root, kCenter, {0, -40}, {860, 800});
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
    // A screen reader hears the panel's question as the box's name.
    field->accessibleKey = "name.title";
    // The texts keep clear of the well's rounded ends, of the counter at its right end, and
    // a line's descenders inside it.
    const auto inside = [well](const char* name, float right) {
        GameObject* o = MakeStretch(name, well);
        o->GetComponent<RectTransform>()->SetAnchorsAndOffsets({0, 0}, {1, 1}, {40, 10},
                                                               {-right, -10});
        return o;
    };
    Text* placeholder = AddText(inside("Placeholder", 150), "", 48, Palette::CocoaLight);
    Localize(placeholder, "name.placeholder");
    Text* typed = AddText(inside("Text", 150), "", 48, Palette::Cocoa);
    typed->wrap = false;
    field->placeholder = placeholder;
    field->textComponent = typed;
    // "7/16": how much of the limit the name takes; a name cut at the limit shows it full.
    Text* counter = AddText(MakeRect("Counter", well, {1, 0.5f}, {-80, 0}, {110, 60}), "", 34,
                            Palette::CocoaLight, TextAnchor::MiddleRight);
    counter->wrap = false;

    // Shown when "Let's go!" finds no name in the field.
    Text* empty = MakeKeyLabel("EmptyName", card, kTop, {0, -535}, {760, 60}, "name.empty", 36,
                               Palette::Coral)
                      ->GetComponent<Text>();
    empty->gameObject()->SetActive(false);

    Button* submit = MakeButton("SubmitButton", card, kTop, {0, -650}, {560, 140}, "green",
                                "name.submit", "play", nullptr);
    // Enter in the field is a press of the button.
    field->onSubmit.AddListener([b = Ref<Button>(submit)](const std::string&) {
        if (b && b->IsInteractable()) b->onClick.Invoke();
    });
    if (closable) {
        Button* close = MakeRoundButton("CloseButton", card, {1, 1}, {-60, -60}, 110, "close",
                                        Palette::CocoaLight, [s = Ref<PlayerNameStep>(step)] {
                                            if (s) s->CloseNamePanel();
                                        });
        root->AddComponent<BackButton>()->button = close;
    }
    // Its text is set when a name is stored.
    GameObject* confirmation =
        MakeKeyLabel("Confirmation", root, kCenter, {0, -570}, {980, 140}, "", 50, Color::White());
    confirmation->GetComponent<Text>()->outlineWidth = 4;
    confirmation->GetComponent<Text>()->outlineColor = Color::FromHex(0x4E8A2E);
    confirmation->SetActive(false);
    root->SetActive(false);

    step->playerNamePanel = root;
    step->nameInputField = field;
    step->submitButton = submit;
    step->confirmationText = confirmation->GetComponent<Text>();
    step->nameCounter = counter;
    step->emptyNameLine = empty;
    return root;
}
