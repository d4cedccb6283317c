// The real host: a resizable window whose whole drawing surface, in pixels, is the screen
// (the scenes fit any shape and refit when it changes), the frame loop at the target frame
// rate, SDL events into Input, focus and background events, full screen on F11, audio,
// controller rumble and opening web addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/screenshot.h"

class SdlHost {
  public:
    struct Options {
        int width = 540, height = 960;  // window size in points
        std::string dataDir;            // prefs.json and log.txt (made when missing; "": in memory)
        bool savesHeldElsewhere = false;  // another run holds dataDir: read it, never save
        std::uint64_t seed = 0;
        std::string startScene;
        long frames = -1;        // stop after this many frames (-1: run until closed)
        double seconds = -1;     // stop after this many seconds (-1: run until closed)
        std::string screenshot;  // PNG of the last frame's drawing area
        // Called before every frame with the seconds since start (script playback).
        std::function<void(double)> beforeFrame;
        // Called once after the last frame, while the scene still stands.
        std::function<void()> afterLastFrame;
        // Called once the first scene's pictures and texts are queued for the workers, as the
        // window starts to open: for work that the workers can do while SDL opens the window
        // and its renderer (most of any SDL program's start), after the first scene's.
        std::function<void()> whileWindowOpens;
        // Called with the exit code once the scene is gone, the preferences saved and the
        // log closed, before the window, renderer and audio are torn down (closing the
        // audio waits for its thread); it may end the process there.
        std::function<void(int)> beforeTeardown;
    };

    // Runs until the window closes, Application::Quit() or a limit; returns the exit code
    // (1 when no window can be made).
    static int Run(const Options& options);
};

// RenderScenePixels and RenderSceneToPng, which this host implements, are declared in
// platform/base/screenshot.h, so code outside the engine can call them without SDL.
