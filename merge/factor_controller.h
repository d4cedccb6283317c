// Size, mass and picture of a candy by its value. The per-tier numbers are fixed; the
// pictures come from the scene (and are replaced by the chosen skin pack).
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"

class FactorController : public Component {
  public:
    // Indexed by picture index: 2 → 0 … 1024 → 9.
    std::vector<std::shared_ptr<Sprite>> sprites;

    static inline Ref<FactorController> Instance;

    // Values 2 … 1024 have their own rows; any other value takes scale 0.2, mass 1, picture 0.
    static float GetScaleFactor(int value);
    static float GetMassFactor(int value);
    static int GetPictureIndex(int value);
    // The picture of that value; a table too short for it gives its last picture (with
    // one warning), an empty table gives null.
    std::shared_ptr<Sprite> GetSpriteFactor(int value) const;

    void Awake() override { Instance = this; }
};
