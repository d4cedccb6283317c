// The house ad network: the desktop's ad network client. It serves rewarded videos and
// rewarded interstitials made of the game's own content (HouseAdPlayer) and behaves like a
// network client: initialisation and loads answer after a latency, from a worker thread of
// its own; loads can fail (no fill, a network error, an unknown unit) and shown ads can
// fail to open; an ad closed before its end earns nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ad_network.h"
#include "platform/services/ad_settings.h"

enum class AdClock {
    // Wall-clock seconds.
    Real,
    // The game's unscaled clock, settled at the end of every frame: whatever was due by
    // then has answered before the frame ends, so the same frames give the same answers
    // (headless runs and tests).
    Frames,
};

class HouseAdScheduler;

class HouseAdNetwork : public AdNetwork {
  public:
    struct Options {
        AdSettings settings = AdSettings::BuiltIn();
        std::uint64_t seed = 1;  // fills, failures and ad numbers follow it
        AdClock clock = AdClock::Real;
        // false: no thread at all; answers come from the game thread at the end of the
        // frame they fall due in (hosts without threads).
        bool workerThread = true;
    };
    // The reward every house ad offers; the game grants what it asked for instead.
    static inline const AdReward kReward{"candy", 5};

    // Make and destroy on the game thread; destroying drops answers not yet given.
    explicit HouseAdNetwork(Options options);
    ~HouseAdNetwork() override;
    HouseAdNetwork(const HouseAdNetwork&) = delete;
    HouseAdNetwork& operator=(const HouseAdNetwork&) = delete;

    void Initialize(std::function<void(const AdInitStatus&)> done) override;
    void Load(AdFormat format, const std::string& adUnitId, const AdRequest& request,
              AdLoadCallback done) override;
    void OpenAdInspector(std::function<void(std::optional<AdError>)> closed) override;
    std::string TestRewardedUnitId() const override { return options_.settings.testRewardedUnit; }

    const AdSettings& settings() const { return options_.settings; }
    // The units loads were asked for, in order (game thread).
    const std::vector<std::string>& requestedUnits() const { return requestedUnits_; }

  private:
    Options options_;
    std::shared_ptr<HouseAdScheduler> scheduler_;
    std::vector<std::string> requestedUnits_;
    struct Dice;
    std::shared_ptr<Dice> dice_;  // rolled on the answering thread only
};
