// The browser's side of the host: the frame loop on the page's animation frames (the
// display's own rate, with the page back in control between frames), and word from the
// page that the saved data has reached the browser's storage (page_runtime.js).
#include <emscripten.h>

#include <utility>

#include "platform/frame_loop.h"
#include "platform/log.h"
#include "platform/trace.h"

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

// Called by the page each time it has written the data folder to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void SugarfallSavesSynced(int ok) {
    Trace::Emit("saveSynced", {{"ok", ok != 0}});
    if (!ok) Log::Warning("The saved data could not be written to the browser's storage");
}
