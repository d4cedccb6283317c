// The windowed frame loop on SDL2: the window, its events, its rest while the picture
// stands still, and the program's run in it. Kept together a little over 600 lines: the
// loop, the event handling and the rest all work on the one Window's state, which no other
// file sees. The keys' and buttons' names live in sdl_keys.*.
#include "platform/host/sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/clipboard.h"
#include "platform/base/data_folder.h"
#include "platform/base/log.h"
#include "platform/base/motion.h"
#include "platform/base/pref_store.h"
#include "platform/base/random.h"
#include "platform/base/target.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite.h"
#include "platform/host/draw_list.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/offscreen_renderer.h"
#include "platform/host/sdl/png_file.h"
#include "platform/host/sdl/sdl_audio.h"
#include "platform/host/sdl/sdl_keys.h"
#include "platform/host/sdl/sdl_renderer.h"
#include "platform/scene/application.h"
#include "platform/scene/engine.h"
#include "platform/scene/input.h"
#include "platform/scene/preparation.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/services/leaderboard.h"
#include "platform/sound/audio.h"
#include "platform/sound/haptics.h"
#include "platform/ui/event_system.h"

namespace {
// The first scene's pictures are made before the renderer is known, at a GPU's sizes.
constexpr bool kFirstSizesExact = false;

// A held d-pad direction (or the left stick pushed past its dead zone) repeats as a held
// arrow key does: first after a pause, then steadily.
constexpr double kPadRepeatDelay = 0.4;
constexpr double kPadRepeatEvery = 0.07;
constexpr Sint16 kStickPush = 20000, kStickRest = 12000;

class Window {
  public:
    explicit Window(const SdlHost::Options& o) : options_(o) {}
    ~Window();
    bool Open();
    // The first scene's pictures and texts, made while the window opened.
    void TakePrepared() { renderer_->TakePrepared(kFirstSizesExact); }
    // Runs the frames. Until `ready` (when given) returns true, a frame only asks it again:
    // nothing is handled, stepped or drawn.
    int Loop(std::function<bool()> ready = nullptr);

  private:
    void UpdateArea();
    // Opens the sound device and hands it to the sources (traced as audio).
    void OpenAudio();
    Vector2 FromWindow(float x, float y) const;
    Vector2 FromTouch(float nx, float ny) const;
    void Handle(const SDL_Event& e);
    void SetFocus(bool focus);
    void SaveShot();
    bool shotFailed_ = false;  // the asked-for screenshot could not be written
    void ReportFirstFrame();
    void HoldPad(PadButton b, bool down);
    void RepeatPad();
    void StickMoved(Uint8 axis, Sint16 value);
    // Traces the first presented frame of each scene that becomes active.
    void ReportScenePresented();
    void ReturnFreedMemory(const std::string& scene);

    SdlHost::Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlAudioDevice> audio_;
    SDL_GameController* controller_ = nullptr;
    PadButton padHeld_ = PadButton::None;  // the direction that repeats
    double padNext_ = 0;                   // when it repeats next (seconds, SDL's clock)
    PadButton stickX_ = PadButton::None, stickY_ = PadButton::None;
    SDL_Rect area_{0, 0, 540, 960};
    int outputW_ = 540, outputH_ = 960;
    bool quit_ = false;
    bool focused_ = true;
    SDL_FingerID finger_ = 0;
    bool fingerDown_ = false;
    // This frame's list, and the one on screen now (what the last present showed).
    DrawList list_, shown_;
    // Set by whatever spoils the picture on screen (exposed, resized, a renderer reset):
    // the next frame draws even if its list looks like the last one.
    bool redraw_ = true;
    int preparer_ = 0;
    std::string rendererName_;
    std::string presentedScene_;
    std::uint64_t presentedLoad_ = 0;  // Engine::ScenesLoaded() of the scene on screen
};

Window::~Window() {
    if (preparer_) SceneManager::RemovePreparer(preparer_);
    Clipboard::reader = nullptr;
    Clipboard::writer = nullptr;
    Input::textInputListener = nullptr;
    Haptics::device = nullptr;
    Application::urlOpener = nullptr;
    Application::keepAwakeHandler = nullptr;
    Audio::Install(nullptr);
    audio_.reset();
    renderer_.reset();
    if (controller_) SDL_GameControllerClose(controller_);
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::Open() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // A mouse click is a mouse click; touch makes its own events (we skip SDL's mouse copies).
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    // In the browser the keys are the canvas's alone, so the page's controls (the mirror
    // for assistive technology) keep their Tab, Enter and Space.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    window_ = SDL_CreateWindow("Sugarfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::Error(std::string("The window could not be made: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 180, 320);
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        Log::Error(std::string("No renderer for the window: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
        rendererName_ = info.name;
        Log::Info(std::string("Renderer: ") + info.name +
                  ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : ""));
    }
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, /*smoothOnSoftware=*/false);
    preparer_ = SdlRenderer::AddScenePreparer(renderer_.get());
    if (!AudioOpensAfterFirstFrame()) OpenAudio();
    Application::urlOpener = [](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0)
            Log::Warning("Could not open " + url + ": " + SDL_GetError());
    };
    Haptics::device = [this](HapticPulse p) {
        if (PageVibrate(p == HapticPulse::Light ? 15 : 40)) return;
        if (!controller_) return;
        if (p == HapticPulse::Light)
            SDL_GameControllerRumble(controller_, 0x3000, 0x1800, 40);
        else
            SDL_GameControllerRumble(controller_, 0x9000, 0x6000, 90);
    };
    Input::textInputListener = [this](bool on, float x, float y, float w, float h) {
        if (!on) {
            PageTextInput(false, 0, 0, 0, 0);
            SDL_StopTextInput();
            return;
        }
        // The input method's window goes next to the field: engine pixels to window points.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        const float sx = static_cast<float>(ww) / std::max(outputW_, 1),
                    sy = static_cast<float>(wh) / std::max(outputH_, 1);
        SDL_Rect r{static_cast<int>((area_.x + x) * sx),
                   static_cast<int>((area_.y + area_.h - y - h) * sy), static_cast<int>(w * sx),
                   static_cast<int>(h * sy)};
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
        PageTextInput(true, static_cast<float>(r.x), static_cast<float>(r.y),
                      static_cast<float>(r.w), static_cast<float>(r.h));
    };
    Application::keepAwakeHandler = [](bool on) { PageKeepAwake(on); };
    PageKeepAwake(Application::KeepAwake());
    Clipboard::reader = [] {
        std::string text;
        if (char* t = SDL_GetClipboardText()) {
            text = t;
            SDL_free(t);
        }
        return text;
    };
    Clipboard::writer = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
    SDL_StopTextInput();  // SDL starts with text input on; only input fields want it
    UpdateArea();
    return true;
}

void Window::OpenAudio() {
    audio_ = SdlAudioDevice::Open();
    Audio::Install(audio_.get());
    Trace::Emit("audio", {{"opened", audio_ != nullptr}});
}

void Window::UpdateArea() {
    // The whole window in pixels (more than its size in points on a high-DPI screen) is the
    // screen; the scenes fit themselves to its shape in the frame that follows a change.
    if (SDL_GetRendererOutputSize(sdlRenderer_, &outputW_, &outputH_) != 0 || outputW_ <= 0 ||
        outputH_ <= 0)
        return;
    area_ = {0, 0, outputW_, outputH_};
    if (Screen::width == outputW_ && Screen::height == outputH_) return;
    Screen::width = outputW_;
    Screen::height = outputH_;
    Trace::Emit("screen", {{"width", outputW_}, {"height", outputH_}});
}

Vector2 Window::FromWindow(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float px = x * outputW_ / std::max(ww, 1), py = y * outputH_ / std::max(wh, 1);
    return {px - area_.x, area_.h - (py - area_.y)};
}

Vector2 Window::FromTouch(float nx, float ny) const {
    const float px = nx * outputW_, py = ny * outputH_;
    return {px - area_.x, area_.h - (py - area_.y)};
}

void Window::SetFocus(bool focus) {
    if (focus == focused_) return;
    focused_ = focus;
    Application::NotifyFocus(focus);
    if (!focus && Engine::Get().prefs) Engine::Get().prefs->Save();
}

void Window::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    SetFocus(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SetFocus(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    SetFocus(true);
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    UpdateArea();
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    redraw_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            SetFocus(false);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetFocus(true);
            break;
        case SDL_APP_TERMINATING:
            quit_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            Log::Info("The renderer was reset; pictures are drawn afresh");
            renderer_->DropTextures();
            redraw_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::FeedPress(FromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::FeedRelease(FromWindow(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Input::FeedMove(FromWindow(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID)
                Input::FeedWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                                     ? -static_cast<float>(e.wheel.y)
                                     : static_cast<float>(e.wheel.y));
            break;
        case SDL_FINGERDOWN:
            if (!fingerDown_) {
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
                Input::FeedPress(FromTouch(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.fingerId == finger_)
                Input::FeedMove(FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (fingerDown_ && e.tfinger.fingerId == finger_) {
                fingerDown_ = false;
                Input::FeedRelease(FromTouch(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_KEYDOWN: {
            KeyCode k = MapKey(e.key.keysym.sym);
            const Uint16 mod = e.key.keysym.mod;
            if ((e.key.keysym.sym == SDLK_v && (mod & (KMOD_CTRL | KMOD_GUI))) ||
                (e.key.keysym.sym == SDLK_INSERT && (mod & KMOD_SHIFT)))
                k = KeyCode::Paste;
            if (e.key.repeat) {
                // A held key: the editing and moving keys repeat as presses, the others'
                // repeats are told apart (a move given to a letter moves while held).
                if (!(SDL_IsTextInputActive() && TypesText(k))) Input::FeedKeyRepeat(k);
                break;
            }
            if (k == KeyCode::F11 && !e.key.repeat) {
                const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                UpdateArea();
            }
            if (SDL_IsTextInputActive() && TypesText(k)) break;
            Input::FeedKey(k);
            break;
        }
        case SDL_TEXTINPUT:
            Input::FeedText(e.text.text);
            Input::FeedComposition("");
            break;
        case SDL_TEXTEDITING:
            Input::FeedComposition(e.edit.text);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!controller_) {
                controller_ = SDL_GameControllerOpen(e.cdevice.which);
                if (controller_)
                    Log::Info(std::string("Game controller connected: ") +
                              (SDL_GameControllerName(controller_)
                                   ? SDL_GameControllerName(controller_)
                                   : "unnamed"));
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const PadButton b = MapPadButton(e.cbutton.button);
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (down) Input::FeedButton(b);
            if (IsDpad(b)) HoldPad(b, down);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            StickMoved(e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) ==
                                   e.cdevice.which) {
                SDL_GameControllerClose(controller_);
                controller_ = nullptr;
                padHeld_ = stickX_ = stickY_ = PadButton::None;
                Log::Info("Game controller disconnected");
            }
            break;
        default:
            break;
    }
}

void Window::HoldPad(PadButton b, bool down) {
    if (down) {
        padHeld_ = b;
        padNext_ = SDL_GetTicks() / 1000.0 + kPadRepeatDelay;
    } else if (padHeld_ == b) {
        padHeld_ = PadButton::None;
    }
}

void Window::RepeatPad() {
    if (padHeld_ == PadButton::None) return;
    const double now = SDL_GetTicks() / 1000.0;
    if (now < padNext_) return;
    Input::FeedButton(padHeld_);
    padNext_ = now + kPadRepeatEvery;
}

// The left stick works as the d-pad: a push past the dead zone is a press of that
// direction, and it lets go once the stick is back near the middle.
void Window::StickMoved(Uint8 axis, Sint16 value) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
    PadButton& state = horizontal ? stickX_ : stickY_;
    PadButton next = state;
    if (value > kStickPush)
        next = horizontal ? PadButton::DpadRight : PadButton::DpadDown;
    else if (value < -kStickPush)
        next = horizontal ? PadButton::DpadLeft : PadButton::DpadUp;
    else if (value > -kStickRest && value < kStickRest)
        next = PadButton::None;
    if (next == state) return;
    if (state != PadButton::None) HoldPad(state, false);
    state = next;
    if (next != PadButton::None) {
        Input::FeedButton(next);
        HoldPad(next, true);
    }
}

void Window::SaveShot() {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, area_.w, area_.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    if (SDL_RenderReadPixels(sdlRenderer_, &area_, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) ==
        0) {
        shotFailed_ = !WritePngFile(s, options_.screenshot);
    } else {
        Log::Warning(std::string("Screenshot could not be read back: ") + SDL_GetError());
        shotFailed_ = true;
    }
    SDL_FreeSurface(s);
}

void Window::ReportFirstFrame() {
    // The program's own count from its start, and the wall clock, for a tool that times the
    // program from outside (bench/startup.sh).
    const double ms = Application::SecondsSinceLaunch() * 1000;
    const double unixMs = std::chrono::duration<double, std::milli>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    char line[96];
    std::snprintf(line, sizeof line, "First frame %.0f ms after start (%s)", ms,
                  rendererName_.c_str());
    Log::Info(line);
    Trace::Emit("firstFrame", {{"renderer", rendererName_}, {"ms", ms}, {"unixMs", unixMs}});
}

void Window::ReportScenePresented() {
    // Once a scene's first frame is on screen the player can use it (bench/startup.sh times
    // the way to the main menu by this).
    const std::string& name = SceneManager::ActiveSceneName();
    const std::uint64_t loaded = Engine::Get().ScenesLoaded();
    if (loaded == presentedLoad_) return;
    const bool firstScene = presentedLoad_ == 0;
    const bool sameName = name == presentedScene_;
    presentedLoad_ = loaded;
    presentedScene_ = name;
    // A game started again is the same scene to the player: reported once, as before.
    if (!sameName) {
        const double unixMs = std::chrono::duration<double, std::milli>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        Trace::Emit(
            "scenePresented",
            {{"name", name}, {"ms", Application::SecondsSinceLaunch() * 1000}, {"unixMs", unixMs}});
    }
    if (!firstScene) ReturnFreedMemory(name);
}

// The scene before is gone and the new one is on screen: the memory the old one freed goes
// back to the system. Without this the allocator keeps the freed pages of every scene swap
// (a new game is one) and a long session's resident set creeps up as they scatter.
void Window::ReturnFreedMemory(const std::string& scene) {
#if defined(__GLIBC__)
    const auto start = std::chrono::steady_clock::now();
    malloc_trim(0);
    Trace::Emit(
        "memoryReturned",
        {{"scene", scene},
         {"ms", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count()}});
#else
    (void)scene;
#endif
}

int Window::Loop(std::function<bool()> ready) {
    // While the picture stays the same the window neither draws nor presents: it rests
    // until input comes or the engine has something due, and at least every kLongestRest
    // runs a frame for the Updates the engine cannot see into. A rest never stretches a
    // frame past kLongestStep, so the game clock keeps to the wall clock.
    constexpr double kLongestRest = 0.1;
    constexpr double kLongestStep = kLongestRest + 0.05;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 start = SDL_GetPerformanceCounter();
    auto now = [&] { return (SDL_GetPerformanceCounter() - start) / freq; };
    Uint64 last = start;
    long frames = 0;
    double restUntil = -1;  // on now()'s clock; negative: not resting
    double restBegan = 0;
    long restFrames = 0;
    bool resting = false;
    double owed = 0;  // steady frames the clock owes
    RunFrameLoop([&]() -> bool {
        if (ready) {
            if (!ready()) return true;
            ready = nullptr;
            last = SDL_GetPerformanceCounter();
        }
        if (quit_ || Application::QuitRequested()) return false;
        if (restUntil >= 0) {
            const double left = restUntil - now();
            if (left > 0) {
                if (FrameLoopCanWait()) {
                    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(left * 1000)));
                } else {
                    SDL_PumpEvents();
                    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
                }
            }
            restUntil = -1;
        }
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        RepeatPad();
        if (quit_) return false;
        UpdateArea();
        const double since = (frameStart - start) / freq;
        if (options_.beforeFrame) options_.beforeFrame(since);
        // A long stall (a dragged window, a breakpoint) counts as one slow frame.
        double dt = frames == 0 ? 1.0 / 60 : (frameStart - last) / freq;
        dt = std::min(dt, resting ? kLongestStep : 0.1);
        last = frameStart;
        Engine& engine = Engine::Get();
        if (engine.steadyFrames) {
            // Frames of exactly 1/60 s, as many as the time since the last picture owes
            // (none on a faster screen some of the time): a game steps as it does headless.
            const int perDraw = std::max(1, engine.framesPerDraw);
            owed += dt * 60 * perDraw;
            int n = static_cast<int>(owed + 1e-6);
            n = std::min(n, 6 * perDraw);
            owed = std::max(0.0, owed - n);
            if (owed > 1) owed = 0;  // a stall is not caught up
            for (int k = 0; k < n; ++k) {
                engine.Frame(1.0 / 60);
                Input::BeginFrame();
            }
        } else {
            owed = 0;
            engine.Frame(dt);
            Input::BeginFrame();
        }
        ++frames;
        // The sound device (and the mixer's libraries) after the first frame, which needs
        // neither, and after the second frame's step, which starts the next scene's
        // preparation, so the workers make its pictures while this thread opens the device.
        // A looping sound asked for before starts now.
        if (frames == 2 && AudioOpensAfterFirstFrame()) OpenAudio();
        if (Leaderboard* board = Leaderboard::Current()) board->Pump();

        list_.Build();
        const bool lastFrame =
            (options_.frames >= 0 && frames >= options_.frames) ||
            (options_.seconds >= 0 && Time::unscaledTime >= options_.seconds - 1e-9) ||
            Application::QuitRequested();
        const bool shot = lastFrame && !options_.screenshot.empty();
        const bool draw = redraw_ || shot || !renderer_->Settled() || !list_.LooksLike(shown_);
        if (draw) {
            renderer_->Draw(list_, area_);
            if (shot) SaveShot();
            SDL_RenderPresent(sdlRenderer_);
            ReportScenePresented();
            std::swap(list_, shown_);
            redraw_ = false;
            if (resting) {
                resting = false;
                Trace::Emit("rest", {{"resting", false},
                                     {"seconds", since - restBegan},
                                     {"framesNotDrawn", restFrames}});
            }
        } else {
            ++restFrames;
            // Something that wants the next frame keeps the display's pace (the loop's
            // own); otherwise the window waits for what is due or for input.
            double due = Engine::Get().SecondsUntilDue();
            // A held pad direction repeats on its own clock.
            if (padHeld_ != PadButton::None)
                due = std::min(due, std::max(0.0, padNext_ - SDL_GetTicks() / 1000.0));
            if (due > 0) restUntil = since + std::min(due, kLongestRest);
            if (!resting) {
                resting = true;
                restBegan = since;
                restFrames = 1;
                Trace::Emit("rest", {{"resting", true}});
            }
        }
        if (frames == 1) ReportFirstFrame();
        // The frame's writes, now that it is on screen.
        if (Engine::Get().prefs) Engine::Get().prefs->SaveIfDirty();
        return !lastFrame && !quit_ && !Application::QuitRequested();
    });
    // Only what is not on disk yet: the frames save their writes as they go, and a synced
    // write of an unchanged file is time the player waits for at exit.
    if (Engine::Get().prefs && Engine::Get().prefs->Dirty()) Engine::Get().prefs->Save();
    return shotFailed_ ? 1 : 0;
}

// The system's languages as SDL reads them (the desktop's LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG; the browser's navigator.languages), as "language-COUNTRY" tags.
std::vector<std::string> SystemLanguages() {
    std::vector<std::string> tags;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return tags;
    for (const SDL_Locale* l = locales; l->language; ++l) {
        std::string tag = l->language;
        if (l->country) tag += std::string("-") + l->country;
        tags.push_back(std::move(tag));
    }
    SDL_free(locales);
    return tags;
}
}  // namespace

int SdlHost::Run(const Options& options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Error(std::string("SDL could not start: ") + SDL_GetError());
        return 1;
    }
    int code = 1;
    {
        Engine::Get().Reset();
        Input::Reset();
        Random::Seed(options.seed);
        PrefStore prefs(OpenDataFolder(options.dataDir), options.savesHeldElsewhere
                                                             ? PrefStore::Access::HeldElsewhere
                                                             : PrefStore::Access::ReadWrite);
        PlayerPrefs::Use(&prefs);
        Engine::Get().prefs = &prefs;
        Engine::Get().hostSavesPrefs = true;  // after each present (Window::Loop)
        EventSystem::Install();
        // The first scene is built before the window opens, at the size the window asks
        // for, so that the workers rasterise its pictures and lay out its texts while SDL
        // opens the window and its renderer (most of any SDL program's start). They are
        // made at a GPU renderer's sizes, the usual case. In the browser the window takes the
        // page canvas's size, known already.
        const auto before = ScreenSizeBeforeWindow();
        Screen::width = before ? before->first : options.width;
        Screen::height = before ? before->second : options.height;
        // Asked before the first scene, whose language manager reads it at a first start.
        Application::languageSource = SystemLanguages;
        Motion::SetSystemPrefersReduced(SystemPrefersReducedMotion());
        Engine::Get().LoadSceneNow(options.startScene);
        Preparation first(SceneManager::ActiveSceneName());
        SdlRenderer::PrepareActiveScene(first, kFirstSizesExact);
        if (options.whileWindowOpens) options.whileWindowOpens();
        Window window(options);
        const bool open = window.Open();
        // Usually done by now; the fonts are the game thread's again once it is.
        bool firstTaken = false;
        const auto firstReady = [&] {
            if (firstTaken) return true;
            first.Poll();
            if (!first.done()) return false;
            firstTaken = true;
            FontLibrary::ReleaseLogLines();
            if (open) window.TakePrepared();
            return true;
        };
        // In the browser the page has its main thread back while the workers finish (they
        // need it for their file reads); the frames wait for them instead.
        if (!open || FrameLoopCanWait()) {
            while (!firstReady()) SDL_Delay(1);
        }
        if (open) {
            code = window.Loop(firstReady);
            if (options.afterLastFrame) options.afterLastFrame();
        }
        Engine::Get().Reset();
        Application::languageSource = nullptr;
        Engine::Get().prefs = nullptr;
        Engine::Get().hostSavesPrefs = false;
        PlayerPrefs::Use(nullptr);
        if (prefs.Dirty()) prefs.Save();  // what the scene wrote as it was torn down
        Log::SetFile("");
        if (options.beforeTeardown) options.beforeTeardown(code);
    }
    SDL_Quit();
    return code;
}

bool RenderScenePixels(int width, int height, PixelImage& out) {
    OffscreenRenderer r(width, height);
    return r.DrawScene() && r.ReadPixels(out);
}

bool RenderSceneToPng(const std::string& path, int width, int height) {
    OffscreenRenderer r(width, height);
    return r.DrawScene() && r.SavePng(path);
}
