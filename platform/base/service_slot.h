// A service of the run behind its interface (the ad network client, the analytics client):
// a stand-in until one is installed, and the old one let go outside the lock when another
// takes its place. Any thread.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

template <class Interface, class StandIn>
class ServiceSlot {
  public:
    std::shared_ptr<Interface> Current() {
        std::lock_guard lock(mutex_);
        if (!service_) service_ = std::make_shared<StandIn>();
        return service_;
    }
    // nullptr goes back to the stand-in.
    void Install(std::shared_ptr<Interface> service) {
        std::shared_ptr<Interface> old;
        {
            std::lock_guard lock(mutex_);
            old = std::exchange(service_, std::move(service));
        }
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<Interface> service_;
};
