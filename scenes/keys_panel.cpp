// The keys card: a row for each action (its caption, the power-ups with their icons, and a
// button with the key it has), a line saying what to do or what happened, and the button
// that gives every action its first key back.
#include "scenes/keys_panel.h"

#include <string>

#include "frontend/keys_panel_controller.h"
#include "frontend/panel_growth.h"
#include "localization/localized_text.h"
#include "platform/ui/key_navigation.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kLeft{0, 0.5f};
constexpr float kCardWidth = 960;
// The centre of the first row, not its upper edge: at 112 high it spans -159 to -271.
constexpr float kFirstRow = -215;
constexpr float kRowHeight = 112;
constexpr Vector2 kKeyButton{330, 96};
constexpr float kBelowLast = 64;

// Answers the bare name of the art, to which the caller adds the folder and the extension. Null
// means that the action has no icon and its caption starts further left.
const char* IconOf(PlayAction action) {
    switch (action) {
        case PlayAction::PowerUp1:
            return "powerup_remove";
        case PlayAction::PowerUp2:
            return "powerup_bigger";
        case PlayAction::PowerUp3:
            return "powerup_small";
        default:
            return nullptr;
    }
}
}  // namespace

KeysPanelController* BuildKeysPanel(GameObject* canvas) {
    // The height of 1200 is provisional; it is set again once the number of rows is known.
    Panel p = MakeReopeningPanel("KeysPanel", canvas, "keys.title", {kCardWidth, 1200});
    auto* controller = p.root->AddComponent<KeysPanelController>();
    Ref<KeysPanelController> c(controller);
    // Too narrow for a grown card, a row puts its key under its caption.
    auto* growth = p.root->GetComponent<PanelGrowth>();
    // The PanelGrowth must already be on the root, put there by MakeReopeningPanel. The loop below
    // hands it each action's row; the status line and the reset button are not among them.
    growth->reflows = true;
    // Placed from the card's top, near its right corner, so it takes no part in the running y
    // below.
    Button* close = MakeRoundButton("CloseButton", p.card, kTop, {kCardWidth / 2 - 70, -30}, 112,
                                    "close", Palette::CocoaLight, [c] {
                                        if (c) c->Close();
                                    });
    p.root->AddComponent<BackButton>()->button = close;

    float y = kFirstRow;
    for (PlayAction action : KeyBindings::kActions) {
        GameObject* row = MakeRect(std::string(KeyBindings::ActionName(action)) + "Row", p.card,
                                   kTop, {0, y}, {kCardWidth - 80, kRowHeight});
        growth->AddRow(row);
        float captionLeft = 20;
        if (const char* icon = IconOf(action)) {
            AddImage(MakeRect("Icon", row, kLeft, {60, 0}, {84, 84}),
                     Art("ui/" + std::string(icon) + ".svg", {1, 1}, 128, 128))
                ->raycastTarget = false;
            captionLeft = 120;
        }
        // The caption ends at 510 with or without an icon: 20 + 490, or 120 + 390. The key button
        // spans 540 to 870 of the 880 wide row, which leaves a gap of 30.
        const float captionWidth = kCardWidth - 80 - kKeyButton.x - 40 - captionLeft;
        GameObject* caption =
            MakeKeyLabel("Caption", row, kLeft, {captionLeft + captionWidth / 2, 0},
                         {captionWidth, kRowHeight}, KeyBindings::CaptionKey(action), 44);
        caption->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;

        // The action is captured by value, so each button keeps its own after the loop has moved
        // on.
        Button* button = MakeButton("Key", row, {1, 0.5f}, {-kKeyButton.x / 2 - 10, 0}, kKeyButton,
                                    "cream", "", "", [c, action] {
                                        if (c) c->Listen(action);
                                    });
        // Two labels share one spot on the button: this one has a translated text, the next takes
        // plain text and starts empty. The controller gets both, and only one should show text at
        // a time.
        GameObject* named =
            MakeKeyLabel("Name", button->gameObject(), kCenter, {0, 6},
                         {kKeyButton.x - 40, kKeyButton.y - 20}, "keys.name_space", 38);
        named->GetComponent<Text>()->wrap = false;
        GameObject* letter = MakeLabel("Letter", button->gameObject(), kCenter, {0, 6},
                                       {kKeyButton.x - 40, kKeyButton.y - 20}, "", 44);
        controller->rows.push_back(
            {action, button, named->GetComponent<Text>(), letter->GetComponent<Text>()});
        y -= kRowHeight;
    }

    // y is now where another row's centre would be, 56 below the last row's edge, so the status
    // line starts 76 below that row.
    y -= 20;
    GameObject* line = MakeKeyLabel("Status", p.card, kTop, {0, y - 50}, {kCardWidth - 120, 100},
                                    "keys.hint", 36, Palette::CocoaLight);
    controller->status = line->GetComponent<Text>();
    y -= 100 + 20;
    MakeButton("ResetButton", p.card, kTop, {0, y - 55}, {620, 110}, "cream", "keys.reset",
               "restart", [c] {
                   if (c) c->ResetToDefaults();
               });
    y -= 110;
    // For n actions the height is 215 + 112n + 20 + 120 + 110 + 64, or 529 + 112n: eight rows
    // would give 1425.
    RectOf(p.card)->sizeDelta.y = -y + kBelowLast;
    return controller;
}
