// The candy pile and the outlined name.
#include "scenes/title_art.h"

#include "scenes/scene_kit.h"

using namespace Kit;

// Builds the logo from six candy images placed around the centre of one rectangle, with a
// localized, outlined title below them, both hung from the parent's top middle.
void MakeTitleArt(GameObject* parent, const std::string& titleKey) {
    constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f};
    GameObject* logo = MakeRect("Logo", parent, kTop, {0, -430}, {900, 400});
    const auto candies = CandyPack("classic", {1, 1});
    // tier indexes the CandyPack list, so it must stay within 0 to 9; x and y are offsets from the
    // logo's centre and d is the picture's width and height.
    const struct {
        int tier;
        float x, y, d;
    } pile[] = {
        {6, -230, -60, 220}, {4, 40, -90, 180}, {7, 260, -40, 240},
        {2, -60, 85, 135},   {0, 120, 95, 105}, {3, -330, 105, 145},
    };
    for (const auto& c : pile)
        AddImage(MakeRect("Candy", logo, kCenter, {c.x, c.y}, {c.d, c.d}), candies[c.tier])
            ->raycastTarget = false;
    Text* title =
        MakeKeyLabel("Title", parent, kTop, {0, -720}, {1000, 210}, titleKey, 140, Color::White())
            ->GetComponent<Text>();
    title->outlineWidth = 8;
    title->outlineColor = Color::FromHex(0xC0485A);
}
