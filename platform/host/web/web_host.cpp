// The browser's side of platform/base/target.h: the frame loop on the page's animation frames
// (the display's own rate, with the page back in control between frames), the page's
// hold on sound, and the page's phone services (its input element for typing, vibration,
// the wake lock: page_phone.js); and word from the page: the saved data has reached the
// browser's storage (page_runtime.js), the device's safe-area insets, typed text; and the
// page's mirror of the controls for assistive technology (page_access.js), told when they
// change, with its acts on them.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/base/clipboard.h"
#include "platform/base/log.h"
#include "platform/base/target.h"
#include "platform/base/text_boundaries.h"
#include "platform/base/trace.h"
#include "platform/host/sdl/font_library.h"
#include "platform/scene/application.h"
#include "platform/scene/input.h"
#include "platform/scene/screen.h"
#include "platform/ui/accessible_mirror.h"

namespace {
std::function<bool()> current;
bool drawnOnce = false;
int framesSinceMirror = 0;
std::string mirrored;

// The page's mirror of the controls (page.js), told when they change; looked at a few
// times a second, which is quick enough for a screen reader and costs the frame little.
void TellPageTheControls() {
    constexpr int kEveryFrames = 6;
    if (++framesSinceMirror < kEveryFrames) return;
    framesSinceMirror = 0;
    std::string now = AccessibleMirror::DescribeJson();
    if (now == mirrored) return;
    mirrored = std::move(now);
    // clang-format off
    EM_ASM({ if (Module['onControls']) Module['onControls'](UTF8ToString($0)); },
           mirrored.c_str());
    // clang-format on
}

// The insets in the screen's pixels for the canvas as it is now (a turn changes both), so
// the screen's safe area keeps clear of the notch and the home bar.
void ApplyInsets() {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS ||
        cssW <= 0 || cssH <= 0)
        return;
    // The page's phone services read env(safe-area-inset-*) in CSS pixels (0 where none).
    // clang-format off
    const double top = EM_ASM_DOUBLE({ return Module['phone'] ? Module['phone'].inset(0) : 0; });
    const double right = EM_ASM_DOUBLE({ return Module['phone'] ? Module['phone'].inset(1) : 0; });
    const double bottom = EM_ASM_DOUBLE({ return Module['phone'] ? Module['phone'].inset(2) : 0; });
    const double left = EM_ASM_DOUBLE({ return Module['phone'] ? Module['phone'].inset(3) : 0; });
    // clang-format on
    const double sx = Screen::width / cssW, sy = Screen::height / cssH;
    auto px = [](double v, double scale) {
        return std::isfinite(v) && v > 0 ? static_cast<int>(std::ceil(v * scale)) : 0;
    };
    const ScreenInsets insets{px(top, sy), px(bottom, sy), px(left, sx), px(right, sx)};
    if (insets == Screen::deviceInsets) return;
    Screen::deviceInsets = insets;
    Trace::Emit("insets", {{"top", insets.top},
                           {"bottom", insets.bottom},
                           {"left", insets.left},
                           {"right", insets.right}});
}

// A string the page hands over, or nothing: its length in UTF-8 first, then the bytes into
// our buffer. `which` 0 takes what was typed (an on-screen keyboard, an input method's
// result, a paste: "" when nothing was), 1 the input method's text while it composes
// (nothing when it has not changed).
std::optional<std::string> TakePageText(int which) {
    // clang-format off
    const int n = EM_ASM_INT({
        var phone = Module['phone'];
        if (!phone) return -1;
        var t = $0 === 0 ? phone.takeTyped() : phone.takeComposition();
        if (t === null) return -1;
        Module['pageText'] = t;
        return lengthBytesUTF8(t);
    }, which);
    // clang-format on
    if (n < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    EM_ASM({ stringToUTF8(Module['pageText'], $0, $1); }, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// What was typed into the page's input element since the last frame becomes the game's
// text input, as a keyboard's would.
void TakeTyping() {
    const std::optional<std::string> composing = TakePageText(1);
    const std::optional<std::string> typed = TakePageText(0);
    if (typed && !typed->empty()) {
        Input::FeedText(*typed);
        Input::FeedComposition("");
    }
    if (composing) Input::FeedComposition(*composing);
}

// ICU's data for the browser leaves out the Chinese and Japanese dictionary (most of its
// bytes, and only Japanese phrase breaking reads it): the page fetches it when a line
// breaking first asks, or at once for a browser that speaks Japanese, and it is handed to
// ICU here, on the game thread, once it has arrived. Until then those lines break by the
// plain rules; the texts are laid out again when it comes.
void ExchangeBreakData() {
    const std::string wanted = TextBoundaries::TakeWantedData();
    if (!wanted.empty()) {
        Trace::Emit("breakData", {{"name", wanted}, {"state", "wanted"}});
        // clang-format off
        EM_ASM({ if (Module['wantBreakData']) Module['wantBreakData'](UTF8ToString($0)); },
               wanted.c_str());
        // clang-format on
    }
    // clang-format off
    const int n = EM_ASM_INT({
        var arrived = Module['takeBreakData'] ? Module['takeBreakData']() : null;
        if (arrived === null) return -1;
        if (typeof arrived === 'string') { Module['breakDataFailure'] = arrived; return -2; }
        Module['breakDataBytes'] = arrived;
        return arrived.length;
    });
    // clang-format on
    if (n == -1) return;
    if (n == -2) {
        Trace::Emit("breakData", {{"name", "cjdict"}, {"state", "failed"}});
        Log::Warning(
            "The Japanese phrase dictionary could not be fetched; Japanese lines "
            "break between any two characters");
        return;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
    EM_ASM(
        {
            HEAPU8.set(Module['breakDataBytes'], $0);
            Module['breakDataBytes'] = null;
        },
        bytes.data());
    std::string error;
    const bool added = TextBoundaries::AddData(bytes.data(), bytes.size(), &error);
    Trace::Emit("breakData", {{"name", "cjdict"},
                              {"state", added ? "added" : "refused"},
                              {"bytes", static_cast<int>(bytes.size())}});
    if (!added) Log::Warning("ICU refused the Japanese phrase dictionary: " + error);
}

// The CJK faces are not in the browser's first download either (tools/web/subset_fonts.py):
// the font library asks for one when the language or a character to draw needs it, the
// page fetches it, and it is written here to the file system and handed to the library
// on the game thread. Until then its characters show as placeholders; the texts are drawn
// again when it comes.
void ExchangeFaces() {
    FontLibrary& fonts = FontLibrary::Get();
    for (const std::string& file : fonts.TakeWantedFaces()) {
        Trace::Emit("fontFace", {{"file", file}, {"state", "wanted"}});
        // clang-format off
        const int asked = EM_ASM_INT({
            if (!Module['wantFace']) return 0;
            Module['wantFace'](UTF8ToString($0));
            return 1;
        }, file.c_str());
        // clang-format on
        if (!asked) fonts.FaceFailed(file);
    }
    for (int i = 0; i < 4; ++i) {  // what came since the last frame
        // clang-format off
        const int n = EM_ASM_INT({
            var arrived = Module['takeFace'] ? Module['takeFace']() : null;
            if (!arrived) return -1;
            Module['faceArrived'] = arrived;
            return arrived.bytes ? arrived.bytes.length : -2;
        });
        // clang-format on
        if (n == -1) return;
        const int nameBytes =
            EM_ASM_INT({ return lengthBytesUTF8(Module['faceArrived'].name) + 1; });
        std::string file(static_cast<std::size_t>(std::clamp(nameBytes, 1, 256)), '\0');
        EM_ASM({ stringToUTF8(Module['faceArrived'].name, $0, $1); }, file.data(),
               static_cast<int>(file.size()));
        file.resize(std::strlen(file.c_str()));
        if (n == -2) {
            Trace::Emit("fontFace", {{"file", file}, {"state", "failed"}});
            Log::Warning("The face " + file +
                         " could not be fetched; its characters show as "
                         "missing");
            fonts.FaceFailed(file);
            continue;
        }
        std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
        EM_ASM(
            {
                HEAPU8.set(Module['faceArrived'].bytes, $0);
                Module['faceArrived'] = null;
            },
            bytes.data());
        std::string error;
        bool added = false;
        const std::string folder = "/tmp/faces";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string path = folder + "/" + std::filesystem::path(file).filename().string();
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            if (std::fclose(f) == 0 && written)
                added = fonts.AddFace(file, path, &error);
            else
                error = "it could not be written to " + path;
        } else {
            error = "it could not be written to " + path;
        }
        if (!added && error.empty()) error = "it was refused";
        if (!added) fonts.FaceFailed(file);
        Trace::Emit("fontFace", {{"file", file},
                                 {"state", added ? "added" : "refused"},
                                 {"bytes", static_cast<int>(bytes.size())}});
        if (!added) Log::Warning("The face " + file + " was refused: " + error);
    }
}

void OneFrame() {
    if (!current) return;
    ApplyInsets();
    TakeTyping();
    ExchangeBreakData();
    ExchangeFaces();
    const bool more = current();
    if (more) TellPageTheControls();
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
    // The page's bar has filled this much (download, compile); the game's goes on from it.
    Application::loadedBeforeStart =
        static_cast<float>(EM_ASM_DOUBLE({ return Module['loadedShare'] || 0; }));
    // Copies go to the system's clipboard through the page (SDL's stays inside the page).
    Clipboard::writer = [](const std::string& text) {
        // clang-format off
        EM_ASM({
            var t = UTF8ToString($0);
            if (Module['copyText']) Module['copyText'](t);
            else if (navigator.clipboard) navigator.clipboard.writeText(t).catch(function () {});
        }, text.c_str());
        // clang-format on
    };
    AccessibleMirror::speaker = [](const std::string& text) {
        // clang-format off
        EM_ASM({ if (Module['onAnnounce']) Module['onAnnounce'](UTF8ToString($0)); },
               text.c_str());
        // clang-format on
    };
    // Frames on requestAnimationFrame; simulating an endless loop leaves the caller here.
    emscripten_set_main_loop(OneFrame, 0, 1);
}

bool FrameLoopCanWait() {
    return false;
}

// SDL gives the window the canvas's CSS size in whole points and draws at that times the
// device's pixel ratio.
std::optional<std::pair<int, int>> ScreenSizeBeforeWindow() {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS ||
        !(cssW >= 1) || !(cssH >= 1))
        return std::nullopt;
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = static_cast<int>(std::floor(cssW) * ratio);
    const int h = static_cast<int>(std::floor(cssH) * ratio);
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::make_pair(w, h);
}

// A worker's file access is done for it by the page's main thread, a call at a time.
bool WorkerFileReadsAreSlow() {
    return true;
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

bool PageTextInput(bool on, float x, float y, float w, float h) {
    // clang-format off
    return EM_ASM_INT({
        var phone = Module['phone'];
        if (!phone) return 0;
        phone.textInput($0 !== 0, $1, $2, $3, $4);
        return 1;
    }, on ? 1 : 0, x, y, w, h) != 0;
    // clang-format on
}

bool PageRefusesSaves() {
    // clang-format off
    return EM_ASM_INT({ return Module['savesRefused'] ? 1 : 0; }) != 0;
    // clang-format on
}

bool PageVibrate(int milliseconds) {
    // clang-format off
    return EM_ASM_INT({
        var phone = Module['phone'];
        return phone ? (phone.vibrate($0) ? 1 : 0) : 0;
    }, milliseconds) != 0;
    // clang-format on
}

bool PageKeepAwake(bool on) {
    // clang-format off
    return EM_ASM_INT({
        var phone = Module['phone'];
        if (!phone) return 0;
        phone.keepAwake($0 !== 0);
        return 1;
    }, on ? 1 : 0) != 0;
    // clang-format on
}

bool ProgramCanQuit() {
    return false;
}

void SetPageLanguage(const std::string& code) {
    // clang-format off
    EM_ASM({ document.documentElement.lang = UTF8ToString($0); }, code.c_str());
    // clang-format on
}

bool SystemPrefersReducedMotion() {
    // clang-format off
    return EM_ASM_INT({
        return typeof matchMedia === 'function' &&
               matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
    }) != 0;
    // clang-format on
}

std::optional<PageSavesLock> PageSavesLockState() {
    // The page's word, as a number: -1 none yet, else held (1) or not (0), plus 2 for Web
    // Locks and 4 for the pages' own word (localStorage, a BroadcastChannel).
    // clang-format off
    const int word = EM_ASM_INT({
        var lock = Module['savesLock'];
        if (!lock) return -1;
        return (lock.held ? 1 : 0) + (lock.via === 'webLocks' ? 2 : lock.via === 'pages' ? 4 : 0);
    });
    // clang-format on
    if (word < 0) return PageSavesLock{true, "none"};
    return PageSavesLock{(word & 1) != 0, (word & 2) ? "webLocks" : (word & 4) ? "pages" : "none"};
}

// Called by the page each time it has written the data folder to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void SugarfallSavesSynced(int ok) {
    Trace::Emit("saveSynced", {{"ok", ok != 0}});
    if (!ok) Log::Warning("The saved data could not be written to the browser's storage");
}

// The page's mirror acts on a control: a press, the focus, a slider's step (page.js).
extern "C" EMSCRIPTEN_KEEPALIVE int SugarfallMirrorPress(int index) {
    return AccessibleMirror::Press(index) ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int SugarfallMirrorFocus(int index) {
    return AccessibleMirror::Focus(index) ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int SugarfallMirrorStep(int index, int direction) {
    return AccessibleMirror::Step(index, direction) ? 1 : 0;
}
// The mirror's name box after an edit: its whole text waits in Module.mirrorText (the page
// has no way to hand a string over itself), the caret as a byte offset.
extern "C" EMSCRIPTEN_KEEPALIVE int SugarfallMirrorText(int index, int caret) {
    // clang-format off
    const int n = EM_ASM_INT({
        var t = Module['mirrorText'];
        return typeof t === 'string' ? lengthBytesUTF8(t) : -1;
    });
    // clang-format on
    if (n < 0 || n > 4096) return 0;
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    EM_ASM({ stringToUTF8(Module['mirrorText'], $0, $1); }, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return AccessibleMirror::SetText(index, text, caret) ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int SugarfallMirrorSubmit(int index) {
    return AccessibleMirror::Submit(index) ? 1 : 0;
}

bool PageCanShareLinks() {
    return EM_ASM_INT({ return Module['shareLink'] ? 1 : 0; }) != 0;
}

bool PageShareLink(const std::string& recording) {
    // clang-format off
    return EM_ASM_INT({
        if (!Module['shareLink']) return 0;
        Module['shareLink'](UTF8ToString($0));
        return 1;
    }, recording.c_str()) != 0;
    // clang-format on
}
