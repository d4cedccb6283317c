// The player's stock of the three power-ups, kept in the saved preferences: spending one
// starts it on the board, an empty one offers a rewarded video that grants one more.
#pragma once

#include <memory>
#include <string>

#include "ads/reward_event.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class ContainerController;

class PowerUpController : public Component {
  public:
    Ref<ContainerController> containerController;        // may be null: the stock still counts
    Ref<Text> powerUp1Text, powerUp2Text, powerUp3Text;  // the counts on the HUD buttons
    std::shared_ptr<Sprite> powerUp1Sprite, powerUp2Sprite, powerUp3Sprite;
    Ref<GameObject> rewardedVideoPanel;  // the top-up offer, hidden until needed
    Ref<Image> rewardedPowerUpImage;     // shows the power-up the offer is for
    std::string selectedPowerUp;         // "PowerUp1".."PowerUp3"; empty until an offer shows

    // Over "PowerUp1".."PowerUp3", read and written on every access (1 when missing).
    int powerUp1Count() const;
    void SetPowerUp1Count(int v);
    int powerUp2Count() const;
    void SetPowerUp2Count(int v);
    int powerUp3Count() const;
    void SetPowerUp3Count(int v);

    // Spends one and starts it on the board; with none left, offers the video instead.
    void UsePowerUp1();
    void UsePowerUp2();
    void UsePowerUp3();
    void UpdatePowerUpUI();

    // type is "PowerUp1".."PowerUp3"; any other text shows the panel with no picture change.
    void ShowRewardedVideoPanel(const std::string& type);
    // Asks the ad service, when there is one, for a video worth one power-up; the offer
    // stays open until the video's reward arrives or the player closes it.
    void ShowRewardedVideoAd();
    // Grants one of the offered power-up (whatever the event carried) and closes the offer.
    void RewardUserForVideo();
    void SkipRewardedVideo();
    // The ad service's rewarded-video result, heard while this component is enabled.
    void Instance_onRewardedVideoResult(RewardType rewardType, float RewardAmount);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Use(int index);
    RewardedVideoResultEvent::Subscription subscription_ = 0;
};
