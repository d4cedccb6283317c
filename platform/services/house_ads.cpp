// The house ad network: its answering thread, its dice and its ads.
#include "platform/services/house_ads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "platform/base/log.h"
#include "platform/base/time.h"
#include "platform/scene/engine.h"
#include "platform/services/house_ad_player.h"

// Runs the network's answers when they fall due: on a worker thread, or on the game thread
// at the end of the frame for hosts without threads. Jobs are queued from the game thread.
class HouseAdScheduler {
  public:
    HouseAdScheduler(AdClock clock, bool worker) : clock_(clock), start_(Steady::now()) {
        listener_ = Engine::Get().AddEndOfFrameListener([this] { EndOfFrame(); });
        if (worker) worker_ = std::thread([this] { WorkerLoop(); });
    }

    ~HouseAdScheduler() {
        Engine::Get().RemoveEndOfFrameListener(listener_);
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    // Game thread: runs job after that many seconds of the network's clock.
    void After(double seconds, std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({Now() + seconds, nextSeq_++, std::move(job)});
        }
        wake_.notify_all();
    }

  private:
    using Steady = std::chrono::steady_clock;
    struct Job {
        double due;
        std::uint64_t seq;
        std::function<void()> run;
    };
    // Forgives the rounding of summed frame times, so half a second at 60 frames per second
    // falls due on the 30th frame.
    static constexpr double kSlack = 1e-6;

    double Now() const {
        if (clock_ == AdClock::Frames) return Time::unscaledTime;
        return std::chrono::duration<double>(Steady::now() - start_).count();
    }

    // The earliest job (lowest due time, then the first queued); jobs_ must not be empty.
    size_t Earliest() const {
        size_t best = 0;
        for (size_t i = 1; i < jobs_.size(); ++i) {
            const Job& a = jobs_[i];
            const Job& b = jobs_[best];
            if (a.due < b.due || (a.due == b.due && a.seq < b.seq)) best = i;
        }
        return best;
    }
    bool DueBy(double now) const { return !jobs_.empty() && jobs_[Earliest()].due <= now + kSlack; }

    Job TakeEarliest() {
        const size_t i = Earliest();
        Job job = std::move(jobs_[i]);
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
        return job;
    }

    void WorkerLoop() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (jobs_.empty()) {
                wake_.wait(lock);
                continue;
            }
            if (clock_ == AdClock::Frames) {
                if (!DueBy(settled_)) {
                    wake_.wait(lock);
                    continue;
                }
            } else {
                const double due = jobs_[Earliest()].due;
                const auto at = start_ + std::chrono::duration_cast<Steady::duration>(
                                             std::chrono::duration<double>(due));
                if (Steady::now() < at) {
                    wake_.wait_until(lock, at);
                    continue;
                }
            }
            Job job = TakeEarliest();
            busy_ = true;
            lock.unlock();
            job.run();
            job.run = nullptr;  // what it holds goes on this thread, outside the lock
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    // Game thread, once a frame.
    void EndOfFrame() {
        if (!worker_.joinable()) {
            // No thread: answer here whatever is due.
            const double now = Now();
            for (;;) {
                Job job;
                {
                    std::lock_guard lock(mutex_);
                    if (!DueBy(now)) break;
                    job = TakeEarliest();
                }
                job.run();
            }
            return;
        }
        if (clock_ != AdClock::Frames) return;
        std::unique_lock lock(mutex_);
        settled_ = Time::unscaledTime;
        wake_.notify_all();
        idle_.wait(lock, [this] { return stop_ || (!busy_ && !DueBy(settled_)); });
    }

    const AdClock clock_;
    const Steady::time_point start_;
    int listener_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<Job> jobs_;
    std::uint64_t nextSeq_ = 0;
    double settled_ = 0;  // Frames: the game time up to which jobs may run
    bool busy_ = false, stop_ = false;
    std::thread worker_;
};

// The network's chances, rolled on whichever thread answers (one at a time).
struct HouseAdNetwork::Dice {
    explicit Dice(std::uint64_t seed) : engine(seed) {}
    double Roll() { return std::uniform_real_distribution<double>(0, 1)(engine); }
    std::mt19937_64 engine;
    int nextAdNumber = 1;
};

namespace {

// One served ad. Its answers come through the scheduler, like the load's.
class HouseAd : public FullScreenAd, public std::enable_shared_from_this<HouseAd> {
  public:
    HouseAd(std::string unit, int number, bool opens, bool testAd, double videoSeconds,
            std::weak_ptr<HouseAdScheduler> scheduler)
        : unit_(std::move(unit)),
          number_(number),
          opens_(opens),
          testAd_(testAd),
          videoSeconds_(videoSeconds),
          scheduler_(std::move(scheduler)) {}

    bool CanShowAd() const override { return state_ == State::Loaded; }

    void Show(std::function<void(const AdReward&)> onReward) override {
        auto self = shared_from_this();
        if (state_ != State::Loaded) {
            const char* why = state_ == State::Destroyed ? "The ad has been destroyed."
                                                         : "The ad has already been shown.";
            Answer([self, why] { self->RaiseFailed(AdError{4, why}); });
            return;
        }
        state_ = State::Shown;
        if (!opens_) {
            Answer([self] {
                self->RaiseFailed(AdError{5, "The ad could not open its full-screen content."});
            });
            return;
        }
        HouseAdShow show;
        show.videoSeconds = videoSeconds_;
        show.testAd = testAd_;
        show.onEarned = [self, onReward] {
            self->Answer([onReward] {
                if (onReward) onReward(HouseAdNetwork::kReward);
            });
        };
        show.onClosed = [self] { self->Answer([self] { self->RaiseClosed(); }); };
        HouseAdPlayer::Present(std::move(show));
        Answer([self] {
            // One impression of our own content, worth nothing.
            self->RaisePaid(AdValue{0, "USD"});
        });
    }

    void Destroy() override { state_ = State::Destroyed; }

    std::string GetResponseInfo() const override {
        return std::string("{ network: house, unit: ") + unit_ +
               ", ad: " + std::to_string(number_) +
               ", creative: " + (testAd_ ? "test" : "showcase") + " }";
    }

  private:
    enum class State { Loaded, Shown, Destroyed };

    void Answer(std::function<void()> job) {
        if (auto s = scheduler_.lock()) s->After(0, std::move(job));
    }

    const std::string unit_;
    const int number_;
    const bool opens_, testAd_;
    const double videoSeconds_;
    std::weak_ptr<HouseAdScheduler> scheduler_;
    std::atomic<State> state_{State::Loaded};
};

}  // namespace

HouseAdNetwork::HouseAdNetwork(Options options)
    : options_(std::move(options)),
      scheduler_(std::make_shared<HouseAdScheduler>(options_.clock, options_.workerThread)),
      dice_(std::make_shared<Dice>(options_.seed)) {}

HouseAdNetwork::~HouseAdNetwork() = default;

void HouseAdNetwork::Initialize(std::function<void(const AdInitStatus&)> done) {
    scheduler_->After(options_.settings.latency, [done] {
        if (done) done(AdInitStatus{true});
    });
}

void HouseAdNetwork::Load(AdFormat format, const std::string& adUnitId, const AdRequest&,
                          AdLoadCallback done) {
    requestedUnits_.push_back(adUnitId);
    const AdSettings& s = options_.settings;
    const bool videoUnit = adUnitId == s.rewardedVideoUnit || adUnitId == s.testRewardedUnit;
    const bool known =
        format == AdFormat::RewardedVideo ? videoUnit : adUnitId == s.rewardedInterstitialUnit;
    const bool testAd = adUnitId == s.testRewardedUnit;
    std::weak_ptr<HouseAdScheduler> scheduler = scheduler_;
    scheduler_->After(s.latency, [=, dice = dice_] {
        if (!known) {
            done(nullptr, AdError{1, "Invalid ad unit: '" + adUnitId + "'."});
            return;
        }
        // The same three rolls for every load, so a seed replays a run's fills.
        const double network = dice->Roll(), fill = dice->Roll(), open = dice->Roll();
        if (network < s.networkErrors) {
            done(nullptr, AdError{2, "Network error: the house ad server did not answer."});
            return;
        }
        if (fill >= s.fill) {
            done(nullptr, AdError{3, "No fill."});
            return;
        }
        done(std::make_shared<HouseAd>(adUnitId, dice->nextAdNumber++, open >= s.openFailures,
                                       testAd, s.videoSeconds, scheduler),
             std::nullopt);
    });
}

void HouseAdNetwork::OpenAdInspector(std::function<void(std::optional<AdError>)> closed) {
    // The desktop has no inspector screen; the console shows what it would.
    const AdSettings& s = options_.settings;
    char line[256];
    std::snprintf(line, sizeof line,
                  "House ad network: fill %.2f, network errors %.2f, open failures %.2f, "
                  "latency %.2f s, video %.1f s, %zu loads asked",
                  s.fill, s.networkErrors, s.openFailures, s.latency, s.videoSeconds,
                  requestedUnits_.size());
    Log::Info(line);
    scheduler_->After(0, [closed] {
        if (closed) closed(std::nullopt);
    });
}
