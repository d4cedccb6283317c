// The engine's recorders (log lines, sounds started, haptic pulses, opened addresses)
// keep what they see only while recording is on. Tests turn it on to read them; the game
// never does, so nothing grows for the length of a run.
#pragma once

class Recording {
  public:
    static bool On() { return on_; }
    static void SetOn(bool on) { on_ = on; }

  private:
    static inline bool on_ = false;
};
