// Fixed frames and injected input for scenario tests and headless runs.
#include "platform/host/headless/headless_host.h"

#include "platform/base/calendar.h"
#include "platform/base/data_folder.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/random.h"
#include "platform/scene/application.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/screen.h"
#include "platform/services/leaderboard.h"
#include "platform/sound/audio.h"
#include "platform/sound/haptics.h"

// Resets the engine's process-wide state to a known start, then lets a caller feed input and step
// frames by hand. The input methods only hand events to Input; the engine runs on them in the next
// Frame, so a caller feeds first and steps after. World points go through the main camera and then
// share the pixel path. The host owns the preference store, while PlayerPrefs and the engine hold
// plain pointers that must be set again whenever the store is replaced.
HeadlessHost::HeadlessHost() : HeadlessHost(Options{}) {}

// The argument is moved into options_, so the body must read options_ and not options.
HeadlessHost::HeadlessHost(Options options) : options_(std::move(options)) {
    Engine::Get().Reset();
    Input::Reset();
    Audio::device = nullptr;
    Audio::ClearRecords();
    Haptics::device = nullptr;
    Haptics::ClearRecords();
    Application::ClearRecords();
    Application::urlOpener = nullptr;
    Application::keepAwakeHandler = nullptr;
    Application::SetKeepAwake(false);
    Application::loadedBeforeStart = 0;
    Screen::deviceInsets = {};
    Application::languageSource = nullptr;  // a first start is English, whatever the machine
    Log::ClearCapture();
    Log::SetEcho(!options_.quietLog);
    Screen::width = options_.width;
    Screen::height = options_.height;
    Random::Seed(options_.seed);
    Calendar::SetToday(options_.today);
    prefsPath_ = OpenDataFolder(options_.dataDir);
    prefs_ = std::make_unique<PrefStore>(prefsPath_, PrefsAccess());
    PlayerPrefs::Use(prefs_.get());
    Engine::Get().prefs = prefs_.get();
}

// The engine is reset while the store is still reachable, and SaveIfDirty comes after, so
// preferences changed during the reset are saved too.
HeadlessHost::~HeadlessHost() {
    Engine::Get().Reset();
    Engine::Get().prefs = nullptr;
    PlayerPrefs::Use(nullptr);
    if (prefs_) prefs_->SaveIfDirty();
    Log::SetFile("");
    Log::SetEcho(true);
    Input::Reset();
    Calendar::SetToday("");
}

void HeadlessHost::SetToday(const std::string& date) {
    Calendar::SetToday(date);
}

// Save must come before the new store is made, since that reads the file. The assignment destroys
// the old store, so a reference taken earlier from prefs() is dead afterwards.
void HeadlessHost::RestartPrefs() {
    prefs_->Save();
    prefs_ = std::make_unique<PrefStore>(prefsPath_, PrefsAccess());
    PlayerPrefs::Use(prefs_.get());
    Engine::Get().prefs = prefs_.get();
}

PrefStore::Access HeadlessHost::PrefsAccess() const {
    return options_.savesHeldElsewhere ? PrefStore::Access::HeldElsewhere
                                       : PrefStore::Access::ReadWrite;
}

void HeadlessHost::LoadScene(const std::string& name) {
    Engine::Get().LoadSceneNow(name);
}

void HeadlessHost::Resize(int width, int height) {
    Screen::width = width;
    Screen::height = height;
}

// Input::BeginFrame comes last, so that input fed before this call is still there while the engine
// runs.
void HeadlessHost::Frame() {
    Engine::Get().Frame(kFrameSeconds);
    if (Leaderboard* board = Leaderboard::Current()) board->Pump();
    Input::BeginFrame();
}

void HeadlessHost::Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
}

void HeadlessHost::Seconds(double seconds) {
    // Adding 0.5 rounds to the nearest frame: 0.01 s is 0.6 of a frame and runs one, 0.008 s is
    // 0.48 and runs none.
    Frames(static_cast<int>(seconds / kFrameSeconds + 0.5));
}

void HeadlessHost::Press(Vector2 screen) {
    pointer_ = screen;
    Input::FeedPress(screen);
}

void HeadlessHost::Move(Vector2 screen) {
    pointer_ = screen;
    Input::FeedMove(screen);
}

void HeadlessHost::Release() {
    Input::FeedRelease(pointer_);
}

void HeadlessHost::Wheel(float notches) {
    Input::FeedWheel(notches);
}

namespace {
// Without a main camera the world point passes through unchanged as pixels.
Vector2 ToScreen(Vector2 world) {
    Camera* cam = Camera::main();
    return cam ? cam->WorldToScreenPoint(Vector3(world)).xy() : world;
}
}  // namespace

void HeadlessHost::PressWorld(Vector2 world) {
    Press(ToScreen(world));
}
void HeadlessHost::MoveWorld(Vector2 world) {
    Move(ToScreen(world));
}

// The point is converted once, at the press, so the release lands on the same pixel even if the
// camera moves during the held frame.
void HeadlessHost::TapWorld(Vector2 world) {
    PressWorld(world);
    Frame();
    Release();
    Frame();
}

void HeadlessHost::Key(KeyCode key) {
    Input::FeedKey(key);
}
void HeadlessHost::KeyRepeat(KeyCode key) {
    Input::FeedKeyRepeat(key);
}
void HeadlessHost::Button(PadButton button) {
    Input::FeedButton(button);
}
void HeadlessHost::Text(const std::string& utf8) {
    Input::FeedText(utf8);
}
