// Whether the player asked for less motion on screen: layout slides and pops land at once,
// effects that fly or flash are left out. The saved "ReduceMotion" ("true" or "false")
// decides; while nothing is saved, the system's wish does (a browser's
// prefers-reduced-motion, told by the host at start).
#pragma once

class Motion {
  public:
    static constexpr const char* kPrefKey = "ReduceMotion";

    static bool Reduced();
    // What the system asks for; the host sets it before the first scene.
    static bool SystemPrefersReduced() { return systemPrefersReduced_; }
    static void SetSystemPrefersReduced(bool reduce) { systemPrefersReduced_ = reduce; }

  private:
    static inline bool systemPrefersReduced_ = false;
};
