// Light and medium pulses. A host with a rumbling controller plays them; every pulse is
// recorded while Recording is on (tests), and without a device they do nothing else.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/recording.h"

enum class HapticPulse { Light, Medium };

class Haptics {
  public:
    static void Light() { Pulse(HapticPulse::Light); }
    static void Medium() { Pulse(HapticPulse::Medium); }
    static void Pulse(HapticPulse pulse) {
        if (Recording::On()) pulses_.push_back(pulse);
        if (device) device(pulse);
    }
    static const std::vector<HapticPulse>& Recorded() { return pulses_; }
    static void ClearRecords() { pulses_.clear(); }

    static inline std::function<void(HapticPulse)> device;

  private:
    static inline std::vector<HapticPulse> pulses_;
};
