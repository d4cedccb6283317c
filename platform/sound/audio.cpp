// Audio sources over the host's device, with the record every call leaves.
#include "platform/sound/audio.h"

#include <algorithm>

#include "platform/scene/scene.h"

// Play, Stop, Pause, UnPause and SetVolume each leave a record first and then act on the device,
// if there is one and the source holds a voice on it. voice_ is that voice's id, or -1 for none.
// playing_, paused_ and waiting_ are kept beside it, so the same calls work with no device, a loop
// can be started later by Install, and a play asked for before the clip exists can begin in
// ClipArrived.
int Audio::CountOneShots(const std::string& clipName) {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
        return e.kind == AudioEvent::Kind::OneShot && e.clip == clipName;
    }));
}

void Audio::Install(AudioDevice* newDevice) {
    device = newDevice;
    if (!device) return;
    for (AudioSource* source : FindObjectsOfType<AudioSource>()) source->StartOnInstalledDevice();
}

namespace {
std::string NameOf(const std::shared_ptr<AudioClip>& c) {
    return c ? c->name : std::string();
}
}  // namespace

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    Audio::Record({AudioEvent::Kind::Volume, NameOf(clip), volume_, this});
    if (Audio::device && voice_ >= 0) Audio::device->SetVolume(voice_, volume_);
}

void AudioSource::Play() {
    Audio::Record({AudioEvent::Kind::Play, NameOf(clip), volume_, this});
    if (Audio::device && voice_ >= 0) Audio::device->Stop(voice_);
    // Forgotten before the start below, so a play without a device or clip never keeps the id of
    // the voice just stopped.
    voice_ = -1;
    playing_ = clip != nullptr;
    waiting_ = clip == nullptr;
    paused_ = false;
    if (Audio::device && clip) voice_ = Audio::device->Start(clip, volume_, loop);
}

void AudioSource::Stop() {
    Audio::Record({AudioEvent::Kind::Stop, NameOf(clip), volume_, this});
    if (Audio::device && voice_ >= 0) Audio::device->Stop(voice_);
    voice_ = -1;
    playing_ = false;
    waiting_ = false;
    paused_ = false;
}

void AudioSource::Pause() {
    Audio::Record({AudioEvent::Kind::Pause, NameOf(clip), volume_, this});
    if (Audio::device && voice_ >= 0) Audio::device->Pause(voice_);
    paused_ = playing_;
    // A pause also withdraws a play still waiting for its clip, so ClipArrived then only stores
    // the clip.
    waiting_ = false;
}

void AudioSource::UnPause() {
    Audio::Record({AudioEvent::Kind::UnPause, NameOf(clip), volume_, this});
    if (Audio::device && voice_ >= 0) Audio::device->Resume(voice_);
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    if (Audio::device) return voice_ >= 0 && Audio::device->IsPlaying(voice_);
    return playing_;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    // The product is clamped too: volume 0.5 at scale 3 gives 1.5 and plays at 1. The voice id is
    // not kept, so a later Stop or SetVolume on the source does not reach a one-shot.
    const float v = std::clamp(volume_ * volumeScale, 0.0f, 1.0f);
    Audio::Record({AudioEvent::Kind::OneShot, NameOf(oneShot), v, this});
    if (Audio::device && oneShot && v > 0) Audio::device->Start(oneShot, v, false);
}

void AudioSource::StartOnInstalledDevice() {
    // The voice_ < 0 test keeps a loop that already has a voice from starting twice. A play that
    // does not loop is not made up for late.
    if (playing_ && !paused_ && loop && clip && voice_ < 0 && Audio::device)
        voice_ = Audio::device->Start(clip, volume_, loop);
}

void AudioSource::ClipArrived(std::shared_ptr<AudioClip> arrived) {
    clip = std::move(arrived);
    // Play clears waiting_, so a further clip arriving later replaces this one without starting by
    // itself.
    if (waiting_ && clip) Play();
}

void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    // Stops the voice as Stop does, but leaves no record of it.
    if (Audio::device && voice_ >= 0) Audio::device->Stop(voice_);
    voice_ = -1;
    playing_ = false;
    waiting_ = false;
}

void AudioSource::OnDestroy() {
    OnDisable();
}
