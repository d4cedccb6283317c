// A root of UI drawn over the world, scaled from its reference resolution to the screen.
#pragma once

#include "platform/base/vector.h"
#include "platform/scene/component.h"

enum class CanvasScaleMode {
    // Scale = min(safe w / ref w, safe h / ref h): the whole reference rectangle always
    // fits in the screen's safe area, a longer or wider screen adds room along its longer
    // side. Nothing laid out for 1080×1920 is ever cut off on a taller phone (20:9), a wider
    // window or under a notch.
    Expand,
    // The usual blend of width and height scales: exp(lerp(log sw, log sh, match)).
    MatchWidthOrHeight,
};

// Put on a root object together with a RectTransform; the canvas covers the whole screen and
// the RectTransform is driven to its size. Canvases draw in ascending sortingOrder (later
// made first among equals), over all world sprites unless they are a backdrop behind the
// world. Awake installs the event system.
class Canvas : public Component {
  public:
    int sortingOrder = 0;
    // A backdrop: drawn before the world's sprites instead of over them, and a press on it
    // goes first to a 3D collider of the world in front of it (a tappable decoration),
    // unless what it hits there is an interactable control.
    bool behindWorld = false;
    Vector2 referenceResolution{1080, 1920};
    CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
    float matchWidthOrHeight = 0.5f;
    // Every label under this canvas is drawn this many times its font size, as large as its
    // rectangle lets it be: a label that would not fit shrinks back, down to the smallest
    // size it would take at 1 (Text::minFontScale), so a larger text never cuts one off.
    float textScale = 1;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas size in canvas units (the screen divided by scaleFactor()).
    Vector2 size() const;

    void Awake() override;

    // The drawing order of root canvases: backdrops first, then by sorting order.
    static bool DrawsBefore(const Canvas* a, const Canvas* b) {
        if (a->behindWorld != b->behindWorld) return a->behindWorld;
        return a->sortingOrder < b->sortingOrder;
    }
};

// A part of a canvas that grows with the interface size through its own scale (a panel's
// card drawn larger): its labels take only what the text size asks beyond that growth, so
// a card grown to twice its size with the text at 200 % draws its labels at twice theirs.
class SizeScope : public Component {
  public:
    float grownBy = 1;
};
