// The browser's side of platform/base/target.h: the frame loop on the page's animation frames
// (the display's own rate, with the page back in control between frames) and the page's
// hold on sound; and word from the page that the saved data has reached the browser's
// storage (page_runtime.js).
#include <emscripten.h>

#include <utility>

#include "platform/base/log.h"
#include "platform/base/target.h"
#include "platform/base/trace.h"

namespace {
std::function<bool()> current;
bool drawnOnce = false;

void OneFrame() {
    if (!current) return;
    const bool more = current();
    if (!drawnOnce) {
        drawnOnce = true;
        // The page takes its loading cover away once there is a picture under it.
        EM_ASM({
            if (Module['onFirstFrame']) Module['onFirstFrame']();
        });
    }
    if (!more) {
        emscripten_cancel_main_loop();
        current = nullptr;
    }
}
}  // namespace

void RunFrameLoop(std::function<bool()> frame) {
    current = std::move(frame);
    // Frames on requestAnimationFrame; simulating an endless loop leaves the caller here.
    emscripten_set_main_loop(OneFrame, 0, 1);
}

bool AudioWaitsForGesture() {
    // SDL's audio context starts suspended and resumes itself at the first gesture.
    // clang-format off
    return EM_ASM_INT({
        var sdl = Module['SDL2'];
        return sdl && sdl.audioContext && sdl.audioContext.state === 'suspended' ? 1 : 0;
    }) != 0;
    // clang-format on
}

bool AudioOpensAfterFirstFrame() {
    return false;
}

// Called by the page each time it has written the data folder to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void SugarfallSavesSynced(int ok) {
    Trace::Emit("saveSynced", {{"ok", ok != 0}});
    if (!ok) Log::Warning("The saved data could not be written to the browser's storage");
}
