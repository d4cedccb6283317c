// The dialog box: filling, the named buttons' actions, the slides and the self-close.
#include "ads/dialog_box.h"

#include "ads/ads_manager.h"
#include "ads/label_text.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/scene/application.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/scene/tween.h"
#include "platform/ui/canvas.h"
#include "prefs_sound/saved_prefs.h"

namespace {
Text* FirstLabel(const Button* button) {
    return button ? button->gameObject()->GetComponentInChildren<Text>(true) : nullptr;
}

void TraceDialog(const std::string& name, const char* action) {
    Trace::Emit("dialog", {{"name", name}, {"action", action}});
}

}  // namespace

void DialogBox::OnEnable() {
    // Enabling can happen more than once, and a second pair of listeners would run each press
    // twice. The subscription is guarded separately, so if the ad service was absent the first
    // time, a later enabling can still subscribe; 0 stands for no subscription.
    if (!listening_) {
        listening_ = true;
        // The listeners hold a Ref, not a bare pointer, so a call that arrives after the dialog
        // has gone does nothing.
        Ref<DialogBox> self(this);
        if (positiveButton)
            positiveButton->onClick.AddListener([self] {
                if (self) self->OnPressingPositiveButton();
            });
        if (negativeButton)
            negativeButton->onClick.AddListener([self] {
                if (self) self->OnPressingNegativeButton();
            });
    }
    if (AdsManager* ads = AdsManager::Instance.get(); ads && !subscription_) {
        Ref<DialogBox> self(this);
        subscription_ = ads->onRewardedVideoResult.Subscribe([self](RewardType type, float amount) {
            if (self) self->Instance_onRewardedVideoResult(type, amount);
        });
    }
}

float DialogBox::SlideDistance() const {
    const Canvas* c = dialog ? dialog->canvas() : nullptr;
    const float scale = c ? c->scaleFactor() : 1;
    // A screen 1080 high with a scale factor of 1.5 gives 720 canvas units. Without a canvas the
    // scale counts as 1, and a scale of 0 gives the plain height instead of a division by zero.
    return scale > 0 ? static_cast<float>(Screen::height) / scale
                     : static_cast<float>(Screen::height);
}

void DialogBox::SetDialogBoxDetails(const std::string& _dialogName, const std::string& _heading,
                                    const std::string& _description,
                                    const std::string& _positiveButtonName,
                                    const std::string& _negativeButtonName,
                                    std::shared_ptr<Sprite> _displayImage) {
    // The name is more than a label: the button handlers compare it with the constants of the
    // class to choose their action, so it must match one of them exactly.
    gameObject()->name = _dialogName;
    ShowTextOrKey(heading.get(), _heading);
    ShowTextOrKey(description.get(), _description);
    ShowTextOrKey(FirstLabel(positiveButton.get()), _positiveButtonName);
    ShowTextOrKey(FirstLabel(negativeButton.get()), _negativeButtonName);
    if (showDisplayImage && _displayImage && displayImage) {
        displayImage->gameObject()->SetActive(true);
        if (RectTransform* r = displayImage->GetComponent<RectTransform>())
            r->sizeDelta = {_displayImage->pictureWidth, _displayImage->pictureHeight};
        // The picture is moved away here, so its size has to be read before this line.
        displayImage->overrideSprite = std::move(_displayImage);
    } else {
        // Only the horizontal offset is cleared; the description keeps its height from the
        // template.
        if (RectTransform* r = description ? description->GetComponent<RectTransform>() : nullptr)
            r->SetAnchoredPosition({0, r->anchoredPosition.y});
        if (displayImage) displayImage->gameObject()->SetActive(false);
    }
    if (autoDestruct) {
        if (positiveButton) positiveButton->gameObject()->SetActive(false);
        if (negativeButton) negativeButton->gameObject()->SetActive(false);
    }
    TraceDialog(_dialogName, "opened");
    Slide(SlideDistance(), 0);
    if (autoDestruct) {
        Ref<DialogBox> self(this);
        Invoke(
            [self] {
                if (self) self->CloseDialog();
            },
            static_cast<float>(destructTime));
    }
}

void DialogBox::Slide(float fromY, float toY) {
    RectTransform* r = dialog.get();
    if (!r) return;
    // A dialog closed within half a second of opening is still sliding in. The old tween must end
    // first, or both would set the position in turn.
    Tween::Kill(r);
    r->SetAnchoredPosition({0, fromY});
    Ref<RectTransform> target(r);
    // The tween can outlive the panel: a closed dialog is destroyed after 0.3 seconds while its
    // slide lasts 0.5. The Ref turns the remaining steps into nothing.
    Tween::Value(r, fromY, toY, kSlideSeconds,
                 [target](float y) {
                     if (target) target->SetAnchoredPosition({0, y});
                 })
        .SetEase(Ease::OutBack)
        .SetRealtime(Time::timeScale <= 0);  // a paused game's dialog slides all the same
}

void DialogBox::OnPressingPositiveButton() {
    // The buttons can still be pressed during the slide out, so presses after closing has begun
    // are ignored.
    if (closing_) return;
    const std::string& name = gameObject()->name;
    TraceDialog(name, "positive");
    if (name == kRateUs) {
        Application::OpenURL(Application::StoreDetailsURL());
        // This is the flag that ShowRateUsDialog reads before it offers the dialog again.
        if (AdsManager::Instance) PlayerPrefs::SetString(PrefKey::RateUsPressed, "true");
        CloseDialog();
    } else if (name == kVideoNotAvailable || name == kConsent) {
        CloseDialog();
    } else if (name == kRestart) {
        // Closing first sets closing_, so the handler cannot be run twice, and reads the time
        // scale before the handler can change it. The object outlives this call because its
        // destruction is delayed, so onPositive is still there to invoke.
        CloseDialog();
        onPositive.Invoke();
    }
    // FreeHealthKits and FreeGrenades stay open; other names have no action.
}

void DialogBox::OnPressingNegativeButton() {
    if (closing_) return;
    const std::string& name = gameObject()->name;
    TraceDialog(name, "negative");
    if (name == kRateUs || name == kVideoNotAvailable || name == kConsent ||
        name == kFreeHealthKits || name == kFreeGrenades || name == kRestart)
        CloseDialog();
}

// A button press and the self-close timer can both arrive here; the first one wins and the other
// returns at once.
void DialogBox::CloseDialog() {
    if (closing_) return;
    closing_ = true;
    TraceDialog(gameObject()->name, "closed");
    Slide(0, SlideDistance());
    // Opened over a paused game, where game time stands still, it goes once it is out.
    if (Time::timeScale <= 0) {
        Ref<GameObject> self(gameObject());
        // The tween changes nothing and serves as a real-time timer of 0.5 seconds. If game time
        // resumes meanwhile, the delayed Destroy below may come first, hence the check for a
        // pending destroy.
        Tween::Value(this, 0.0f, 1.0f, kSlideSeconds, [](float) {})
            .SetRealtime(true)
            .OnComplete([self] {
                if (self && !self->IsPendingDestroy()) Destroy(self.get());
            });
    }
    if (AdsManager* ads = AdsManager::Instance.get())
        ads->onRewardedVideoResult.Unsubscribe(subscription_);
    // Clearing the number marks the subscription as given up, so OnDestroy does not hand the same
    // one back again.
    subscription_ = 0;
    Destroy(gameObject(), kDestroyAfterClose);
}

void DialogBox::OnDestroy() {
    // A dialog its scene takes away unsubscribes too, so the ad service keeps no dead handler.
    if (AdsManager* ads = AdsManager::Instance.get())
        ads->onRewardedVideoResult.Unsubscribe(subscription_);
    subscription_ = 0;
}
