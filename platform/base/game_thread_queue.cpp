// The hand-off to the game thread.
#include "platform/base/game_thread_queue.h"

// Post appends under the mutex; Drain swaps the whole list out under it and runs the items
// unlocked, so work may itself call Post without deadlock.
void GameThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
}

int GameThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    for (auto& work : batch) {
        if (work) work();
    }
    return static_cast<int>(batch.size());
}

bool GameThreadQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}
