// The audio device on SDL2_mixer (loaded when it opens, see mixer_library.h): 32 voices of 16-bit
// stereo at 44.1 kHz, clips converted once per clip into mixer chunks (or played from their own
// samples when already in the device's format: a compacted stereo clip, as the music loop is),
// the oldest voice reused when all are busy.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/sound/audio.h"

struct Mix_Chunk;
struct MixerLibrary;

class SdlAudioDevice : public AudioDevice {
  public:
    static constexpr int kVoices = 32;

    // Loads the mixer, starts SDL's audio and opens the device; null (with a logged line)
    // when there is no audio device or no mixer.
    static std::unique_ptr<SdlAudioDevice> Open();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int Start(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void Pause(int voice) override;
    void Resume(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    // The bytes of the converted copies the chunks hold (a clip played as it is costs none).
    std::size_t CopiedBytes() const;

  private:
    SdlAudioDevice(const MixerLibrary& mix, int rate, unsigned short format, int channels);
    struct Converted {
        std::weak_ptr<AudioClip> clip;
        std::vector<unsigned char> bytes;  // the chunk points into these
        // A clip already in the device's format is played from its own samples (no copy of
        // the long music loop); it is kept alive while the chunk is, and let go once no one
        // else holds it (the next chunk made, or the next stop, frees it).
        std::shared_ptr<AudioClip> shared;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip);
    void FreeUnheld();
    int ChannelOf(int voice) const;

    const MixerLibrary& mix_;
    int rate_;
    unsigned short format_;
    int channels_;
    std::map<const AudioClip*, Converted> chunks_;
    int voiceOnChannel_[kVoices] = {};
    Mix_Chunk* chunkOnChannel_[kVoices] = {};
    long startedAt_[kVoices] = {};
    long starts_ = 0;
    int nextVoice_ = 1;
};
