// Mixer voices, clip conversion and reading sound files.
#include "platform/host/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>

#include <cstdarg>
#include <thread>
#define SUGARFALL_ALSA 1
#endif

#include "platform/base/log.h"
#include "platform/host/sdl/mixer_library.h"

namespace {
#ifdef SUGARFALL_ALSA
// ALSA prints a dozen lines of its own on standard error when a machine has no sound card.
// Those go to the log file (as info lines) instead; any from the mixer's own thread, where
// the log may not be written, are dropped.
std::thread::id alsaLogThread;

void AlsaToLog(const char* file, int line, const char* function, int err, const char* format, ...) {
    if (std::this_thread::get_id() != alsaLogThread) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log::Info(std::string("ALSA: ") + (function ? function : "") + ": " + text);
}

void RouteAlsaErrors() {
    static bool done = false;
    if (done) return;
    done = true;
    // The same library SDL loads when it opens ALSA; kept loaded for the whole run.
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (!set) return;
    alsaLogThread = std::this_thread::get_id();
    set(&AlsaToLog);
}
#else
void RouteAlsaErrors() {}
#endif

// Linear resampling and channel mapping into interleaved floats, from either form of a clip.
std::vector<float> Convert(const AudioClip& clip, int rate, int channels) {
    const int inCh = std::max(clip.channels, 1);
    const size_t inFrames = clip.SampleCount() / inCh;
    if (inFrames == 0) return {};
    const double step = static_cast<double>(clip.sampleRate > 0 ? clip.sampleRate : rate) / rate;
    const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(inFrames / step));
    std::vector<float> out(outFrames * channels);
    for (size_t f = 0; f < outFrames; ++f) {
        const double pos = f * step;
        const size_t i0 = std::min(static_cast<size_t>(pos), inFrames - 1);
        const size_t i1 = std::min(i0 + 1, inFrames - 1);
        const float t = static_cast<float>(pos - i0);
        for (int c = 0; c < channels; ++c) {
            const int src = std::min(c, inCh - 1);  // mono goes to both sides
            const float a = clip.Sample(i0 * inCh + src), b = clip.Sample(i1 * inCh + src);
            out[f * channels + c] = std::clamp(a + (b - a) * t, -1.0f, 1.0f);
        }
    }
    return out;
}

// Already in the device's format, rate and channels (16-bit from a compacted clip, float
// within full scale from one that is not): nothing to convert, the chunk reads the clip.
bool PlayableAsIs(const AudioClip& clip, int rate, int channels, Uint16 format) {
    if (clip.sampleRate != rate || clip.channels != channels || clip.SampleCount() == 0 ||
        clip.SampleCount() % channels != 0)
        return false;
    if (format == AUDIO_S16SYS) return clip.Compacted();
    if (format != AUDIO_F32SYS || clip.Compacted()) return false;
    return std::all_of(clip.samples.begin(), clip.samples.end(),
                       [](float s) { return s >= -1.0f && s <= 1.0f; });
}

// Any SDL audio buffer to interleaved floats through SDL's converter.
bool ToFloats(const Uint8* data, Uint32 len, SDL_AudioFormat fmt, int channels, int rate,
              AudioClip& out) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, fmt, static_cast<Uint8>(channels), rate, AUDIO_F32SYS,
                          static_cast<Uint8>(channels), rate) < 0)
        return false;
    std::vector<Uint8> buf(static_cast<size_t>(len) * std::max(cvt.len_mult, 1));
    std::memcpy(buf.data(), data, len);
    cvt.buf = buf.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return false;
    const int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(len);
    out.samples.resize(bytes / sizeof(float));
    std::memcpy(out.samples.data(), buf.data(), out.samples.size() * sizeof(float));
    // The mixer's resampler can ring a little past full scale; clips stay within -1..1.
    for (float& s : out.samples) s = std::clamp(s, -1.0f, 1.0f);
    out.channels = channels;
    out.sampleRate = rate;
    return true;
}
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
    const MixerLibrary* mix = MixerLibrary::Get();
    if (!mix) return nullptr;
    RouteAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No audio, sounds are off: ") + SDL_GetError());
        return nullptr;
    }
    // 16-bit stereo at 44.1 kHz, whatever the hardware takes (SDL converts on its way out):
    // the game's clips are held in that form, so the long ones play from their own samples.
    if (mix->OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) < 0) {
        Log::Warning(std::string("No audio device, sounds are off: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    mix->QuerySpec(&rate, &format, &channels);
    if (format != AUDIO_F32SYS && format != AUDIO_S16SYS) {
        // The chunks are built in one of these two; ask again for 16-bit.
        mix->CloseAudio();
        if (mix->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) < 0) {
            Log::Warning(std::string("No audio device, sounds are off: ") + SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        mix->QuerySpec(&rate, &format, &channels);
    }
    mix->AllocateChannels(kVoices);
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(*mix, rate, format, channels));
}

SdlAudioDevice::SdlAudioDevice(const MixerLibrary& mix, int rate, unsigned short format,
                               int channels)
    : mix_(mix), rate_(rate), format_(format), channels_(channels) {}

SdlAudioDevice::~SdlAudioDevice() {
    mix_.HaltChannel(-1);
    for (auto& [key, c] : chunks_) mix_.FreeChunk(c.chunk);
    mix_.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Clips that are gone free their chunks, and so do the clips played as they are that only
// the device still holds (the music loop once its scene has let it go).
void SdlAudioDevice::FreeUnheld() {
    for (auto i = chunks_.begin(); i != chunks_.end();) {
        const bool onlyOurs = i->second.shared && i->second.shared.use_count() == 1;
        if (i->second.clip.expired() || onlyOurs) {
            for (int ch = 0; ch < kVoices; ++ch) {
                if (chunkOnChannel_[ch] == i->second.chunk) {
                    mix_.HaltChannel(ch);
                    chunkOnChannel_[ch] = nullptr;
                    voiceOnChannel_[ch] = 0;
                }
            }
            mix_.FreeChunk(i->second.chunk);
            i = chunks_.erase(i);
        } else {
            ++i;
        }
    }
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const std::shared_ptr<AudioClip>& clip) {
    // First, so a new clip at a freed clip's address finds no chunk of the old one.
    FreeUnheld();
    if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;
    Converted c;
    c.clip = clip;
    if (PlayableAsIs(*clip, rate_, channels_, format_)) {
        c.shared = clip;
        c.chunk = clip->Compacted()
                      ? mix_.QuickLoad_RAW(reinterpret_cast<Uint8*>(clip->samples16.data()),
                                           static_cast<Uint32>(clip->samples16.size() * 2))
                      : mix_.QuickLoad_RAW(reinterpret_cast<Uint8*>(clip->samples.data()),
                                           static_cast<Uint32>(clip->samples.size() * 4));
        if (!c.chunk) return nullptr;
        Mix_Chunk* chunk = c.chunk;
        chunks_[clip.get()] = std::move(c);
        return chunk;
    }
    const std::vector<float> samples = Convert(*clip, rate_, channels_);
    if (samples.empty()) return nullptr;
    if (format_ == AUDIO_F32SYS) {
        c.bytes.resize(samples.size() * sizeof(float));
        std::memcpy(c.bytes.data(), samples.data(), c.bytes.size());
    } else {
        c.bytes.resize(samples.size() * sizeof(Sint16));
        auto* out = reinterpret_cast<Sint16*>(c.bytes.data());
        for (size_t i = 0; i < samples.size(); ++i)
            out[i] = static_cast<Sint16>(std::lround(samples[i] * 32767));
    }
    c.chunk = mix_.QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(c.bytes.size()));
    if (!c.chunk) return nullptr;
    Mix_Chunk* chunk = c.chunk;
    chunks_[clip.get()] = std::move(c);
    return chunk;
}

int SdlAudioDevice::Start(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) return -1;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return -1;
    int ch = mix_.PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (ch < 0) {
        // Every voice busy: the oldest one gives way.
        ch = static_cast<int>(std::min_element(startedAt_, startedAt_ + kVoices) - startedAt_);
        mix_.HaltChannel(ch);
        ch = mix_.PlayChannelTimed(ch, chunk, loop ? -1 : 0, -1);
        if (ch < 0) return -1;
    }
    if (ch >= kVoices) {
        mix_.HaltChannel(ch);
        return -1;
    }
    mix_.Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const int voice = nextVoice_++;
    voiceOnChannel_[ch] = voice;
    chunkOnChannel_[ch] = chunk;
    startedAt_[ch] = ++starts_;
    return voice;
}

std::size_t SdlAudioDevice::CopiedBytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, c] : chunks_) bytes += c.bytes.size();
    return bytes;
}

int SdlAudioDevice::ChannelOf(int voice) const {
    if (voice <= 0) return -1;
    for (int ch = 0; ch < kVoices; ++ch) {
        if (voiceOnChannel_[ch] == voice) return ch;
    }
    return -1;
}

void SdlAudioDevice::Stop(int voice) {
    if (const int ch = ChannelOf(voice); ch >= 0) {
        mix_.HaltChannel(ch);
        voiceOnChannel_[ch] = 0;
        chunkOnChannel_[ch] = nullptr;
    }
    FreeUnheld();
}

void SdlAudioDevice::Pause(int voice) {
    if (const int ch = ChannelOf(voice); ch >= 0) mix_.Pause(ch);
}

void SdlAudioDevice::Resume(int voice) {
    if (const int ch = ChannelOf(voice); ch >= 0) mix_.Resume(ch);
}

void SdlAudioDevice::SetVolume(int voice, float volume) {
    if (const int ch = ChannelOf(voice); ch >= 0)
        mix_.Volume(ch,
                    static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

bool SdlAudioDevice::IsPlaying(int voice) const {
    const int ch = ChannelOf(voice);
    return ch >= 0 && mix_.Playing(ch) != 0;
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::string& path) {
    auto clip = std::make_shared<AudioClip>();
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    clip->name = path.substr(slash == std::string::npos ? 0 : slash + 1,
                             dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? dot - (slash == std::string::npos ? 0 : slash + 1)
                                 : std::string::npos);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    const MixerLibrary* mix = MixerLibrary::IfLoaded();
    if (mix && mix->QuerySpec(&rate, &format, &channels)) {
        // The mixer reads WAV and OGG, converted to its own format.
        // The file is closed here: the mixer leaks it when it cannot tell the format.
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        Mix_Chunk* chunk = rw ? mix->LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (chunk) {
            const bool ok = ToFloats(chunk->abuf, chunk->alen, format, channels, rate, *clip);
            mix->FreeChunk(chunk);
            if (ok) return clip;
        }
        Log::Warning("Sound " + path + " could not be read: " + SDL_GetError());
        return nullptr;
    }
    // Without a mixer open (headless runs) plain WAV files are still read.
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 len = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &data, &len)) {
        const bool ok = ToFloats(data, len, spec.format, spec.channels, spec.freq, *clip);
        SDL_FreeWAV(data);
        if (ok) return clip;
    }
    Log::Warning("Sound " + path + " could not be read: " + SDL_GetError());
    return nullptr;
}
