// The how-to-play card: four short paragraphs, each beside a small picture of what it
// tells (a merging pair, the dashed line, a stock well, the clock), and a button that
// closes it. The paragraphs wrap, and shrink only for the longest translations.
#include "scenes/how_to_play_panel.h"

#include <string>

#include "frontend/how_to_play_controller.h"
#include "platform/graphics/tween_animation.h"
#include "platform/ui/key_navigation.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
// Offsets from kTop run downwards as negative y; offsets from kLeft start at the middle of a row's
// left edge.
constexpr Vector2 kTop{0.5f, 1}, kLeft{0, 0.5f};
constexpr float kCardWidth = 960;
constexpr float kFirstRow = -150;  // under the ribbon
constexpr float kIconSize = 120;
// 960 - 80 - 120 - 60 = 700: the row is 80 narrower than the card, and the text gets what the icon
// and its margins leave.
constexpr float kTextWidth = kCardWidth - 80 - kIconSize - 60;
constexpr Vector2 kButton{520, 140};
constexpr float kBelowLast = 64;
constexpr Color kLineCoral = Color::FromHex(0xE0574A);

// The art is centred at the given point, measured from the middle of the row's left edge, and
// takes no raycasts.
void Picture(GameObject* row, const std::string& name, Vector2 at, float size,
             std::shared_ptr<Sprite> art) {
    AddImage(MakeRect(name, row, kLeft, at, {size, size}), std::move(art))->raycastTarget = false;
}
}  // namespace

HowToPlayController* BuildHowToPlayPanel(GameObject* canvas) {
    // The height of 1200 is provisional; the end of this function replaces it with one worked out
    // from the rows and the button.
    Panel p = MakeReopeningPanel("HowToPlayPanel", canvas, "howto.title", {kCardWidth, 1200});
    auto* controller = GameObject::Create("HowToPlay")->AddComponent<HowToPlayController>();
    controller->panel = p.root;
    Ref<HowToPlayController> c(controller);

    const auto candies = CandyPack("classic", {1, 1});
    // The height is the whole row's, so a change to one moves every later row and the button and
    // resizes the card.
    struct Section {
        const char* name;
        const char* key;
        float height;
    };
    const Section sections[] = {
        {"Merge", "howto.merge", 210},
        {"Line", "howto.line", 210},
        {"Stock", "howto.stock", 260},
        {"Modes", "howto.modes", 260},
    };
    float y = kFirstRow;
    for (const Section& s : sections) {
        // y is the row's upper edge, so its centre lies half a height lower: Merge starts at -150
        // and is centred at -255, and Line then starts at -360.
        GameObject* row = MakeRect(std::string(s.name) + "Row", p.card, kTop, {0, y - s.height / 2},
                                   {kCardWidth - 80, s.height});
        const float iconX = 20 + kIconSize / 2;
        const std::string name = s.name;
        // The name picks the picture, and the last branch takes any name not listed, so a new
        // section shows the clock until it has a branch of its own.
        if (name == "Merge") {
            Picture(row, "Candy", {iconX - 22, 18}, 74, candies[0]);
            Picture(row, "Candy", {iconX + 22, 18}, 74, candies[0]);
            Picture(row, "Merged", {iconX, -34}, 84, candies[1]);
        } else if (name == "Line") {
            // Dashes 30 wide at steps of 44 have centres at 36, 80 and 124, so they span 21 to
            // 139, inside the icon's 20 to 140.
            Picture(row, "Candy", {iconX, 6}, 90, candies[2]);
            // The jar's dashed coral line, three dashes of it, across the candy.
            for (int d = -1; d <= 1; ++d)
                AddImage(MakeRect("Dash", row, kLeft, {iconX + 44.0f * d, -6}, {30, 9}), nullptr,
                         kLineCoral)
                    ->raycastTarget = false;
        } else if (name == "Stock") {
            AddImage(MakeRect("Well", row, kLeft, {iconX, 0}, {kIconSize, kIconSize}),
                     SlicedArt("ui/well.svg", 64))
                ->raycastTarget = false;
            Picture(row, "Candy", {iconX, 0}, 84, candies[0]);
        } else {
            Picture(row, "Clock", {iconX, 0}, 100, Art("ui/clock.svg", {1, 1}, 128, 128));
        }
        // Centred at 120 + 60 + 350 = 530, the text spans 180 to 880, which is the row's right
        // edge.
        GameObject* text = MakeKeyLabel("Text", row, kLeft, {kIconSize + 60 + kTextWidth / 2, 0},
                                        {kTextWidth, s.height - 20}, s.key, 38);
        text->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
        y -= s.height;
    }
    y -= 30;
    Button* close = MakeButton("CloseButton", p.card, kTop, {0, y - kButton.y / 2}, kButton,
                               "green", "common.close", "", [c] {
                                   if (c) c->Close();
                               });
    p.root->AddComponent<BackButton>()->button = close;
    // The rows end at -1090 and the gap makes y -1120; the button reaches 140 lower, so the height
    // is 1260 + 64 = 1324.
    RectOf(p.card)->sizeDelta.y = -(y - kButton.y) + kBelowLast;
    return controller;
}
