// Fills the mixer's table: from the linked library in the browser, from the shared library
// loaded now on the desktop.
#include "platform/host/sdl/mixer_library.h"

#include <initializer_list>
#include <string>

#include "platform/base/log.h"

namespace {
// The mixer's function table is filled once, on the first call to Get, and the outcome is
// remembered for the run. In the browser Fill takes the addresses of linked functions; elsewhere
// it goes through Load, which looks them up by name. Since tried is set whatever the result, a
// failed load is neither repeated nor logged again.
bool tried = false;
bool loaded = false;
MixerLibrary table;

#ifdef __EMSCRIPTEN__
bool Fill(MixerLibrary& m) {
    // The order must match the members of MixerLibrary. Pause and Resume have the same type, so
    // swapping them would still compile.
    m = {&Mix_OpenAudioDevice,  &Mix_OpenAudio,     &Mix_QuerySpec,  &Mix_CloseAudio,
         &Mix_AllocateChannels, &Mix_QuickLoad_RAW, &Mix_LoadWAV_RW, &Mix_FreeChunk,
         &Mix_PlayChannelTimed, &Mix_HaltChannel,   &Mix_Volume,     &Mix_Pause,
         &Mix_Resume,           &Mix_Playing};
    return true;
}
#else
// The names its packages install it under: Linux, macOS, Windows.
constexpr std::initializer_list<const char*> kNames = {
    "libSDL2_mixer-2.0.so.0", "libSDL2_mixer-2.0.0.dylib", "SDL2_mixer.dll"};

template <typename F>
bool Find(void* library, const char* name, F& out) {
    // F comes from the table member passed in, so each address is cast to the signature its header
    // declares.
    out = reinterpret_cast<F>(SDL_LoadFunction(library, name));
    if (!out) Log::Warning(std::string("Sound: SDL2_mixer has no ") + name + "; sounds are off");
    return out != nullptr;
}

}  // namespace

bool MixerLibrary::Load(std::initializer_list<const char*> names, MixerLibrary& m) {
    void* library = nullptr;
    for (const char* name : names) {
        // The first name that loads ends the search, even if a function turns out to be missing
        // from it.
        if ((library = SDL_LoadObject(name))) break;
    }
    if (!library) {
        Log::Warning(std::string("Sound: SDL2_mixer cannot be loaded (") + SDL_GetError() +
                     "); sounds are off");
        return false;
    }
    // Kept loaded for the rest of the run, unless it is not the mixer it should be.
    const bool found =
        Find(library, "Mix_OpenAudioDevice", m.OpenAudioDevice) &&
        Find(library, "Mix_OpenAudio", m.OpenAudio) &&
        Find(library, "Mix_QuerySpec", m.QuerySpec) &&
        Find(library, "Mix_CloseAudio", m.CloseAudio) &&
        Find(library, "Mix_AllocateChannels", m.AllocateChannels) &&
        Find(library, "Mix_QuickLoad_RAW", m.QuickLoad_RAW) &&
        Find(library, "Mix_LoadWAV_RW", m.LoadWAV_RW) &&
        Find(library, "Mix_FreeChunk", m.FreeChunk) &&
        Find(library, "Mix_PlayChannelTimed", m.PlayChannelTimed) &&
        Find(library, "Mix_HaltChannel", m.HaltChannel) && Find(library, "Mix_Volume", m.Volume) &&
        Find(library, "Mix_Pause", m.Pause) && Find(library, "Mix_Resume", m.Resume) &&
        Find(library, "Mix_Playing", m.Playing);
    // The && chain stops at the first missing function, so one warning is logged. Members filled
    // before that point into the unloaded library, so m must not be used after false.
    if (!found) SDL_UnloadObject(library);
    return found;
}

namespace {
bool Fill(MixerLibrary& m) {
    return MixerLibrary::Load(kNames, m);
}
#endif
}  // namespace

const MixerLibrary* MixerLibrary::Get() {
    if (!tried) {
        tried = true;
        loaded = Fill(table);
    }
    return loaded ? &table : nullptr;
}

const MixerLibrary* MixerLibrary::IfLoaded() {
    return loaded ? &table : nullptr;
}
