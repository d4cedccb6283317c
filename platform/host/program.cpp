// Command line to running game: data folder, log, trace, seed, host and the end-of-run
// screenshot and tree dump.
#include "platform/host/program.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/base/calendar.h"
#include "platform/base/data_folder.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/resource_root.h"
#include "platform/base/resources.h"
#include "platform/base/target.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/base/workers.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program_options.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/sdl/sdl_renderer.h"
#include "platform/scene/application.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/services/ad_network.h"
#include "platform/services/ad_settings.h"
#include "platform/services/house_ads.h"
#include "platform/services/leaderboard.h"
#include "platform/services/local_analytics.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/world_text.h"

namespace {
void DumpObject(const GameObject& o, int depth, std::ostringstream& out) {
    out << std::string(depth * 2, ' ') << o.name;
    if (!o.activeSelf()) out << " (inactive)";
    if (const Text* t = o.GetComponent<Text>()) out << " \"" << t->text << "\"";
    if (const WorldText* t = o.GetComponent<WorldText>()) out << " \"" << t->text << "\"";
    out << '\n';
    for (const auto& child : o.children()) DumpObject(*child, depth + 1, out);
}

// Scripts are short: an hour of play is a few thousand lines.
constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;
// The longest a recording runs headless when no --frames or --seconds says otherwise.
constexpr long kMaxRecordingFrames = 60L * 60 * 60 * 4;
// Past this a recording is not read (the game's own cap is lower and says so).
constexpr std::size_t kMaxRecordingBytes = 4 * 1024 * 1024;

bool ReadScript(const std::string& path, std::vector<ScriptCommand>& commands) {
    const FileRead file = ReadRegularFile(path, kMaxScriptBytes);
    if (file.status != FileRead::Status::Ok) {
        std::fprintf(stderr, "sugarfall: the script %s cannot be read (%s)\n", path.c_str(),
                     file.error.c_str());
        return false;
    }
    std::string error;
    if (!ParseScript(file.text, commands, error)) {
        std::fprintf(stderr, "sugarfall: %s %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// A headless run without --data-dir keeps its files in a fresh folder of its own, never
// in the player's saves; the folder goes when the run ends.
class TemporaryDataDir {
  public:
    TemporaryDataDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sugarfall-headless-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryDataDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TemporaryDataDir(const TemporaryDataDir&) = delete;
    TemporaryDataDir& operator=(const TemporaryDataDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

bool ChooseScene(const std::string& asked, std::string& scene) {
    const std::vector<std::string> names = SceneManager::SceneNames();
    std::string known;
    for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
    if (!asked.empty()) {
        if (SceneManager::HasScene(asked)) {
            scene = asked;
            return true;
        }
        std::fprintf(stderr, "sugarfall: there is no scene named '%s' (scenes: %s)\n",
                     asked.c_str(), known.c_str());
        return false;
    }
    // The loading scene opens the game; until a build has one, the main menu does.
    for (const char* first : {"Loading", "MainMenu"}) {
        if (SceneManager::HasScene(first)) {
            scene = first;
            return true;
        }
    }
    if (!names.empty()) {
        scene = names.front();
        return true;
    }
    std::fprintf(stderr, "sugarfall: no scene is registered\n");
    return false;
}

void AfterLastFrame(const ProgramOptions& o) {
    if (o.dumpTree) std::fputs(DumpSceneTree().c_str(), stdout);
}

// The folder this run keeps its saves, log and analytics in: the one asked for, a temporary
// one for a headless run, else the platform's; empty when there is none (kept in memory).
std::string ChooseDataDir(const ProgramOptions& o, std::optional<TemporaryDataDir>& temporary) {
    std::string dataDir = o.dataDir;
    if (dataDir.empty() && o.headless) {
        temporary.emplace();
        dataDir = temporary->path();
        if (dataDir.empty())
            std::fprintf(stderr,
                         "sugarfall: headless without --data-dir, and no temporary "
                         "folder could be made; preferences are kept in memory\n");
        else
            std::fprintf(stderr,
                         "sugarfall: headless without --data-dir: preferences and log "
                         "go to %s, removed at exit\n",
                         dataDir.c_str());
    } else if (dataDir.empty()) {
        dataDir = DefaultDataDir();
        if (dataDir.empty())
            Log::Warning(std::string("The platform names no folder for saves (") + SDL_GetError() +
                         "); preferences are kept in memory for this run");
    }
    Trace::Emit("dataDir", {{"dir", dataDir}, {"temporary", temporary && !dataDir.empty()}});
    return dataDir;
}

// One writer per data folder: the run that holds dataDir's lock saves there, and a second
// run on it reads the saves and never writes them. True when another run holds it. In the
// browser every tab of the game has its own copy of the folder, and the page says which of
// them writes it out (the first tab open).
bool HeldElsewhere(const std::string& dataDir, std::optional<DataFolderLock>& lock) {
    if (dataDir.empty()) return false;
    if (const std::optional<PageSavesLock> page = PageSavesLockState()) {
        if (!page->held)
            Log::Warning(
                "The game is already open in another tab of this browser; this one "
                "plays with its preferences in memory and saves nothing");
        Trace::Emit("dataLock", {{"dir", dataDir}, {"held", page->held}, {"lock", page->via}});
        return !page->held;
    }
    lock.emplace(dataDir);
    const bool elsewhere = lock->state() == DataFolderLock::State::HeldElsewhere;
    if (elsewhere)
        Log::Warning("The data folder " + dataDir +
                     " is in use by another run of the game; this one plays with its "
                     "preferences in memory and saves nothing");
    else if (lock->state() == DataFolderLock::State::Unavailable)
        Log::Info("The data folder cannot be locked (" + lock->error() +
                  "); this run saves there without the lock");
    Trace::Emit("dataLock", {{"dir", dataDir}, {"held", !elsewhere}, {"lock", "file"}});
    return elsewhere;
}

// The house ad network serves this run; headless, it answers on the frames' clock so that
// a script replays the same fills and failures. Analytics lines go to the data folder; a
// run kept in memory keeps no file either.
void InstallServices(const ProgramOptions& o, const std::string& dataDir) {
    std::string error;
    AdSettings& adSettings = AdSettings::Run();
    adSettings = AdSettings::BuiltIn();
    adSettings.Apply(o.ads, error);  // checked with the options
    // A headless run that asks for nothing in particular (no seed, no ad settings) is a
    // look at the game, not a test of the network's failures: its loads never fail, so its
    // console shows no error that is only the house network's dice.
    if (o.headless && !o.seed && o.ads.empty()) {
        adSettings.networkErrors = 0;
        adSettings.openFailures = 0;
    }
    HouseAdNetwork::Options adOptions;
    adOptions.settings = adSettings;
    adOptions.seed =
        o.seed.value_or(o.headless ? 1 : static_cast<std::uint64_t>(std::time(nullptr)));
    adOptions.clock = o.headless ? AdClock::Frames : AdClock::Real;
    AdNetwork::Install(std::make_shared<HouseAdNetwork>(adOptions));
    AnalyticsSettings analyticsSettings = AnalyticsSettings::BuiltIn();
    analyticsSettings.Apply(o.analytics, error);  // checked with the options
    if (!dataDir.empty())
        AnalyticsClient::Install(std::make_shared<LocalAnalytics>(dataDir, analyticsSettings));
    // A recording played back is nobody's new game: nothing goes to the leaderboard then.
    if (!o.leaderboard.empty() && !dataDir.empty() && o.replay.empty())
        Leaderboard::Install(
            std::make_shared<Leaderboard>(o.leaderboard, dataDir + "/leaderboard"));
}

// Frames of exactly 1/60 s on the software renderer, to the run's limit; the exit code.
int RunHeadless(const ProgramOptions& o, const std::string& scene, ScriptPlayer* script,
                const std::string& dataDir, bool savesHeldElsewhere) {
    int code = 0;
    // The software renderer needs no display; the dummy driver keeps SDL from looking.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    HeadlessHost::Options ho;
    ho.dataDir = dataDir;
    ho.savesHeldElsewhere = savesHeldElsewhere;
    ho.seed = o.seed.value_or(1);
    ho.width = o.width > 0 ? o.width : 1080;
    ho.height = o.height > 0 ? o.height : 1920;
    ho.quietLog = false;
    ho.today = o.today;
    HeadlessHost host(ho);
    EventSystem::Install();
    // Scenes loaded in the background get their pictures made for the end's screenshot.
    const int preparer = SdlRenderer::AddScenePreparer(nullptr);
    host.LoadScene(scene);
    long limit = o.frames;
    const bool playsRecording = !o.replay.empty() && Application::replayPlaying;
    if (playsRecording && limit < 0 && o.seconds < 0) {
        limit = kMaxRecordingFrames;  // the recording ends the run (below)
    } else if (limit < 0 && o.seconds < 0) {
        // Without a limit: a second, or until a second after the script's last line.
        limit = 60;
        if (script)
            limit = std::max(limit, static_cast<long>(std::ceil((script->LastTime() + 1) * 60)));
    }
    auto frameStart = std::chrono::steady_clock::now();
    for (long n = 0;; ++n) {
        if (limit >= 0 && n >= limit) break;
        if (o.seconds >= 0 && Time::unscaledTime >= o.seconds - 1e-9) break;
        if (Application::QuitRequested()) break;
        if (playsRecording && o.frames < 0 && o.seconds < 0 && n > 0 &&
            !Application::replayPlaying())
            break;
        if (script) script->BeforeFrame(Time::unscaledTime);
        // While a scene is prepared off the game thread, frames keep the pace of a
        // screen (1/60 s each), so the loading takes as many frames as in the window.
        if (Engine::Get().Preparing())
            std::this_thread::sleep_until(
                frameStart + std::chrono::duration<double>(HeadlessHost::kFrameSeconds));
        frameStart = std::chrono::steady_clock::now();
        host.Frame();
    }
    // A script that played games sees their verdicts in its trace.
    if (Leaderboard* board = Leaderboard::Current(); board && !board->WaitForAnswers(30))
        Log::Warning("The leaderboard has not answered about every game and board within 30 s");
    if (!o.screenshot.empty() && !RenderSceneToPng(o.screenshot, ho.width, ho.height)) code = 1;
    AfterLastFrame(o);
    SceneManager::RemovePreparer(preparer);
    return code;
}

// The game in a window until it quits or reaches the run's limit; the exit code.
int RunWindow(const ProgramOptions& o, const std::string& scene, ScriptPlayer* script,
              const std::string& dataDir, bool savesHeldElsewhere, std::function<void()>& warmUp,
              ProgramEnd end, const std::function<void(int)>& finish) {
    // Desktops tie the window to its menu entry and icon (com.sugarfall.game.desktop) by
    // this class; without it they see only the binary's name.
    setenv("SDL_VIDEO_X11_WMCLASS", Application::identifier.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", Application::identifier.c_str(), 0);
    SdlHost::Options so;
    if (o.width > 0) {
        so.width = o.width;
        so.height = o.height;
    }
    so.dataDir = dataDir;
    so.savesHeldElsewhere = savesHeldElsewhere;
    so.seed = o.seed.value_or(static_cast<std::uint64_t>(std::time(nullptr)));
    so.startScene = scene;
    so.frames = o.frames;
    so.seconds = o.seconds;
    so.screenshot = o.screenshot;
    if (script) so.beforeFrame = [script](double now) { script->BeforeFrame(now); };
    so.afterLastFrame = [&o] { AfterLastFrame(o); };
    if (warmUp) so.whileWindowOpens = [&warmUp] { Workers::Submit(std::move(warmUp)); };
    if (end == ProgramEnd::EndProcess) so.beforeTeardown = finish;
    return SdlHost::Run(so);
}
}  // namespace

std::string DumpSceneTree() {
    std::ostringstream out;
    if (!Engine::Get().HasActiveScene()) return "";
    out << "Scene " << SceneManager::ActiveSceneName() << '\n';
    for (const auto& root : Engine::Get().ActiveScene().roots()) DumpObject(*root, 1, out);
    return out.str();
}

int RunProgram(int argc, char** argv, std::function<void()> warmUp, ProgramEnd end) {
    ProgramOptions o;
    std::string error;
    if (!ParseProgramOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "sugarfall: %s\n%s", error.c_str(), ProgramUsage());
        return 2;
    }
    if (o.help) {
        std::fputs(ProgramUsage(), stdout);
        return 0;
    }
    // Before the warm-up starts, so every reader sees the same folder.
    const std::optional<std::string> resources =
        FindResourceRoot(ProgramResourceSearch(o.resources), error);
    if (!resources) {
        std::fprintf(stderr, "sugarfall: %s\n", error.c_str());
        return 2;
    }
    Resources::SetRoot(*resources);
    // Every way out of the run ends the workers first, so nothing outlives it.
    struct EndWorkers {
        ~EndWorkers() { Workers::Shutdown(); }
    } endWorkers;
    // Headless runs start the warm-up at once; the window once the first scene's pictures
    // are queued, so they go first and the warm-up fills the workers while the window opens.
    if (warmUp && o.headless) Workers::Submit(std::move(warmUp));
    std::unique_ptr<ScriptPlayer> script;
    if (!o.script.empty()) {
        std::vector<ScriptCommand> commands;
        if (!ReadScript(o.script, commands)) return 2;
        script = std::make_unique<ScriptPlayer>(std::move(commands));
    }
    std::string scene;
    if (!ChooseScene(o.scene, scene)) return 2;
    if (!o.trace.empty() && !Trace::Open(o.trace)) {
        std::fprintf(stderr, "sugarfall: the trace file %s cannot be written\n", o.trace.c_str());
        return 2;
    }
    Screen::simulatedNotchTop = o.notchTop;
    Screen::simulatedNotchBottom = o.notchBottom;
    Log::SetConsoleLevel(o.verbose ? LogLevel::Info : LogLevel::Warning);

    auto& loaded = Engine::Get().sceneLoadedListeners;
    loaded.push_back([](const std::string& name) { Trace::Emit("scene", {{"name", name}}); });
    Log::SetListener([](LogLevel level, std::string_view text) {
        Trace::Emit("log", {{"level", Log::LevelName(level)}, {"text", std::string(text)}});
    });
    Log::Info("Resources from " + Resources::Root());
    if (!o.replay.empty()) {
        // A recording is played whole or not at all: one line says why it is refused.
        const FileRead file = ReadRegularFile(o.replay, kMaxRecordingBytes);
        std::string why = file.status == FileRead::Status::TooLarge ? "it is too large"
                          : file.status != FileRead::Status::Ok     ? file.error
                                                                    : std::string();
        if (why.empty() && !Application::replayStarter) why = "this build plays no recordings";
        std::string replayScene;
        if (why.empty()) replayScene = Application::replayStarter(file.text, why);
        if (replayScene.empty() || !SceneManager::HasScene(replayScene)) {
            if (why.empty()) why = "no scene plays it";
            Trace::Emit("replay", {{"state", "refused"}, {"file", o.replay}, {"reason", why}});
            std::fprintf(stderr, "sugarfall: the recording %s is refused: %s\n", o.replay.c_str(),
                         why.c_str());
            loaded.pop_back();
            Log::SetListener(nullptr);
            Trace::Close();
            return 2;
        }
        scene = replayScene;
    }

    Calendar::SetToday(o.today);
    if (!o.daily.empty() && o.replay.empty()) {
        // The daily game of a date, straight away (today's counts as the day's try).
        const std::string date = o.daily == "today" ? Calendar::Today() : o.daily;
        const std::string dailyScene =
            Application::dailyStarter ? Application::dailyStarter(date) : std::string();
        if (SceneManager::HasScene(dailyScene)) scene = dailyScene;
    }

    std::optional<TemporaryDataDir> temporary;
    const std::string dataDir = ChooseDataDir(o, temporary);
    std::optional<DataFolderLock> folderLock;
    const bool savesHeldElsewhere = HeldElsewhere(dataDir, folderLock);
    InstallServices(o, dataDir);

    // What every end writes before the process goes; EndProcess then ends it there. An
    // asked-for output that could not be written (the trace, the screenshot) makes the exit
    // code 1.
    int code = 0;
    auto finish = [&](int exitCode) {
        AdNetwork::Install(nullptr);
        AnalyticsClient::Install(nullptr);  // writes what is still waiting
        Leaderboard::Install(nullptr);      // what is not sent stays queued
        Log::SetListener(nullptr);
        loaded.pop_back();
        Trace::Close();
        if (Trace::Failed() && exitCode == 0) exitCode = 1;
        code = exitCode;
        if (end != ProgramEnd::EndProcess) return;
        temporary.reset();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitCode);
    };

    const int ran = o.headless ? RunHeadless(o, scene, script.get(), dataDir, savesHeldElsewhere)
                               : RunWindow(o, scene, script.get(), dataDir, savesHeldElsewhere,
                                           warmUp, end, finish);
    // Ending the process leaves the workers be; otherwise they end before the services go.
    if (end != ProgramEnd::EndProcess) Workers::Shutdown();
    finish(ran);
    return code;
}
