// The ad service: one for the whole run, between the game and the ad network client. It
// initialises the client, keeps a rewarded video and a rewarded interstitial loaded, shows
// one when the game asks with a reward type and amount, and raises onRewardedVideoResult
// when the viewer has earned the reward. It also opens dialogs under the current canvas
// and offers the rate-us dialog.
//
// The client may answer on a thread of its own; every answer is handed to the game thread
// and acted on in this component's next Update. While an ad's full-screen content shows,
// game time stands still and the music is lowered.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/reward_event.h"
#include "platform/base/game_thread_queue.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/services/ad_network.h"
#include "platform/sound/audio.h"
#include "platform/ui/canvas.h"

class DialogBox;

class AdsManager : public Component {
  public:
    // The one live ad service; null until it wakes and after it is gone.
    static inline Ref<AdsManager> Instance;

    // Laid out by the run's services.
    Ref<GameObject> dialogBox;         // the dialog template, cloned for each dialog
    Ref<Canvas> canvas;                // the parent of dialogs; found when it is gone
    std::string rewardedVideoId;       // ad unit of the rewarded video
    std::string rewardedInterstitial;  // ad unit of the rewarded interstitial
    bool testMode = false;             // load the network's test unit as the rewarded video

    RewardedVideoResultEvent onRewardedVideoResult;

    // Shows a held rewarded video for this reward; without one, falls back to the rewarded
    // interstitial and starts loading a new video.
    void ShowRewardedVideo(RewardType rewardType, float rewardAmount);
    // A rewarded video, else a rewarded interstitial, is held and can be shown now.
    bool HasRewardedVideo() const;
    // Shows the held rewarded interstitial for this reward; nothing when none can be shown.
    void ShowRewardedInterstitialAd(RewardType rewardType, float rewardAmount);
    void LoadRewardedInterstitialAd();

    // Clones the dialog template under the canvas and fills it. The texts may be language
    // keys ("dialog.rate_us.heading"): a key of the language table shows in the player's
    // language, any other text as it is. An empty positive button name makes a dialog with
    // no buttons that closes by itself. Null when there is no template or no canvas.
    DialogBox* ShowDialogBox(const std::string& _dialogName, const std::string& _heading,
                             const std::string& _description,
                             const std::string& _positiveButtonName,
                             const std::string& _negativeButtonName,
                             std::shared_ptr<Sprite> _displayImage = nullptr);
    // Offers the rate-us dialog until the player has accepted it ("RateUsPressed").
    void ShowRateUsDialog();

    void SetCanvas(Canvas* c) { canvas = c; }
    Canvas* GetCanvas() const { return canvas.get(); }
    // The last active canvas of the loaded scenes whose sorting order is at least -999;
    // canvas keeps its value when none is.
    void FindCanvas();

    // Custom analytics events: hooks that do nothing.
    void SetEvent(const std::string& customEvent) {}
    void SetEvent(const std::string& customEvent, const std::string& parameterName,
                  int parameterValue) {}

    // The network's debugging screen; what it answers is ignored.
    void OpenAdInspector();

    // An ad's full-screen content is up (time stands still, the music is lowered).
    bool ShowingFullScreen() const { return fullScreen_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // What a slot says in the log as its ad comes and goes; a null text is not said.
    struct AdSlotTexts {
        const char* traceName = "";  // the trace's "slot"
        const char* loading = "";
        const char* loadFailed = "";  // followed by the error
        const char* loaded = "";      // followed by the network's response
        const char* paid = nullptr;   // set: the slot hears what the ad paid
        const char* closed = nullptr;
        const char* openFailed = nullptr;  // followed by the error
        const char* rewarded = "";         // followed by the reward's type and amount
    };
    static const AdSlotTexts kVideoTexts;
    static const AdSlotTexts kInterstitialTexts;

    // One kind of full-screen ad: its format, its unit, what it says, and the ad held.
    struct AdSlot {
        AdFormat format;
        std::string AdsManager::*unit;
        const AdSlotTexts& texts;
        bool reloadsAfterUse;  // the video loads again once closed or failed to open
        std::shared_ptr<FullScreenAd> ad;
        bool CanShow() const { return ad && ad->CanShowAd(); }
    };

    void RequestRewardBasedVideo();
    void Load(AdSlot& slot);  // drops the held ad first
    void Reload(AdSlot& slot);
    // False when the slot holds no ad that can show.
    bool Show(AdSlot& slot, RewardType rewardType, float rewardAmount);

    // The client's answers, run on the game thread.
    void OnInitialized(const AdInitStatus& status);
    void OnLoaded(AdSlot& slot, std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error);
    void OnPaid(AdSlot& slot, const AdValue& value);
    void OnClosed(AdSlot& slot);
    void OnFailedToOpen(AdSlot& slot, const AdError& error);
    void OnReward(AdSlot& slot, const AdReward& reward);
    void OnInspectorClosed(std::optional<AdError> error) {}

    // A callback for the client that hands its call to the game thread, where it runs the
    // handler in this manager's next Update (and nowhere once the manager is gone); the
    // second form passes the handler the slot it answers for.
    template <class... Args>
    std::function<void(Args...)> Relay(void (AdsManager::*handler)(Args...));
    template <class... Args>
    std::function<void(Args...)> Relay(void (AdsManager::*handler)(AdSlot&, Args...), AdSlot& slot);

    void BeginFullScreen();
    void EndFullScreen();

    bool duplicate_ = false;
    std::shared_ptr<AdNetwork> network_;
    std::shared_ptr<GameThreadQueue> reports_ = std::make_shared<GameThreadQueue>();
    AdSlot video_{AdFormat::RewardedVideo, &AdsManager::rewardedVideoId, kVideoTexts, true,
                  nullptr};
    // Not loaded again after use; it only gives the game back its time and music.
    AdSlot interstitial_{AdFormat::RewardedInterstitial, &AdsManager::rewardedInterstitial,
                         kInterstitialTexts, false, nullptr};
    RewardType _rewardType = RewardType::cash;
    float _rewardAmount = 0;

    bool fullScreen_ = false;
    float pausedTimeScale_ = 1;
    Ref<AudioSource> loweredMusic_;
    float musicVolume_ = 1;
};
