// Audio sources: a clip of their own that plays, loops, pauses and stops, and one-shot
// plays that overlap and never cut one another. Every call is recorded while Recording is
// on (tests); a host with an audio device makes it heard, and without one nothing fails.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/recording.h"
#include "platform/scene/component.h"
#include "platform/sound/audio_clip.h"

class AudioSource;

// What a host's mixer offers: voices started from a clip, addressed by id.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual int Start(const std::shared_ptr<AudioClip>& clip, float volume,
                      bool loop) = 0;  // -1 on failure
    virtual void Stop(int voice) = 0;
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual bool IsPlaying(int voice) const = 0;
};

struct AudioEvent {
    enum class Kind { OneShot, Play, Stop, Pause, UnPause, Volume };
    Kind kind;
    std::string clip;  // the clip's name ("" when none)
    float volume;
    const AudioSource* source;
};

class Audio {
  public:
    static inline AudioDevice* device = nullptr;  // owned by the host
    // Sets the device (null: none). A looping source that began to play while there was none
    // (the window opens its device after the first frame) starts on it.
    static void Install(AudioDevice* newDevice);
    static const std::vector<AudioEvent>& Recorded() { return events_; }
    static void ClearRecords() { events_.clear(); }
    static int CountOneShots(const std::string& clipName);
    static void Record(AudioEvent e) {
        if (Recording::On()) events_.push_back(std::move(e));
    }

  private:
    static inline std::vector<AudioEvent> events_;
};

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;

    float volume() const { return volume_; }
    void SetVolume(float v);  // 0..1, applied to what is playing at once

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    // A play of another clip at volume() × volumeScale that overlaps everything else.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);

    AudioSource() = default;
    AudioSource(const AudioSource& o)
        : Component(o),
          clip(o.clip),
          loop(o.loop),
          playOnAwake(o.playOnAwake),
          volume_(o.volume_) {}

    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    // A looping play that had no device to start on starts on the one installed now.
    void StartOnInstalledDevice();
    // Gives the source the clip it was waiting for (one made in the background); when it
    // was asked to play meanwhile, and not stopped or paused since, it starts playing now.
    void ClipArrived(std::shared_ptr<AudioClip> arrived);

  private:
    float volume_ = 1;
    int voice_ = -1;
    bool paused_ = false;
    bool playing_ = false;  // what a deviceless run believes
    bool waiting_ = false;  // asked to play while it had no clip
};
