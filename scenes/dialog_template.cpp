// The dialog template's layout, in the look of the HUD's panels: a dimmed screen, a cream
// card under a ribbon with the heading, the picture on the left of the description, and a
// confirming and a declining button side by side.
#include "scenes/dialog_template.h"

#include "ads/dialog_box.h"
#include "platform/ui/key_navigation.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kCenter{0.5f, 0.5f}, kBottom{0.5f, 0};

Button* DialogButton(const std::string& name, GameObject* card, float x, const std::string& style) {
    // Its caption is the name the dialog is opened with.
    Button* b = MakeButton(name, card, kBottom, {x, 135}, {360, 140}, style, "", "", nullptr);
    const Color ink = style == "cream" ? Palette::Cocoa : Color::White();
    GameObject* caption =
        MakeLabel("Caption", b->gameObject(), kCenter, {0, 8}, {320, 140}, "", 50, ink);
    Text* t = caption->GetComponent<Text>();
    t->wrap = false;  // one line, smaller when it must be, as every button caption
    t->outlineWidth = style == "cream" ? 0 : 3;
    t->outlineColor = Color(0, 0, 0, 0.25f);
    return b;
}
}  // namespace

GameObject* BuildDialogTemplate(GameObject* parent) {
    GameObject* root = MakeStretch("DialogBox", parent);
    AddImage(root, nullptr, Palette::Dim);  // a modal: presses stop here
    auto* box = root->AddComponent<DialogBox>();

    // The heading is the text the dialog is opened with; its own slide is the dialog's.
    RibbonCard card = MakeRibbonCard("Dialog", root, {860, 660}, "");
    box->dialog = RectOf(card.card);
    box->heading = card.heading;

    GameObject* picture = MakeRect("DisplayImage", card.card, kCenter, {-270, 50}, {180, 180});
    box->displayImage = AddImage(picture, nullptr);
    box->displayImage->raycastTarget = false;
    box->displayImage->preserveAspect = true;
    GameObject* description = MakeLabel("Description", card.card, kCenter, {110, 50}, {560, 260},
                                        "", 46, Palette::CocoaLight);
    box->description = description->GetComponent<Text>();

    box->positiveButton = DialogButton("PositiveButton", card.card, -190, "green");
    box->negativeButton = DialogButton("NegativeButton", card.card, 190, "cream");
    root->AddComponent<BackButton>()->button = box->negativeButton.get();
    root->SetActive(false);
    return root;
}
