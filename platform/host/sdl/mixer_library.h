// SDL2_mixer, reached through a table of its functions that is filled when the audio device
// first opens, not when the program starts: with its codecs the library brings some thirty
// shared libraries, several milliseconds and megabytes that the first frame does not need.
// The browser build links it as usual and fills the table at once.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <initializer_list>

struct MixerLibrary {
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice;
    decltype(&Mix_OpenAudio) OpenAudio;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_Pause) Pause;
    decltype(&Mix_Resume) Resume;
    decltype(&Mix_Playing) Playing;

    // Loads the library on the first call (game thread); null, with one logged warning,
    // when it or one of its functions is missing.
    static const MixerLibrary* Get();
    // The table when the library is loaded already, without loading it.
    static const MixerLibrary* IfLoaded();
#ifndef __EMSCRIPTEN__
    // Fills `out` from the first of `names` that loads; false, with a logged warning, when
    // none does or the one that does lacks a function. The library stays loaded.
    static bool Load(std::initializer_list<const char*> names, MixerLibrary& out);
#endif
};
