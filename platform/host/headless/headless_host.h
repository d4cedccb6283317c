// The test host: no window and no audio device, frames of exactly 1/60 s, injected
// pointer, keys and text, and the recorders of sounds, pulses and opened addresses.
// One host at a time; it resets the engine when made and when gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/pref_store.h"
#include "platform/base/vector.h"
#include "platform/scene/input.h"

class HeadlessHost {
  public:
    struct Options {
        // Empty, or a folder that cannot be made: preferences in memory only, no log file.
        std::string dataDir;
        bool savesHeldElsewhere = false;  // another run holds dataDir: read it, never save
        std::uint64_t seed = 1;
        int width = 1080, height = 1920;
        bool quietLog = true;
        // The run's UTC date ("YYYY-MM-DD"; "" for the system clock's), as --today gives it.
        std::string today;
    };
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    HeadlessHost();
    explicit HeadlessHost(Options options);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    void LoadScene(const std::string& name);  // builds it now
    // The run's date moves on (a check playing the next day, a month's end); "" for the
    // system clock's.
    void SetToday(const std::string& date);
    // The screen changes size between frames, as a resized window or a turned phone does.
    void Resize(int width, int height);
    void Frame();
    void Frames(int count);
    void Seconds(double seconds);  // as many whole frames as fit

    // Pointer in screen pixels, origin bottom left.
    void Press(Vector2 screen);
    void Move(Vector2 screen);
    void Release();
    // Turns the wheel this frame over the pointer's place (notches; positive: up the page).
    void Wheel(float notches);
    // The same at a world point seen through the main camera.
    void PressWorld(Vector2 world);
    void MoveWorld(Vector2 world);
    // Press, one frame held, release: a tap on a world point.
    void TapWorld(Vector2 world);
    void Key(KeyCode key);
    // The system's repeat of a held key, as a window hands it on.
    void KeyRepeat(KeyCode key);
    void Button(PadButton button);  // a game controller's button, pressed this frame
    void Text(const std::string& utf8);

    PrefStore& prefs() { return *prefs_; }
    // Writes what is pending and opens the store afresh from its file, as a restart would.
    void RestartPrefs();

  private:
    Options options_;
    std::string prefsPath_;
    PrefStore::Access PrefsAccess() const;
    std::unique_ptr<PrefStore> prefs_;
    Vector2 pointer_;
};
