// The reward reveal.
#include "rules/reward_manager.h"

#include <cassert>
#include <string>

#include "platform/base/random.h"
#include "platform/base/trace.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

// Replaces the entries of the last reveal with fresh ones: it clears the old clones, draws a
// count, then clones the template under the container and fills each clone from a randomly drawn
// item. The count and the items come from the same Rewards random stream, count first, so changing
// the order or number of draws changes what a given stream yields. The amounts are gathered on the
// way and leave in one trace event.
void RewardManager::RewardMultipleItems() {
    ClearPreviousRewards();
    // The upper bound is left out of the draw, so this gives 1, 2 or 3.
    numberOfRewards = Random::Of(RandomPurpose::Rewards).Range(1, 4);
    if (!rewardPrefab || !rewardContainer || allRewards.empty()) {
        assert(!"a reward panel needs its template, its container and one reward at least");
        return;
    }
    nlohmann::json amounts = nlohmann::json::array();
    for (int i = 0; i < numberOfRewards; ++i) {
        const RewardItem item = GetRandomReward();
        GameObject* entry = Instantiate(rewardPrefab.get(), rewardContainer.get(), 1);
        // Remembered here so that the next ClearPreviousRewards can destroy it.
        instantiatedRewards.emplace_back(entry);
        if (GameObject* picture = entry->FindChild("RewardImage"))
            if (auto* image = picture->GetComponent<Image>()) image->sprite = item.image;
        if (GameObject* label = entry->FindChild("RewardAmountText"))
            if (auto* text = label->GetComponent<Text>())
                text->text = std::string("+").append(std::to_string(item.amount));
        amounts.push_back(item.amount);
    }
    Trace::Emit("rewardReveal", {{"amounts", amounts}});
}

RewardItem RewardManager::GetRandomReward() const {
    if (allRewards.empty()) return {};
    // The same exclusive bound keeps the index valid: five items give 0 to 4.
    return allRewards[static_cast<size_t>(
        Random::Of(RandomPurpose::Rewards).Range(0, static_cast<int>(allRewards.size())))];
}

void RewardManager::ClearPreviousRewards() {
    for (const Ref<GameObject>& entry : instantiatedRewards)
        if (entry) Destroy(entry.get());
    instantiatedRewards.clear();
}
