// The waits a routine yields: game seconds, real seconds, or the next frame.
#include "platform/scene/routine.h"

#include "platform/base/time.h"

WaitForSeconds::WaitForSeconds(double seconds) {
    wait.kind = RoutineWait::Kind::GameTime;
    wait.until = Time::time + seconds;
}

NextFrame::NextFrame() {
    wait.kind = RoutineWait::Kind::NextFrame;
    wait.until = static_cast<double>(Time::frameCount);
}

WaitForSecondsRealtime::WaitForSecondsRealtime(double seconds) {
    wait.kind = RoutineWait::Kind::RealTime;
    wait.until = Time::unscaledTime + seconds;
}
