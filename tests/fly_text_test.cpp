// The "+1" that a merge sends to a stock slot: it starts where the merge was, stays on the
// screen all the way (at every screen shape) and lands on its slot, which counts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/animate_text_to_score.h"
#include "merge/emitter_controller.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "scenes/play_scene.h"

namespace {

// The active "+1" texts in the scene's main canvas.
void FlyTexts(GameObject* o, std::vector<GameObject*>* out) {
    for (const auto& child : o->children()) {
        if (child->name.rfind("FlyText", 0) == 0 && child->activeInHierarchy())
            out->push_back(child.get());
        FlyTexts(child.get(), out);
    }
}

TEST(FlyTextTest, ThePlusOneStartsAtTheMergeStaysOnScreenAndLandsOnItsSlot) {
    RegisterPlayScenes();
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1080, 1920}, Size{720, 1280}, Size{1920, 1080}}) {
        // Merges low in the jar (the usual case: the smallest candies, 0.68 units across,
        // resting on the floor), in the middle, and off to one side.
        const float low = PlayLayout::kFloorY + 0.34f;
        for (const Vector3 merge : {Vector3{0, low, 0}, Vector3{0, 0, 0}, Vector3{2, -3, 0}}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         " merge at y " + std::to_string(merge.y));
            HeadlessHost::Options options;
            options.width = size.width;
            options.height = size.height;
            HeadlessHost host(options);
            host.LoadScene("FreeMode");
            host.Frame();
            auto* fly = FindObjectOfType<AnimateTextToScore>();
            ASSERT_NE(fly, nullptr);
            EmitterController& emitter = *EmitterController::Instance;
            const int before = emitter.AvailablesCount[1];
            const Vector2 mergeOnScreen = Camera::main()->WorldToScreenPoint(merge).xy();
            fly->SpawnAnimatedText(merge, 1);
            GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
            bool first = true;
            for (int f = 0; f < 120; ++f) {
                host.Frame();
                std::vector<GameObject*> texts;
                FlyTexts(canvas, &texts);
                if (texts.empty()) break;
                ASSERT_EQ(texts.size(), 1u);
                const Rect r = RectOf(texts[0])->ScreenRect();
                if (first) {
                    const Vector2 c = RectOf(texts[0])->ScreenCenter();
                    EXPECT_NEAR(c.x, mergeOnScreen.x, size.height * 0.05f);
                    EXPECT_NEAR(c.y, mergeOnScreen.y, size.height * 0.05f);
                    first = false;
                }
                EXPECT_GE(r.y, 0) << "frame " << f;
                EXPECT_LE(r.y + r.height, size.height) << "frame " << f;
                EXPECT_GE(r.x, 0) << "frame " << f;
                EXPECT_LE(r.x + r.width, size.width) << "frame " << f;
            }
            EXPECT_FALSE(first) << "no +1 was seen";
            EXPECT_EQ(emitter.AvailablesCount[1], before + 1);
        }
    }
}

}  // namespace
