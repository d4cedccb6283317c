// Ad events, and the stand-in client of a build without an ad network.
#include "platform/services/ad_network.h"

#include <utility>

#include "platform/base/service_slot.h"
#include "platform/services/ad_settings.h"

// Keeps the event handlers that FullScreenAd::Raise later copies and calls, and supplies the
// client used while no other is installed. The setters take the same mutex as Raise, because
// events may come from any thread. The built-in client answers each request on the caller's
// thread, before the call returns, so a caller must have its own state ready first. Current and
// Install share one slot.
std::string AdError::ToString() const {
    return "Code: " + std::to_string(code) + ", Message: " + message;
}

// An empty handler silences the event, since Raise tests its copy before calling it.
void FullScreenAd::OnAdPaid(std::function<void(const AdValue&)> handler) {
    std::lock_guard lock(mutex_);
    paid_ = std::move(handler);
}
void FullScreenAd::OnAdFullScreenContentClosed(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    closed_ = std::move(handler);
}
void FullScreenAd::OnAdFullScreenContentFailed(std::function<void(const AdError&)> handler) {
    std::lock_guard lock(mutex_);
    failed_ = std::move(handler);
}

namespace {
// A build without an ad network: initialisation succeeds and every load answers at once
// that nothing can be served.
class NoAdNetwork : public AdNetwork {
  public:
    void Initialize(std::function<void(const AdInitStatus&)> done) override {
        if (done) done(AdInitStatus{false});
    }
    void Load(AdFormat, const std::string&, const AdRequest&, AdLoadCallback done) override {
        if (done) done(nullptr, AdError{0, "No ad network in this build."});
    }
    void OpenAdInspector(std::function<void(std::optional<AdError>)> closed) override {
        if (closed) closed(AdError{0, "No ad network in this build."});
    }
    std::string TestRewardedUnitId() const override {
        return AdSettings::BuiltIn().testRewardedUnit;
    }
};

// The function-local static is built on first use, so callers don't depend on the order of static
// initialisers.
ServiceSlot<AdNetwork, NoAdNetwork>& Slot() {
    static ServiceSlot<AdNetwork, NoAdNetwork> slot;
    return slot;
}
}  // namespace

std::shared_ptr<AdNetwork> AdNetwork::Current() {
    return Slot().Current();
}
void AdNetwork::Install(std::shared_ptr<AdNetwork> network) {
    Slot().Install(std::move(network));
}
