// Dresses a play scene in the chosen candy skin pack when the scene starts: the candy
// table, the stock slot images and the pictures the scene lists.
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/sprite.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/component.h"
#include "platform/ui/image.h"

struct CandiesPackSprites {
    std::vector<std::shared_ptr<Sprite>> AllSprites;  // entry k pictures tier k
};

class CandiesPackController : public Component {
  public:
    std::vector<std::shared_ptr<CandiesPackSprites>> AllPacks;  // pack n is entry n - 1
    std::vector<Ref<SpriteRenderer>> InGameRenderers;
    std::vector<Ref<Image>> DropableCandies;
    std::vector<Ref<Image>> UIGameRenderers;

    // The chosen pack's pictures (pack 1 when the saved choice names no pack).
    const std::vector<std::shared_ptr<Sprite>>& GetCandiesPacks() const;

    void Awake() override;

  private:
    const CandiesPackSprites* ChosenPack() const;
};
