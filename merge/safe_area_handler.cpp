// Anchoring a rectangle to the safe area.
#include "merge/safe_area_handler.h"

void SafeAreaHandler::Start() {
    Fit();
}

void SafeAreaHandler::Update() {
    if (!followScreenChanges) return;
    const Vector2 screen{static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
    if (screen == fittedScreen_ && Screen::safeArea() == fittedSafeArea_) return;
    Fit();
}

void SafeAreaHandler::Fit() {
    fittedScreen_ = {static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
    fittedSafeArea_ = Screen::safeArea();
    RectTransform* rt = uiImage.get();
    if (!rt || Screen::width <= 0 || Screen::height <= 0) return;
    const float W = fittedScreen_.x, H = fittedScreen_.y;
    const Rect& safe = fittedSafeArea_;
    rt->SetAnchorsAndOffsets({safe.x / W, safe.y / H},
                             {(safe.x + safe.width) / W, (safe.y + safe.height) / H}, {0, 0},
                             {0, 0});
}
