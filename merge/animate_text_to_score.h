// The fly-text of a small merge: a label appears over the merge point, flies to its
// stock slot while shrinking, and adds one candy to that slot when it arrives.
#pragma once

#include <vector>

#include "platform/scene/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/routine.h"
#include "platform/ui/rect_transform.h"

class AnimateTextToScore : public Component {
  public:
    Ref<GameObject> animatedTextPrefab;
    std::vector<Ref<RectTransform>> targets;  // stock slots 0, 1, 2
    float moveDuration = 1;
    Ref<Camera> mainCamera;

    // The first live one of the scene; merges refill the stock only when it exists.
    static inline Ref<AnimateTextToScore> Instance;

    void SpawnAnimatedText(Vector3 worldPosition, int targetIndex);

    void Awake() override {
        if (!Instance) Instance = this;
    }
    void Start() override;

  private:
    Routine Fly(Ref<GameObject> text, int targetIndex);
};
