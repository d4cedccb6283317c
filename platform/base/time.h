// Game and real time as the frame sees them. Game time follows timeScale; at scale 0
// no physics step runs and nothing that waits in game time moves.
#pragma once

class Time {
  public:
    static inline double time = 0;  // scaled seconds since start
    static inline double unscaledTime = 0;
    static inline float deltaTime = 0;  // scaled seconds of this frame
    static inline float unscaledDeltaTime = 0;
    static inline float fixedDeltaTime = 0.02f;  // the physics step
    static inline float timeScale = 1;
    static inline long frameCount = 0;
    // Frames per second the host aims at; -1 lets it run free.
    static inline int targetFrameRate = 60;

    static void Reset() {
        time = unscaledTime = 0;
        deltaTime = unscaledDeltaTime = 0;
        timeScale = 1;
        frameCount = 0;
    }
};
