// The ad service: loading, showing, the reward event, the hand-off of the client's answers
// to the game thread, dialogs and the rate-us offer.
#include "ads/ads_manager.h"

#include <charconv>

#include "ads/dialog_box.h"
#include "ads/label_text.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/scene/scene.h"
#include "platform/services/house_ad_player.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"

namespace {
constexpr const char* kVideoSlot = "rewardedVideo";
constexpr const char* kInterstitialSlot = "rewardedInterstitial";
// How far the music goes down while an ad plays.
constexpr float kMusicWhileAd = 0.25f;

void TraceAd(const char* slot, const char* state, nlohmann::json extra = nlohmann::json::object()) {
    extra["slot"] = slot;
    extra["state"] = state;
    Trace::Emit("ad", extra);
}

// The network's amount as it would print itself: 5, 2.5.
std::string AmountText(double amount) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, amount);
    return std::string(buffer, result.ptr);
}
}  // namespace

template <class... Args>
std::function<void(Args...)> AdsManager::Relay(void (AdsManager::*handler)(Args...)) {
    // Only this manager's Update drains its queue, and the queue goes with the manager, so
    // the plain pointer is live whenever the handler runs. The answering thread touches
    // nothing but the queue.
    std::weak_ptr<GameThreadQueue> queue = reports_;
    AdsManager* self = this;
    return [queue, self, handler](Args... args) {
        if (auto q = queue.lock()) {
            q->Post([self, handler, ... copies = std::decay_t<Args>(args)]() mutable {
                (self->*handler)(std::move(copies)...);
            });
        }
    };
}

void AdsManager::Awake() {
    if (Instance && Instance.get() != this) {
        duplicate_ = true;
        Destroy(gameObject());
        return;
    }
    DontDestroyOnLoad(gameObject());
    Instance = this;
    network_ = AdNetwork::Current();
    // The house ads' content speaks the player's language.
    HouseAdPlayer::localizeLabel = ShowKey;
}

void AdsManager::Start() {
    if (duplicate_) return;
    network_->Initialize(Relay(&AdsManager::OnInitialized));
}

void AdsManager::Update() {
    reports_->Drain();
}

void AdsManager::OnDestroy() {
    if (duplicate_) return;
    EndFullScreen();
    if (_rewardedAd) _rewardedAd->Destroy();
    if (_rewardedInterstitialAd) _rewardedInterstitialAd->Destroy();
}

void AdsManager::OnInitialized(const AdInitStatus&) {
    RequestRewardBasedVideo();
    LoadRewardedInterstitialAd();
}

// --- the rewarded video ----------------------------------------------------------------

void AdsManager::RequestRewardBasedVideo() {
    if (testMode) rewardedVideoId = network_->TestRewardedUnitId();
    if (_rewardedAd) {
        _rewardedAd->Destroy();
        _rewardedAd = nullptr;
    }
    Log::Info("Loading the rewarded ad.");
    TraceAd(kVideoSlot, "requested", {{"unit", rewardedVideoId}});
    network_->Load(AdFormat::RewardedVideo, rewardedVideoId, AdRequest{},
                   Relay(&AdsManager::OnRewardedVideoLoaded));
}

void AdsManager::OnRewardedVideoLoaded(std::shared_ptr<FullScreenAd> ad,
                                       std::optional<AdError> error) {
    if (!ad || error) {
        const std::string text = error ? error->ToString() : "no ad was returned";
        Log::Error("Rewarded ad failed to load an ad with error : " + text);
        TraceAd(kVideoSlot, "failed", {{"error", text}});
        return;
    }
    Log::Info("Rewarded ad loaded with response : " + ad->GetResponseInfo());
    TraceAd(kVideoSlot, "loaded");
    // Two loads can be under way (a fallback asks again); the later ad replaces the earlier.
    if (_rewardedAd && _rewardedAd != ad) _rewardedAd->Destroy();
    _rewardedAd = ad;
    ad->OnAdPaid(Relay(&AdsManager::OnRewardedVideoPaid));
    ad->OnAdFullScreenContentClosed(Relay(&AdsManager::OnRewardedVideoClosed));
    ad->OnAdFullScreenContentFailed(Relay(&AdsManager::OnRewardedVideoFailedToOpen));
}

void AdsManager::OnRewardedVideoPaid(const AdValue&) {
    Log::Info("rewarded ad paid");
}

void AdsManager::OnRewardedVideoClosed() {
    Log::Info("Rewarded Ad full screen content closed.");
    TraceAd(kVideoSlot, "closed");
    EndFullScreen();
    RequestRewardBasedVideo();
}

void AdsManager::OnRewardedVideoFailedToOpen(const AdError& error) {
    Log::Error("Rewarded ad failed to open full screen content with error : " + error.ToString());
    TraceAd(kVideoSlot, "failed", {{"error", error.ToString()}});
    EndFullScreen();
    RequestRewardBasedVideo();
}

void AdsManager::ShowRewardedVideo(RewardType rewardType, float rewardAmount) {
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        _rewardType = rewardType;
        _rewardAmount = rewardAmount;
        TraceAd(kVideoSlot, "shown",
                {{"rewardType", RewardTypeName(rewardType)}, {"amount", rewardAmount}});
        BeginFullScreen();
        _rewardedAd->Show(Relay(&AdsManager::OnVideoReward));
        return;
    }
    Log::Info("AdsLogs_RewardBasedVideoNotLoaded");
    ShowRewardedInterstitialAd(rewardType, rewardAmount);
    RequestRewardBasedVideo();
}

void AdsManager::OnVideoReward(const AdReward& reward) {
    TraceAd(kVideoSlot, "rewarded",
            {{"rewardType", RewardTypeName(_rewardType)}, {"amount", _rewardAmount}});
    // The game's own request, whatever the network says it paid.
    onRewardedVideoResult.Raise(_rewardType, _rewardAmount);
    Log::Info("Rewarded ad rewarded the user. Type: " + reward.Type +
              ", amount: " + AmountText(reward.Amount) + ".");
}

bool AdsManager::HasRewardedVideo() const {
    if (_rewardedAd && _rewardedAd->CanShowAd()) return true;
    return _rewardedInterstitialAd && _rewardedInterstitialAd->CanShowAd();
}

// --- the rewarded interstitial ---------------------------------------------------------

void AdsManager::LoadRewardedInterstitialAd() {
    if (_rewardedInterstitialAd) {
        _rewardedInterstitialAd->Destroy();
        _rewardedInterstitialAd = nullptr;
    }
    Log::Info("Loading the rewarded interstitial ad.");
    TraceAd(kInterstitialSlot, "requested", {{"unit", rewardedInterstitial}});
    network_->Load(AdFormat::RewardedInterstitial, rewardedInterstitial, AdRequest{},
                   Relay(&AdsManager::OnRewardedInterstitialLoaded));
}

void AdsManager::OnRewardedInterstitialLoaded(std::shared_ptr<FullScreenAd> ad,
                                              std::optional<AdError> error) {
    if (!ad || error) {
        const std::string text = error ? error->ToString() : "no ad was returned";
        Log::Error("rewarded interstitial ad failed to load an ad with error : " + text);
        TraceAd(kInterstitialSlot, "failed", {{"error", text}});
        return;
    }
    Log::Info("Rewarded interstitial ad loaded with response : " + ad->GetResponseInfo());
    TraceAd(kInterstitialSlot, "loaded");
    if (_rewardedInterstitialAd && _rewardedInterstitialAd != ad)
        _rewardedInterstitialAd->Destroy();
    _rewardedInterstitialAd = ad;
    // Not reloaded after use; these only give the game back its time and music.
    ad->OnAdFullScreenContentClosed(Relay(&AdsManager::OnInterstitialClosed));
    ad->OnAdFullScreenContentFailed(Relay(&AdsManager::OnInterstitialFailedToOpen));
}

void AdsManager::ShowRewardedInterstitialAd(RewardType rewardType, float rewardAmount) {
    if (!_rewardedInterstitialAd || !_rewardedInterstitialAd->CanShowAd()) return;
    _rewardType = rewardType;
    _rewardAmount = rewardAmount;
    TraceAd(kInterstitialSlot, "shown",
            {{"rewardType", RewardTypeName(rewardType)}, {"amount", rewardAmount}});
    BeginFullScreen();
    _rewardedInterstitialAd->Show(Relay(&AdsManager::OnInterstitialReward));
}

void AdsManager::OnInterstitialReward(const AdReward& reward) {
    TraceAd(kInterstitialSlot, "rewarded",
            {{"rewardType", RewardTypeName(_rewardType)}, {"amount", _rewardAmount}});
    onRewardedVideoResult.Raise(_rewardType, _rewardAmount);
    Log::Info("Rewarded interstitial ad rewarded the user. Type: " + reward.Type +
              ", amount: " + AmountText(reward.Amount) + ".");
}

void AdsManager::OnInterstitialClosed() {
    TraceAd(kInterstitialSlot, "closed");
    EndFullScreen();
}

void AdsManager::OnInterstitialFailedToOpen(const AdError& error) {
    TraceAd(kInterstitialSlot, "failed", {{"error", error.ToString()}});
    EndFullScreen();
}

void AdsManager::OpenAdInspector() {
    network_->OpenAdInspector(Relay(&AdsManager::OnInspectorClosed));
}

// --- while an ad is on the screen ------------------------------------------------------

void AdsManager::BeginFullScreen() {
    if (fullScreen_) return;
    fullScreen_ = true;
    pausedTimeScale_ = Time::timeScale;
    Time::timeScale = 0;
    SFXController* sfx = SFXController::Instance.get();
    loweredMusic_ = sfx ? sfx->musicAudioSource.get() : nullptr;
    if (AudioSource* music = loweredMusic_.get()) {
        musicVolume_ = music->volume();
        music->SetVolume(musicVolume_ * kMusicWhileAd);
    }
}

void AdsManager::EndFullScreen() {
    if (!fullScreen_) return;
    fullScreen_ = false;
    // A game paused meanwhile (the window lost focus) stays paused behind its panel.
    const GameController* game = GameController::Instance.get();
    if (!(game && game->isPaused)) Time::timeScale = pausedTimeScale_;
    if (AudioSource* music = loweredMusic_.get()) music->SetVolume(musicVolume_);
    loweredMusic_ = nullptr;
}

// --- dialogs ---------------------------------------------------------------------------

void AdsManager::FindCanvas() {
    for (Canvas* c : FindObjectsOfType<Canvas>()) {
        if (c->gameObject()->activeInHierarchy() && c->sortingOrder >= -999) canvas = c;
    }
}

DialogBox* AdsManager::ShowDialogBox(const std::string& _dialogName, const std::string& _heading,
                                     const std::string& _description,
                                     const std::string& _positiveButtonName,
                                     const std::string& _negativeButtonName,
                                     std::shared_ptr<Sprite> _displayImage) {
    if (!canvas) FindCanvas();
    if (!dialogBox || !canvas) {
        Log::Warning("The dialog " + _dialogName + " has no " +
                     (dialogBox ? "canvas to open on" : "template") + "; it is not shown");
        return nullptr;
    }
    GameObject* clone = Instantiate(dialogBox.get(), canvas->gameObject(), 1);
    DialogBox* box = clone->GetComponent<DialogBox>();
    if (!box) {
        Destroy(clone);
        return nullptr;
    }
    if (_positiveButtonName.empty()) {
        Log::Info("hello");
        box->autoDestruct = true;
    }
    box->SetDialogBoxDetails(_dialogName, _heading, _description, _positiveButtonName,
                             _negativeButtonName, std::move(_displayImage));
    return box;
}

void AdsManager::ShowRateUsDialog() {
    if (PlayerPrefs::GetString(PrefKey::RateUsPressed, "false") == "true") return;
    ShowDialogBox(DialogBox::kRateUs, "dialog.rate_us.heading", "dialog.rate_us.description",
                  "common.yes", "common.not_now", nullptr);
}
