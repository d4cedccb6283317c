// Hands work from other threads to the game thread: any thread posts, the game thread
// drains once a frame and runs what was posted, in the order it was posted. Share it
// through a shared_ptr so a poster that outlives the drainer posts into nothing harmful.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

class GameThreadQueue {
  public:
    // Any thread.
    void Post(std::function<void()> work);
    // Game thread. Work posted while draining waits for the next drain. Returns how many
    // items ran.
    int Drain();
    bool Empty() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};
