// A modal panel with a heading, a description, an optional picture and two buttons, cloned
// from its template by the ad service. The dialog's name decides what its buttons do. It
// slides in from above the screen and slides back out when it closes; a dialog with no
// buttons closes by itself.
#pragma once

#include <memory>
#include <string>

#include "ads/reward_event.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

class DialogBox : public Component {
  public:
    // The names whose buttons do something.
    static constexpr const char* kRateUs = "RateUs";
    static constexpr const char* kVideoNotAvailable = "VideoNotAvailable";
    static constexpr const char* kConsent = "Consent";
    static constexpr const char* kFreeHealthKits = "FreeHealthKits";
    static constexpr const char* kFreeGrenades = "FreeGrenades";
    // A question whose "yes" is the opener's: onPositive runs, then the dialog closes.
    static constexpr const char* kRestart = "Restart";
    // Seconds of the slides, and of the wait before a closed dialog is destroyed (before its
    // slide out has ended).
    static constexpr float kSlideSeconds = 0.5f;
    static constexpr float kDestroyAfterClose = 0.3f;

    // Laid out by the template.
    Ref<Text> heading;
    Ref<Text> description;
    Ref<Image> displayImage;
    Ref<Button> positiveButton;  // its first label child shows its name
    Ref<Button> negativeButton;
    bool showDisplayImage = true;
    bool autoDestruct = false;  // no buttons; closes itself after destructTime
    int destructTime = 2;       // seconds of game time
    Ref<RectTransform> dialog;  // the panel that slides
    UiEvent<> onPositive;       // the positive button of a kRestart dialog

    // Names the dialog and fills it, then slides it in. The texts may be language keys: a
    // key of the language table shows in the player's language, any other text as it is.
    // Without a picture (or with showDisplayImage off) the description moves to the middle.
    void SetDialogBoxDetails(const std::string& _dialogName, const std::string& _heading,
                             const std::string& _description,
                             const std::string& _positiveButtonName,
                             const std::string& _negativeButtonName,
                             std::shared_ptr<Sprite> _displayImage);

    // The screen's height in the dialog's canvas units: how far above its place the dialog
    // starts and where it slides out to.
    float SlideDistance() const;
    bool closing() const { return closing_; }

    void OnEnable() override;
    void OnDestroy() override;

  private:
    void OnPressingPositiveButton();
    void OnPressingNegativeButton();
    void CloseDialog();
    void Instance_onRewardedVideoResult(RewardType rewardType, float RewardAmount) {}
    void Slide(float fromY, float toY);

    bool listening_ = false;
    bool closing_ = false;
    RewardedVideoResultEvent::Subscription subscription_ = 0;
};
