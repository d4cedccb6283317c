// Spending, showing and topping up the saved power-up stock.
#include "rules/power_up_controller.h"

#include <limits>

#include "ads/ads_manager.h"
#include "ads/game_analytics.h"
#include "platform/base/log.h"
#include "platform/base/trace.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/container_controller.h"
#include "rules/game_recorder.h"

namespace {
// "PowerUp2" → 2; 0 for any other text.
int IndexOf(const std::string& type) {
    if (type == "PowerUp1") return 1;
    if (type == "PowerUp2") return 2;
    if (type == "PowerUp3") return 3;
    return 0;
}
}  // namespace

// The stock lives in the saved preferences and not in this object, so these accessors hold no copy
// that could go stale. The setters do not touch the labels; those change at the next
// UpdatePowerUpUI.
int PowerUpController::powerUp1Count() const {
    return SavedPrefs::PowerUpCount(1);
}
void PowerUpController::SetPowerUp1Count(int v) {
    SavedPrefs::SetPowerUpCount(1, v);
}
int PowerUpController::powerUp2Count() const {
    return SavedPrefs::PowerUpCount(2);
}
void PowerUpController::SetPowerUp2Count(int v) {
    SavedPrefs::SetPowerUpCount(2, v);
}
int PowerUpController::powerUp3Count() const {
    return SavedPrefs::PowerUpCount(3);
}
void PowerUpController::SetPowerUp3Count(int v) {
    SavedPrefs::SetPowerUpCount(3, v);
}

// Fills the labels from the saved stock before anything has been spent.
void PowerUpController::Start() {
    UpdatePowerUpUI();
}

void PowerUpController::UsePowerUp1() {
    Use(1);
}
void PowerUpController::UsePowerUp2() {
    Use(2);
}
void PowerUpController::UsePowerUp3() {
    Use(3);
}

// Spends one of the stock and sets the board to work, or, with none left, offers a rewarded video
// and spends nothing.
void PowerUpController::Use(int index) {
    // Watching a recording, the board plays what was recorded and nothing else.
    if (GameRecorder::Replaying()) return;
    const int count = SavedPrefs::PowerUpCount(index);
    if (count < 1) {
        // The text built here, such as "PowerUp2", is turned back into its number by IndexOf when
        // the panel opens and when the reward comes.
        ShowRewardedVideoPanel("PowerUp" + std::to_string(index));
    } else {
        SavedPrefs::SetPowerUpCount(index, count - 1);
        Log::Info("Power-Up " + std::to_string(index) + " used.");
        Trace::Emit("powerUp", {{"index", index}, {"left", count - 1}});
        if (!GameRecorder::Replaying()) GameAnalytics::PowerUpUsed(index);
        if (ContainerController* board = containerController.get()) {
            switch (index) {
                case 1:
                    board->OnAny();
                    break;
                case 2:
                    board->OnBigger();
                    break;
                case 3:
                    board->OnSmall();
                    break;
            }
        }
        if (SFXController::Instance) SFXController::Instance->PlayPowerUp();
    }
    // Runs after either branch, so the labels match the saved stock whether one was spent or not.
    UpdatePowerUpUI();
}

void PowerUpController::UpdatePowerUpUI() {
    // The array counts from 0 and the power-ups from 1, hence the i - 1 below. A label that is not
    // set is skipped.
    const Ref<Text>* labels[] = {&powerUp1Text, &powerUp2Text, &powerUp3Text};
    for (int i = 1; i <= 3; ++i) {
        if (Text* label = labels[i - 1]->get())
            label->text = std::to_string(SavedPrefs::PowerUpCount(i));
    }
}

void PowerUpController::ShowRewardedVideoPanel(const std::string& type) {
    // Kept past this call: RewardUserForVideo reads it to know which stock to raise, so it must be
    // set before the video is shown.
    selectedPowerUp = type;
    if (!GameRecorder::Replaying()) GameAnalytics::RewardedVideoOffered(type);
    const std::shared_ptr<Sprite>* sprites[] = {&powerUp1Sprite, &powerUp2Sprite, &powerUp3Sprite};
    const int index = IndexOf(type);
    // Any type other than the three known ones has index 0; the panel then opens with the picture
    // it already had.
    if (index > 0 && rewardedPowerUpImage) rewardedPowerUpImage->sprite = *sprites[index - 1];
    if (rewardedVideoPanel) rewardedVideoPanel->SetActive(true);
}

void PowerUpController::OnEnable() {
    AdsManager* ads = AdsManager::Instance.get();
    // A second enable with the subscription still in place does nothing; otherwise one video would
    // be rewarded twice. Without an ads manager, nothing is subscribed and the next enable tries
    // again.
    if (!ads || subscription_) return;
    // The handler holds a Ref and tests it before the call, so it does not rely on this controller
    // still being there when a result arrives.
    Ref<PowerUpController> self(this);
    subscription_ = ads->onRewardedVideoResult.Subscribe([self](RewardType type, float amount) {
        if (self) self->Instance_onRewardedVideoResult(type, amount);
    });
}

void PowerUpController::OnDisable() {
    if (AdsManager* ads = AdsManager::Instance.get())
        ads->onRewardedVideoResult.Unsubscribe(subscription_);
    // Cleared even without an ads manager, since OnEnable subscribes only while this is 0.
    subscription_ = 0;
}

void PowerUpController::ShowRewardedVideoAd() {
    if (AdsManager* ads = AdsManager::Instance.get())
        ads->ShowRewardedVideo(RewardType::powerup, 1);
}

void PowerUpController::Instance_onRewardedVideoResult(RewardType, float) {
    RewardUserForVideo();
}

// Adds one to the stock chosen when the panel opened, then closes the panel and refreshes the
// labels. With no known power-up selected, the stock stays as it is but the panel still closes.
void PowerUpController::RewardUserForVideo() {
    if (const int index = IndexOf(selectedPowerUp); index > 0) {
        // A hand-edited stock at the top of the range stays there rather than overflow.
        const int count = SavedPrefs::PowerUpCount(index);
        if (count < std::numeric_limits<int>::max()) SavedPrefs::SetPowerUpCount(index, count + 1);
        Trace::Emit("powerUpReward", {{"index", index}});
    }
    if (rewardedVideoPanel) rewardedVideoPanel->SetActive(false);
    UpdatePowerUpUI();
}

// Only closes the panel; the stock has not changed, so the labels need no refresh.
void PowerUpController::SkipRewardedVideo() {
    if (rewardedVideoPanel) rewardedVideoPanel->SetActive(false);
}
