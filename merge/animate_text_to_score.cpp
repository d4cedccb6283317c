// Placing the fly-text over the board and flying it home on scaled frame time.
#include "merge/animate_text_to_score.h"

#include <algorithm>

#include "merge/emitter_controller.h"
#include "platform/base/motion.h"
#include "platform/base/time.h"
#include "platform/graphics/tween_animation.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"

namespace {
// The text starts at three times its size and shrinks to half of that on its way.
constexpr float kStartScale = 3;

// The point of a screen position in a rectangle's own space (relative to its pivot).
Vector2 ScreenToLocal(const RectTransform& rect, Vector2 screen) {
    // Subtracting the pivot and dividing by the scale undoes the placement: screen x 500 with
    // pivot 400 and scale 2 gives 50. An axis scaled to zero yields 0 instead of a division by
    // zero.
    const RectTransform::Placement p = rect.ComputePlacement();
    return {p.scale.x != 0 ? (screen.x - p.pivotScreen.x) / p.scale.x : 0,
            p.scale.y != 0 ? (screen.y - p.pivotScreen.y) / p.scale.y : 0};
}

void Arrive(int targetIndex, GameObject* target) {
    if (EmitterController::Instance) EmitterController::Instance->AddDropableCandy(targetIndex);
    for (TweenAnimation* anim : target->GetComponentsInChildren<TweenAnimation>(true)) {
        // The search also returns animations of child objects; just those on the slot itself
        // restart.
        if (anim->gameObject() == target) anim->Restart();
    }
    if (SFXController::Instance) SFXController::Instance->PlayAddCandy();
}
}  // namespace

void AnimateTextToScore::Start() {
    if (!mainCamera) mainCamera = Camera::main();
}

void AnimateTextToScore::SpawnAnimatedText(Vector3 worldPosition, int targetIndex) {
    if (!animatedTextPrefab || targetIndex < 0 || targetIndex >= static_cast<int>(targets.size()) ||
        !targets[targetIndex])
        return;
    RectTransform* target = targets[targetIndex].get();
    Canvas* canvas = target->canvas();
    if (!canvas) return;
    GameObject* text = Instantiate(animatedTextPrefab.get(), canvas->gameObject(), 1);
    Camera* cam = mainCamera ? mainCamera.get() : Camera::main();
    if (RectTransform* rect = RectOf(text); rect && cam) {
        Vector2 screen = cam->WorldToScreenPoint(worldPosition).xy();
        // Whole on the screen from its first frame, however low the merge (the board may
        // fill the screen's height).
        const Vector2 half = rect->size() * (0.5f * kStartScale * canvas->scaleFactor());
        const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
        if (2 * half.x < w) screen.x = std::clamp(screen.x, half.x, w - half.x);
        if (2 * half.y < h) screen.y = std::clamp(screen.y, half.y, h - half.y);
        if (RectTransform* canvasRect = RectOf(canvas->gameObject()))
            rect->SetAnchoredPosition(ScreenToLocal(*canvasRect, screen));
    }
    StartCoroutine(Fly(Ref<GameObject>(text), targetIndex));
}

Routine AnimateTextToScore::Fly(Ref<GameObject> text, int targetIndex) {
    Ref<RectTransform> target = targets[targetIndex];
    if (!text || !target) co_return;
    // Moved under the slots' row, the text keeps the point of the screen where the merge
    // was: its position is taken anew in the row's own space (the canvas's would put it as
    // far from the row as the merge is from the canvas's middle, under the screen's edge).
    RectTransform* rect = RectOf(text.get());
    if (!rect) co_return;
    const Vector2 screen = rect->ScreenCenter();
    GameObject* row = target->gameObject()->parent();
    text->SetParent(row, true);
    rect = RectOf(text.get());
    if (!rect) co_return;
    // The row may be drawn larger than the canvas (the HUD beside the jar scales its
    // columns): the text keeps the size it has on the screen.
    float rowScale = 1;
    if (RectTransform* rowRect = row ? RectOf(row) : nullptr) {
        rect->SetAnchoredPosition(ScreenToLocal(*rowRect, screen));
        const Canvas* canvas = rowRect->canvas();
        const float canvasScale = canvas ? canvas->scaleFactor() : 0;
        const float drawn = rowRect->ComputePlacement().scale.x;
        if (canvasScale > 0 && drawn > 0) rowScale = drawn / canvasScale;
    }
    const Vector2 start = rect->anchoredPosition;
    const Vector3 goal3 = target->transform().localPosition;
    const Vector2 goal{goal3.x, goal3.y};
    float elapsed = 0;
    // With less motion the "+1" does not fly: the slot takes it at once.
    while (!Motion::Reduced() && elapsed < moveDuration) {
        elapsed += Time::deltaTime;
        const float t = std::clamp(elapsed / moveDuration, 0.0f, 1.0f);
        rect->SetAnchoredPosition(start + (goal - start) * t);
        text->transform.SetUniformScale(kStartScale * (1 - 0.5f * t) / rowScale);
        co_await NextFrame();
        if (!text || !target) co_return;
        rect = RectOf(text.get());
        if (!rect) co_return;
    }
    // A text still flying when the game ended brings nothing: the slot does not pulse.
    if (!GameController::IsGameOver()) Arrive(targetIndex, target->gameObject());
    rect->SetAnchoredPosition(goal);
    Destroy(text.get());
}
