// What a rewarded video earns, and the event that tells the game: RewardType and the
// rewarded-video result event with its subscribe and unsubscribe.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

enum class RewardType : std::int32_t { cash = 0, gold = 1, grenade = 2, powerup = 3 };

// "cash", "gold", "grenade", "powerup"; "" for a value outside the four.
const char* RewardTypeName(RewardType type);

// The handler kind of the event: the reward type and amount the game asked for.
using OnRewardedVideoResult = std::function<void(RewardType rewardType, float RewardAmount)>;

// Any number of handlers; a raise calls them all in subscription order, and nothing when
// there are none. A handler may subscribe or unsubscribe during a raise: the change counts
// from the next raise. Game thread only.
class RewardedVideoResultEvent {
  public:
    using Subscription = int;  // 0 is never handed out

    Subscription Subscribe(OnRewardedVideoResult handler);
    // An unknown or spent subscription (0 included) is ignored.
    void Unsubscribe(Subscription subscription);
    void Raise(RewardType rewardType, float rewardAmount) const;
    int Count() const { return static_cast<int>(handlers_.size()); }

  private:
    std::vector<std::pair<Subscription, OnRewardedVideoResult>> handlers_;
    Subscription next_ = 1;
};
