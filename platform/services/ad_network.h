// The ad network client the game's ad service talks to: initialise, load rewarded videos
// and rewarded interstitials for an ad unit, show them, and hear what becomes of them.
//
// Threads: call the client and its ads from the game thread. A client may answer on a
// thread of its own, so every callback and event handler below may run on any thread; a
// handler that touches game state hands its work to the game thread first (see
// GameThreadQueue).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

enum class AdFormat { RewardedVideo, RewardedInterstitial };

struct AdError {
    int code = 0;
    std::string message;
    std::string ToString() const;  // "Code: 3, Message: No fill."
};

// What the network says the viewer earned (its own type text and amount).
struct AdReward {
    std::string Type;
    double Amount = 0;
};

// The value of one paid impression.
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

// Targeting for a load; the game always sends an empty one.
struct AdRequest {};

struct AdInitStatus {
    bool ready = true;
};

// A loaded full-screen ad. Handlers are registered with the On… calls (one of each, a later
// call replaces an earlier one) and may be called from any thread.
class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;

    // Loaded, not yet shown and not destroyed.
    virtual bool CanShowAd() const = 0;
    // Puts the ad on the screen. onReward runs once the viewer has earned the reward; a
    // closed-early ad never calls it.
    virtual void Show(std::function<void(const AdReward&)> onReward) = 0;
    virtual void Destroy() = 0;
    virtual std::string GetResponseInfo() const = 0;

    void OnAdPaid(std::function<void(const AdValue&)> handler);
    void OnAdFullScreenContentClosed(std::function<void()> handler);
    void OnAdFullScreenContentFailed(std::function<void(const AdError&)> handler);

  protected:
    // For the client: raises an event if a handler is registered (any thread).
    void RaisePaid(const AdValue& value) { Raise(paid_, value); }
    void RaiseClosed() { Raise(closed_); }
    void RaiseFailed(const AdError& error) { Raise(failed_, error); }

  private:
    // Copies the handler under the lock and calls it outside, so a handler may register
    // others.
    template <class Handler, class... Args>
    void Raise(const Handler& handler, const Args&... args) {
        Handler fn;
        {
            std::lock_guard lock(mutex_);
            fn = handler;
        }
        if (fn) fn(args...);
    }

    std::mutex mutex_;
    std::function<void(const AdValue&)> paid_;
    std::function<void()> closed_;
    std::function<void(const AdError&)> failed_;
};

using AdLoadCallback = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;

    virtual void Initialize(std::function<void(const AdInitStatus&)> done) = 0;
    // done receives the ad, or no ad and the load error.
    virtual void Load(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                      AdLoadCallback done) = 0;
    // The network's debugging screen; closed receives an error when it cannot open.
    virtual void OpenAdInspector(std::function<void(std::optional<AdError>)> closed) = 0;
    // The unit the network publishes for testing rewarded videos.
    virtual std::string TestRewardedUnitId() const = 0;

    // The client of this run; a stand-in that initialises and fills nothing until one is
    // installed. Install(nullptr) goes back to the stand-in.
    static std::shared_ptr<AdNetwork> Current();
    static void Install(std::shared_ptr<AdNetwork> network);
};
