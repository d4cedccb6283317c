// Small builders that the scene layouts share: pictures from resources, UI rectangles,
// images, labels and buttons laid out in canvas units (1080×1920 reference).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/color.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace Palette {
inline constexpr Color Cream = Color::FromHex(0xFFF6E6);
inline constexpr Color Cocoa = Color::FromHex(0x6B4636);
inline constexpr Color CocoaLight = Color::FromHex(0x885B49);
inline constexpr Color Coral = Color::FromHex(0xC0463A);
// A slider's fill, 3:1 against its track.
inline constexpr Color Leaf = Color::FromHex(0x3C7523);
inline constexpr Color Dim = Color(0.18f, 0.10f, 0.08f, 0.55f);
}  // namespace Palette

namespace Kit {

// A picture under resources/art, cached so that every layout shares one Sprite object.
std::shared_ptr<Sprite> Art(const std::string& path, Vector2 worldSize, float pictureW = 256,
                            float pictureH = 256);
// The same with a nine-slice border (picture pixels on every side).
std::shared_ptr<Sprite> SlicedArt(const std::string& path, float border, float pictureW = 256,
                                  float pictureH = 256);

// The ten candy pictures of a pack ("classic", "planets", "contrast") at a world size.
std::vector<std::shared_ptr<Sprite>> CandyPack(const std::string& pack, Vector2 worldSize);
Color TierColor(int tier);

// The board's pastel background, stretched over the safe area of any screen and tinted with
// a colour of the day.
GameObject* MakeBackground();

// A root canvas, its labels drawn at the saved text size.
GameObject* MakeCanvas(const std::string& name, int sortingOrder);
// A rectangle over the canvas's safe area (kept clear of a notch and a home bar), in which
// a screen lays out what must stay whole.
GameObject* MakeSafeArea(GameObject* canvas);
// The rectangles everything here is placed in (platform/ui/rect_transform.h).
using ::MakeRect;
using ::MakeStretch;
Image* AddImage(GameObject* o, std::shared_ptr<Sprite> sprite, Color color = Color::White());
Text* AddText(GameObject* o, const std::string& text, float size, Color color = Palette::Cocoa,
              TextAnchor align = TextAnchor::MiddleCenter);
// A label whose text the game sets (numbers, names).
GameObject* MakeLabel(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                      Vector2 size, const std::string& text, float fontSize,
                      Color color = Palette::Cocoa);
// A label that shows the current language's text of a language key.
GameObject* MakeKeyLabel(const std::string& name, GameObject* parent, Vector2 anchor,
                         Vector2 position, Vector2 size, const std::string& key, float fontSize,
                         Color color = Palette::Cocoa);
// Puts a label through a language key: it shows the key's text once a table is loaded.
void Localize(Text* label, const std::string& key);
// A chunky button ("green", "pink", "blue", "cream") with an optional icon and a caption
// given by its language key ("" for none).
Button* MakeButton(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                   Vector2 size, const std::string& style, const std::string& caption,
                   const std::string& icon, std::function<void()> onClick);
// A rounded cream card.
GameObject* MakeCard(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                     Vector2 size);

// A full-screen dimmed layer holding a card with a ribbon heading (given by its language
// key), made hidden: the look of every panel over the board. The card slides up when the
// panel first shows; the layer catches presses so nothing reaches what is under it. What
// closes the card (a row of buttons) may set its height afterwards.
struct Panel {
    GameObject* root;
    GameObject* card;
};
Panel MakePanel(const std::string& name, GameObject* canvas, const std::string& headingKey,
                Vector2 cardSize = {860, 600});
// A panel that opens again and again (settings, assists, how to play): it slides in each
// time it shows, and its shorter ribbon leaves the card's top right corner to a close button.
Panel MakeReopeningPanel(const std::string& name, GameObject* canvas, const std::string& headingKey,
                         Vector2 cardSize);
// The card of a panel under its ribbon and heading, centred on its parent. The heading
// shows the key's text, or is left for code to fill when the key is empty.
struct RibbonCard {
    GameObject* card;
    Text* heading;
};
RibbonCard MakeRibbonCard(const std::string& name, GameObject* parent, Vector2 cardSize,
                          const std::string& headingKey);

// A round icon button (pause, power-ups).
Button* MakeRoundButton(const std::string& name, GameObject* parent, Vector2 anchor,
                        Vector2 position, float diameter, const std::string& icon, Color iconTint,
                        std::function<void()> onClick);

}  // namespace Kit
