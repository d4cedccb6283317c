// What differs between the desktop and the browser, behind one interface: each side lives
// in its own file (platform/host/sdl/desktop_target.cpp, platform/host/web/web_host.cpp) and the
// build takes one of them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

// The host's frame loop: calls `frame` until it returns false. On the desktop a plain loop
// paced to the target frame rate; in the browser the page calls the frame once per
// animation frame and has control back in between, so nothing blocks the page.
// In the browser this never returns to its caller: the page runs the frames after the
// caller's code has been left as it stands (its stack frame and locals stay valid, no
// destructor runs), so whatever follows the call in the caller never happens there.
void RunFrameLoop(std::function<bool()> frame);

// True where a worker thread's file reads are slow (the browser: each one waits until the
// page's main thread has a moment for it), so work handed to the workers reads its files
// whole once instead of piece by piece; false on the desktop.
bool WorkerFileReadsAreSlow();

// The size in pixels the window's drawing will have once it is open, where the host knows
// it beforehand (the browser: the page's canvas in device pixels, as SDL will size it), so
// the first scene is prepared at the sizes it is drawn at; nothing on the desktop, whose
// window opens at the size it asks for.
std::optional<std::pair<int, int>> ScreenSizeBeforeWindow();

// True where a frame may block until the next input event (the desktop). In the browser
// nothing may block the page: a window that rests there skips the animation frames that
// bring no event instead.
bool FrameLoopCanWait();

// True while the page keeps sound off until the player's first click, tap or key press
// (browsers allow audio only after one); always false on the desktop.
bool AudioWaitsForGesture();

// True where the window opens its sound device after its first frame, not with the window:
// the desktop, where opening it loads the mixer and its codecs, which that frame does not
// need. False in the browser, whose first screen reads the page's hold on sound from the
// device (AudioWaitsForGesture), so the device is there from the start.
bool AudioOpensAfterFirstFrame();

// The page around the game, where there is one (the browser); the desktop has none, and
// each of these does nothing there (and says so by returning false).
//
// While the game's text field is edited, the page lays a real input element over it, at
// (x, y) from the window's top left with that width and height, all in the window's points
// (CSS pixels), so a phone opens its on-screen keyboard and an input method composes in
// place; what is typed there comes back as the same text input a keyboard makes. Off takes
// the element away and the focus back to the game.
bool PageTextInput(bool on, float x, float y, float w, float h);
// True when the page's storage refused the saves (the browser keeps no data for the site):
// the game plays with its preferences in memory and says so.
bool PageRefusesSaves();
// One pulse of the device's vibration, for that many milliseconds.
bool PageVibrate(int milliseconds);
// Asks the page to keep the screen awake (true) or to let it sleep again.
bool PageKeepAwake(bool on);

// True where the program may end itself from its menu (the desktop); a browser tab stays
// open until the player closes it, so the browser has no Quit.
bool ProgramCanQuit();

// True when the system asks for less motion on screen (a browser's prefers-reduced-motion);
// the host tells Motion before the first scene.
bool SystemPrefersReducedMotion();

// Tells the page the language the game now speaks (a code such as "sv" or "zh-TW"), so that
// assistive technology reads its texts in it; nothing on the desktop.
void SetPageLanguage(const std::string& code);

// Which of the game's pages on one origin writes the saves, where the page decides it (the
// browser: the first tab holds the browser's lock on them, page_runtime.js); nothing on the
// desktop, where the data folder's own lock does. `held` false: another tab writes them, so
// this one must not. `via` names how the page knew: "webLocks" (the Web Locks API),
// "pages" (without Web Locks, the writer's mark in localStorage or its answer over a
// BroadcastChannel) or "none" (none of them is there: the page writes, as one tab alone
// would).
struct PageSavesLock {
    bool held = true;
    std::string via;
};
std::optional<PageSavesLock> PageSavesLockState();

// In the browser: the page's address that plays this recording back (the recording
// compressed into the address's fragment, which the browser never sends to a server) goes
// to the clipboard; false on the desktop, which has no address.
bool PageCanShareLinks();
bool PageShareLink(const std::string& recording);
