// What every test of this binary starts with: the engine's recorders keep what they see
// (log lines, sounds, pulses, opened addresses), so that tests can read them. The game
// itself never turns them on.
#include "platform/base/recording.h"

namespace {
const bool kRecording = [] {
    Recording::SetOn(true);
    return true;
}();
}  // namespace
