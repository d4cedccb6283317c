// What a frame shows, as a flat list in drawing order: world sprites, sparks and world
// texts by sorting order through the main camera, then the UI canvases by sorting order.
// Pure logic, so tests and benchmarks can look at it; the SDL renderer turns it into
// pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/screen.h"
#include "platform/ui/text.h"

struct DrawItem {
    enum class Kind { Picture, Solid, Text };
    Kind kind = Kind::Picture;
    Rect dest;           // screen pixels, origin bottom left, before rotation
    float rotation = 0;  // degrees counter-clockwise about the centre of dest
    Color color;

    // Picture
    std::shared_ptr<Sprite> sprite;
    int spriteVersion = 0;  // the sprite's version when the list was built
    bool flipX = false, flipY = false;
    bool sliced = false;
    float borderScale = 1;  // screen pixels per picture pixel of a sliced border
    float fill = 1;         // the left part of the picture shown (filled images)

    // Text
    std::string text;
    float pixelSize = 0;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    bool richText = true;
    float lineSpacing = 1;
    float outlinePixels = 0;
    Color outlineColor;
    float minPixelSize = 0;  // shrinks to fit its box down to this size; 0: never shrinks
    bool caret = false;
    int caretByte = -1;  // where in text the caret stands; -1: after it

    // The object it came from (for picking in tools); valid for the frame only.
    const void* source = nullptr;
};

class Scene;

class DrawList {
  public:
    std::vector<DrawItem> items;
    // Refills the list from the active scene; the background is the main camera's colour.
    void Build();
    // What a scene held back by a background load will draw once it wakes (its first
    // frame, as the layout left it), for preparing its pictures and fonts.
    void BuildHeld(const Scene& scene);
    // Whether drawing this list gives the same picture as drawing the other: the same
    // background and items in the same order, placed, turned, tinted and worded alike, the
    // same pictures at the same versions (where an item came from does not count).
    bool LooksLike(const DrawList& other) const;
    Color background = Color::FromHex(0xFDF1E4);
};
