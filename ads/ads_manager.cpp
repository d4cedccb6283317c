// The ad service: loading, showing, the reward event, the hand-off of the client's answers
// to the game thread, dialogs and the rate-us offer.
#include "ads/ads_manager.h"

#include <charconv>

#include "ads/dialog_box.h"
#include "ads/game_analytics.h"
#include "ads/label_text.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/scene/scene.h"
#include "platform/services/house_ad_player.h"
#include "platform/ui/accessible_mirror.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"

namespace {
// How far the music goes down while an ad plays.
constexpr float kMusicWhileAd = 0.25f;

// Takes extra by value so that it can add its own two keys to the caller's fields. A failed load
// gives slot, state and error in one record, and an extra field called slot or state would be
// overwritten.
void TraceAd(const char* slot, const char* state, nlohmann::json extra = nlohmann::json::object()) {
    extra["slot"] = slot;
    extra["state"] = state;
    Trace::Emit("ad", extra);
}

// The network's amount as it would print itself: 5, 2.5.
std::string AmountText(double amount) {
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, at most 24 characters, so the buffer cannot run out. It writes no terminating zero,
    // which is why the string is built up to result.ptr.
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
    // The callback holds the queue weakly. An answer that comes after the manager has gone finds
    // nothing to lock and is dropped, and a client that keeps the callback does not keep the queue
    // alive.
    return [queue, self, handler](Args... args) {
        if (auto q = queue.lock()) {
            // Decayed copies are stored because a handler may take a reference, such as
            // OnInitialized's status, and the client's object may be gone by the next Update. The
            // lambda is mutable so that these copies can be moved into the handler.
            q->Post([self, handler, ... copies = std::decay_t<Args>(args)]() mutable {
                (self->*handler)(std::move(copies)...);
            });
        }
    };
}

template <class... Args>
std::function<void(Args...)> AdsManager::Relay(void (AdsManager::*handler)(AdSlot&, Args...),
                                               AdSlot& slot) {
    // The slots are members of the manager: alive exactly as long as the plain pointer.
    std::weak_ptr<GameThreadQueue> queue = reports_;
    AdsManager* self = this;
    AdSlot* target = &slot;
    // The slot is captured as a pointer and dereferenced only when the handler runs, so the
    // handler works on the manager's own slot and sees what it holds at that moment, not at the
    // time of the request.
    return [queue, self, target, handler](Args... args) {
        if (auto q = queue.lock()) {
            q->Post([self, target, handler, ... copies = std::decay_t<Args>(args)]() mutable {
                (self->*handler)(*target, std::move(copies)...);
            });
        }
    };
}

void AdsManager::Awake() {
    if (Instance && Instance.get() != this) {
        // The flag is needed because Start and OnDestroy can still be called on this object. They
        // must then do nothing: this return comes before network_ is set, so it stays null here.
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

// Ending the full screen first gives back the time scale and the music when the manager goes while
// an ad is up, since the ad's closing answer would no longer be handled.
void AdsManager::OnDestroy() {
    if (duplicate_) return;
    EndFullScreen();
    for (AdSlot* slot : {&video_, &interstitial_}) {
        if (slot->ad) slot->ad->Destroy();
    }
}

// The first loads wait for the client's initialisation answer. The status itself is not examined,
// so both slots ask for an ad whatever it says.
void AdsManager::OnInitialized(const AdInitStatus&) {
    RequestRewardBasedVideo();
    LoadRewardedInterstitialAd();
}

// --- the two slots ---------------------------------------------------------------------

// What each slot says in the log; the trace calls them by name.
const AdsManager::AdSlotTexts AdsManager::kVideoTexts = {
    .traceName = "rewardedVideo",
    .loading = "Loading the rewarded ad.",
    .loadFailed = "Rewarded ad failed to load an ad with error : ",
    .loaded = "Rewarded ad loaded with response : ",
    .paid = "rewarded ad paid",
    .closed = "Rewarded Ad full screen content closed.",
    .openFailed = "Rewarded ad failed to open full screen content with error : ",
    .rewarded = "Rewarded ad rewarded the user. Type: ",
};
// The texts left null here are paid, closed and openFailed. OnLoaded therefore does not listen for
// payments on this slot, and closing or failing to open writes no log line, though both are still
// traced.
const AdsManager::AdSlotTexts AdsManager::kInterstitialTexts = {
    .traceName = "rewardedInterstitial",
    .loading = "Loading the rewarded interstitial ad.",
    .loadFailed = "rewarded interstitial ad failed to load an ad with error : ",
    .loaded = "Rewarded interstitial ad loaded with response : ",
    .rewarded = "Rewarded interstitial ad rewarded the user. Type: ",
};

void AdsManager::Load(AdSlot& slot) {
    if (slot.ad) {
        // The held ad is released before the request goes out, so the slot is empty and Show
        // returns false until OnLoaded fills it.
        slot.ad->Destroy();
        slot.ad = nullptr;
    }
    // The unit is read through the member pointer at each load, so a change to the id field takes
    // effect with the next request.
    const std::string& unit = this->*slot.unit;
    Log::Info(slot.texts.loading);
    TraceAd(slot.texts.traceName, "requested", {{"unit", unit}});
    network_->Load(slot.format, unit, AdRequest{}, Relay(&AdsManager::OnLoaded, slot));
}

void AdsManager::OnLoaded(AdSlot& slot, std::shared_ptr<FullScreenAd> ad,
                          std::optional<AdError> error) {
    const AdSlotTexts& texts = slot.texts;
    // A missing ad counts as a failure even without an error, and then gets a text of its own. The
    // slot is left alone, so an ad delivered by another load stays usable, and no new request is
    // made from here.
    if (!ad || error) {
        const std::string text = error ? error->ToString() : "no ad was returned";
        Log::Error(texts.loadFailed + text);
        TraceAd(texts.traceName, "failed", {{"error", text}});
        return;
    }
    Log::Info(texts.loaded + ad->GetResponseInfo());
    TraceAd(texts.traceName, "loaded");
    // Two loads can be under way (a fallback asks again); the later ad replaces the earlier.
    if (slot.ad && slot.ad != ad) slot.ad->Destroy();
    slot.ad = ad;
    // The listeners belong to the ad object, not to the slot, so each newly loaded ad must be
    // given its own before it can be shown.
    if (texts.paid) ad->OnAdPaid(Relay(&AdsManager::OnPaid, slot));
    ad->OnAdFullScreenContentClosed(Relay(&AdsManager::OnClosed, slot));
    ad->OnAdFullScreenContentFailed(Relay(&AdsManager::OnFailedToOpen, slot));
}

void AdsManager::OnPaid(AdSlot& slot, const AdValue&) {
    Log::Info(slot.texts.paid);
}

void AdsManager::OnClosed(AdSlot& slot) {
    if (slot.texts.closed) Log::Info(slot.texts.closed);
    TraceAd(slot.texts.traceName, "closed");
    // Time and music come back before the reload. Because this runs from the queue, the Destroy
    // inside Load does not happen within the ad's own callback.
    EndFullScreen();
    if (slot.reloadsAfterUse) Reload(slot);
}

void AdsManager::OnFailedToOpen(AdSlot& slot, const AdError& error) {
    if (slot.texts.openFailed) Log::Error(slot.texts.openFailed + error.ToString());
    TraceAd(slot.texts.traceName, "failed", {{"error", error.ToString()}});
    GameAnalytics::RewardedVideo("FailedToOpen", slot.texts.traceName);
    // Show has already stopped time and lowered the music by the time this answer comes. Without
    // this call the game would stay frozen behind an ad that never opened.
    EndFullScreen();
    if (slot.reloadsAfterUse) Reload(slot);
}

void AdsManager::Reload(AdSlot& slot) {
    // The video goes through RequestRewardBasedVideo so that testMode is applied again before the
    // load. Comparing addresses is enough, as both slots are members of this manager.
    if (&slot == &video_)
        RequestRewardBasedVideo();
    else
        Load(slot);
}

// True means only that the ad was asked to show; the reward comes later through OnReward, and
// opening can still fail. When it returns false nothing has changed, including the remembered
// reward.
bool AdsManager::Show(AdSlot& slot, RewardType rewardType, float rewardAmount) {
    if (!slot.ad || !slot.ad->CanShowAd()) return false;
    // The reward is remembered before the ad opens because OnReward reads it from these fields.
    // There is one pair for both slots, holding the latest successful request.
    _rewardType = rewardType;
    _rewardAmount = rewardAmount;
    TraceAd(slot.texts.traceName, "shown",
            {{"rewardType", RewardTypeName(rewardType)}, {"amount", rewardAmount}});
    GameAnalytics::RewardedVideo("Shown", slot.texts.traceName);
    BeginFullScreen();
    slot.ad->Show(Relay(&AdsManager::OnReward, slot));
    return true;
}

// If the game asked for 100 and the network reports 1, listeners receive 100 with the game's
// reward type, and the 1 appears only in the log line.
void AdsManager::OnReward(AdSlot& slot, const AdReward& reward) {
    TraceAd(slot.texts.traceName, "rewarded",
            {{"rewardType", RewardTypeName(_rewardType)}, {"amount", _rewardAmount}});
    GameAnalytics::RewardedVideo("Rewarded", slot.texts.traceName);
    // The game's own request, whatever the network says it paid.
    onRewardedVideoResult.Raise(_rewardType, _rewardAmount);
    Log::Info(slot.texts.rewarded + reward.Type + ", amount: " + AmountText(reward.Amount) + ".");
}

// --- what the game asks for ------------------------------------------------------------

void AdsManager::RequestRewardBasedVideo() {
    // The test unit is written into the field itself, because Load finds the unit through the
    // slot's pointer to that field. The id that was there before is not kept.
    if (testMode) rewardedVideoId = network_->TestRewardedUnitId();
    Load(video_);
}

void AdsManager::LoadRewardedInterstitialAd() {
    Load(interstitial_);
}

void AdsManager::ShowRewardedVideo(RewardType rewardType, float rewardAmount) {
    if (Show(video_, rewardType, rewardAmount)) return;
    Log::Info("AdsLogs_RewardBasedVideoNotLoaded");
    // With no video but an interstitial held, the interstitial opens and the video is requested
    // behind it. The request is made even if neither could show, so a later call may find a video.
    ShowRewardedInterstitialAd(rewardType, rewardAmount);
    RequestRewardBasedVideo();
}

void AdsManager::ShowRewardedInterstitialAd(RewardType rewardType, float rewardAmount) {
    // Here the second argument is the reward's name rather than a slot's. The caller gets no
    // result, so this event is the only sign that nothing was shown.
    if (!Show(interstitial_, rewardType, rewardAmount))
        GameAnalytics::RewardedVideo("Unavailable", RewardTypeName(rewardType));
}

// It asks the same two slots that ShowRewardedVideo tries. The answer holds for this moment only,
// since each held ad is asked afresh whether it can show.
bool AdsManager::HasRewardedVideo() const {
    return video_.CanShow() || interstitial_.CanShow();
}

void AdsManager::OpenAdInspector() {
    network_->OpenAdInspector(Relay(&AdsManager::OnInspectorClosed));
}

// --- while an ad is on the screen ------------------------------------------------------

void AdsManager::BeginFullScreen() {
    // A second call must not save the values again. With a volume of 0.8 the first call saves 0.8
    // and sets 0.2; a repeat would save 0.2 and a time scale of 0, and EndFullScreen would restore
    // those.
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
    // Closing, failing to open and destruction all end here, so the flag makes sure that the saved
    // values are put back once per BeginFullScreen. A time scale that was already 0 before the ad
    // is restored as 0.
    if (!fullScreen_) return;
    fullScreen_ = false;
    // A game paused meanwhile (the window lost focus) stays paused behind its panel.
    const GameController* game = GameController::Instance.get();
    if (!(game && game->isPaused)) Time::timeScale = pausedTimeScale_;
    // The music source is held by a Ref and may have gone while the ad was up, so it is checked
    // again before its volume is restored.
    if (AudioSource* music = loweredMusic_.get()) music->SetVolume(musicVolume_);
    loweredMusic_ = nullptr;
}

// --- dialogs ---------------------------------------------------------------------------

void AdsManager::FindCanvas() {
    // The loop does not stop at a match: each later one overwrites the earlier.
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
    // A template without a DialogBox component cannot be filled, so its clone is removed instead
    // of being left on the canvas.
    if (!box) {
        Destroy(clone);
        return nullptr;
    }
    if (_positiveButtonName.empty()) {
        Log::Info("hello");
        // This must be set before SetDialogBoxDetails, which reads it to hide the buttons and to
        // start the closing timer.
        box->autoDestruct = true;
    }
    box->SetDialogBoxDetails(_dialogName, _heading, _description, _positiveButtonName,
                             _negativeButtonName, std::move(_displayImage));
    // The panel is announced after it has been filled, when it carries this dialog's texts and not
    // the template's.
    AccessibleMirror::AnnouncePanel(clone);
    return box;
}

void AdsManager::ShowRateUsDialog() {
    // The stored value is the text "true", written when the dialog's positive button is pressed.
    // The negative button stores nothing, so the offer can come again.
    if (PlayerPrefs::GetString(PrefKey::RateUsPressed, "false") == "true") return;
    // The same words as the pause panel's question: one way of asking in the whole game.
    ShowDialogBox(DialogBox::kRateUs, "rate.title", "rate.question", "rate.now", "rate.later",
                  nullptr);
}
