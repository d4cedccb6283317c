// The desktop's side of platform/base/target.h: one frame after another, sleeping off what is
// left of each frame's budget at the target frame rate; sound needs no gesture and starts
// after the first frame.
#include <SDL.h>

#include "platform/base/target.h"
#include "platform/base/time.h"

void RunFrameLoop(std::function<bool()> frame) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        if (!frame()) return;
        if (Time::targetFrameRate > 0) {
            const double budget = 1.0 / Time::targetFrameRate;
            const double used = (SDL_GetPerformanceCounter() - frameStart) / freq;
            if (used < budget) SDL_Delay(static_cast<Uint32>((budget - used) * 1000));
        }
    }
}

bool WorkerFileReadsAreSlow() {
    return false;
}

std::optional<std::pair<int, int>> ScreenSizeBeforeWindow() {
    return std::nullopt;
}

bool FrameLoopCanWait() {
    return true;
}

bool AudioWaitsForGesture() {
    return false;
}

bool AudioOpensAfterFirstFrame() {
    return true;
}

bool PageTextInput(bool, float, float, float, float) {
    return false;
}

bool PageVibrate(int) {
    return false;
}

bool PageRefusesSaves() {
    return false;
}

bool PageKeepAwake(bool) {
    return false;
}

bool ProgramCanQuit() {
    return true;
}

bool SystemPrefersReducedMotion() {
    // The desktops keep the wish in their own settings stores, out of a game's reach; the
    // assists panel's switch is the way here.
    return false;
}

void SetPageLanguage(const std::string&) {}

std::optional<PageSavesLock> PageSavesLockState() {
    return std::nullopt;
}

bool PageCanShareLinks() {
    return false;
}

bool PageShareLink(const std::string&) {
    return false;
}
