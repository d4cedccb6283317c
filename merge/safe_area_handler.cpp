// Anchoring a rectangle to the safe area.
#include "merge/safe_area_handler.h"

void SafeAreaHandler::Start() {
    // Takes note of the present screen first, so that Update reacts only to later changes.
    screen_.Check();
    Fit();
}

void SafeAreaHandler::Update() {
    if (followScreenChanges && screen_.Check()) Fit();
}

void SafeAreaHandler::Fit() {
    RectTransform* rt = uiImage.get();
    if (!rt || Screen::width <= 0 || Screen::height <= 0) return;
    const float W = static_cast<float>(Screen::width), H = static_cast<float>(Screen::height);
    const Rect safe = Screen::safeArea();
    // Anchors are fractions of the screen: a safe band from 50 to 950 on a height of 1000 gives
    // 0.05 and 0.95.
    rt->SetAnchorsAndOffsets({safe.x / W, safe.y / H},
                             {(safe.x + safe.width) / W, (safe.y + safe.height) / H}, {0, 0},
                             {0, 0});
}
