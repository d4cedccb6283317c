// Popping "+N" over a merge.
#include "merge/score_pop_controller.h"

#include <string>

#include "platform/base/motion.h"
#include "platform/base/trace.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"
#include "platform/ui/world_text.h"

// Clones the pop template at the merge point, writes the points into its text and leaves the rest
// to tweens and a timed destroy. No pop is stored here, so several can overlap. Growth and rise
// depend on the motion setting, while the fade and the removal after duration run either way.
void ScorePopController::Spawn(Vector3 worldPosition, int points) {
    if (!popPrefab || points <= 0) return;
    GameObject* pop =
        Instantiate(popPrefab.get(), Vector3(worldPosition.x, worldPosition.y, 0), 0, nullptr, 1);
    auto* text = pop->GetComponent<WorldText>();
    if (!text) {
        Destroy(pop);
        return;
    }
    text->text = std::string("+").append(std::to_string(points));
    const Color ink = text->color, outline = text->outlineColor;
    // With less motion the "+N" stands where the merge was and only fades.
    if (!Motion::Reduced()) {
        pop->transform.SetUniformScale(0.5f);
        Tween::Scale(pop, Vector3(1, 1, 1), duration * 0.3f).SetEase(Ease::OutBack);
        Tween::Move(pop, Vector3(worldPosition.x, worldPosition.y + rise, 0), duration)
            .SetEase(Ease::OutQuad);
    }
    // Holds its colour for the first half, then fades out.
    Ref<WorldText> label(text);
    // The label is held as a Ref and tested on each step, since the text may be gone by then. The
    // fade multiplies the template's own alpha, so 0.8 becomes 0.4 halfway. Delay and fade take
    // half of duration each and end as the pop is destroyed.
    Tween::Value(pop, 1.0f, 0.0f, duration * 0.5f, [label, ink, outline](float a) {
        if (!label) return;
        label->color = Color(ink.r, ink.g, ink.b, ink.a * a);
        label->outlineColor = Color(outline.r, outline.g, outline.b, outline.a * a);
    }).SetDelay(duration * 0.5f);
    Destroy(pop, duration);
    Trace::Emit("scorePop", {{"points", points}, {"x", worldPosition.x}, {"y", worldPosition.y}});
}
