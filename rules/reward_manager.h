// A panel that reveals a fresh handful of rewards each time it is shown: one to three
// entries drawn at random from a list, each a picture and "+" with its amount. It only
// shows them; nothing here credits them to the player.
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

struct RewardItem {
    std::shared_ptr<Sprite> image;
    int amount = 0;
};

class RewardManager : public Component {
  public:
    // Laid out by the scene. allRewards must hold one item at least; the template must have
    // the children "RewardImage" (an image) and "RewardAmountText" (a label).
    std::vector<RewardItem> allRewards;
    int numberOfRewards = 3;  // how many entries the last reveal made
    Ref<GameObject> rewardPrefab;
    Ref<GameObject> rewardContainer;
    std::vector<Ref<GameObject>> instantiatedRewards;  // the last reveal's entries

    // Destroys the previous entries and makes 1 to 3 new ones.
    void RewardMultipleItems();
    // One item of allRewards, each equally likely.
    RewardItem GetRandomReward() const;
    void ClearPreviousRewards();

    void OnEnable() override { RewardMultipleItems(); }
};
