// The rewarded-video result event.
#include "ads/reward_event.h"

#include <algorithm>

// Keeps reward handlers under increasing ids and calls them in the order they subscribed; the id
// from Subscribe is what Unsubscribe needs.
const char* RewardTypeName(RewardType type) {
    switch (type) {
        case RewardType::cash:
            return "cash";
        case RewardType::gold:
            return "gold";
        case RewardType::grenade:
            return "grenade";
        case RewardType::powerup:
            return "powerup";
    }
    return "";
}

RewardedVideoResultEvent::Subscription RewardedVideoResultEvent::Subscribe(
    OnRewardedVideoResult handler) {
    const Subscription id = next_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void RewardedVideoResultEvent::Unsubscribe(Subscription subscription) {
    std::erase_if(handlers_, [subscription](const auto& h) { return h.first == subscription; });
}

void RewardedVideoResultEvent::Raise(RewardType rewardType, float rewardAmount) const {
    // Works on a copy because a handler may subscribe or unsubscribe while it runs, which would
    // invalidate the loop. A handler removed during a raise is still called in that raise.
    const auto handlers = handlers_;
    for (const auto& [id, handler] : handlers) {
        if (handler) handler(rewardType, rewardAmount);
    }
}
