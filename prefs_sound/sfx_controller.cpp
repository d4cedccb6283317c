// Effects go out as one-shots on the effects channel, so they overlap freely.
#include "prefs_sound/sfx_controller.h"

#include "platform/base/workers.h"
#include "platform/scene/preparation.h"
#include "prefs_sound/game_sounds.h"
#include "prefs_sound/saved_prefs.h"

// Plays the scene's effects and music and passes the volume and vibration settings through to the
// saved preferences. Prepare can have the music loop made before the scene opens; Awake then takes
// it if it is made, hands the work to a worker and sets waitingForMusic_, or makes it on the spot.
// While that flag is set, Update asks for the loop every frame and hands it to the music channel
// once. The effect methods end in PlayEffect, which stays silent when the channel or the clip is
// null.
void SFXController::Prepare(Preparation& work) {
    if (musicAudioSource && !musicAudioSource->clip && !MadeGameMusic())
        work.AddBackground("music", 120000, PrepareGameMusic);
}

void SFXController::Awake() {
    Instance = this;
    // A clip already set on the channel is kept, and waitingForMusic_ stays false, so Update has
    // nothing to do.
    if (!musicAudioSource || musicAudioSource->clip) return;
    if (auto music = MadeGameMusic()) {
        musicAudioSource->clip = std::move(music);
    } else if (Audio::device && Workers::ThreadCount() > 0) {
        // Heard, and not made yet: the frame does not wait for it, the loop joins in when made.
        waitingForMusic_ = true;
        Workers::Submit(PrepareGameMusic);
    } else {
        musicAudioSource->clip = GameMusic();  // nobody hears the wait
    }
}

void SFXController::Update() {
    if (!waitingForMusic_) return;
    auto music = MadeGameMusic();
    if (!music) return;
    // Cleared even when the channel is gone, so the loop is handed over at most once.
    waitingForMusic_ = false;
    if (musicAudioSource) musicAudioSource->ClipArrived(std::move(music));
}

void SFXController::Start() {
    // The saved volumes reach the channels here; SetSoundVolume and SetMusicVolume write the
    // preference and do not touch a channel.
    if (soundAudioSource) soundAudioSource->SetVolume(SoundVolume());
    if (musicAudioSource) musicAudioSource->SetVolume(MusicVolume());
}

float SFXController::SoundVolume() const {
    return SavedPrefs::SoundVolume();
}
void SFXController::SetSoundVolume(float v) {
    SavedPrefs::SetSoundVolume(v);
}
float SFXController::MusicVolume() const {
    return SavedPrefs::MusicVolume();
}
void SFXController::SetMusicVolume(float v) {
    SavedPrefs::SetMusicVolume(v);
}
std::string SFXController::isVibrationOn() const {
    return SavedPrefs::isVibrationOn();
}
void SFXController::SetIsVibrationOn(const std::string& v) {
    SavedPrefs::SetVibration(v);
}

// For the powers of two from 4 to 256 the index is the exponent less one: 64 is 2^6 and gives 5. A
// 512 falls to clip 0, like a 2.
int SFXController::MergeSoundIndex(int value) {
    switch (value) {
        case 4:
            return 1;
        case 8:
            return 2;
        case 16:
            return 3;
        case 32:
            return 4;
        case 64:
            return 5;
        case 128:
            return 6;
        case 256:
            return 7;
        default:
            return 0;
    }
}

void SFXController::PlayEffect(const std::shared_ptr<AudioClip>& clip) {
    if (soundAudioSource && clip) soundAudioSource->PlayOneShot(clip);
}

void SFXController::PlayMergeSound(int value) {
    const size_t i = static_cast<size_t>(MergeSoundIndex(value));
    // A short list is silent for the high tiers: with 5 clips a 64 (index 5) plays nothing.
    if (i < mergeSound.size()) PlayEffect(mergeSound[i]);
}

void SFXController::PlayGroundHit() {
    PlayEffect(groundHit);
}
void SFXController::PlayBallRelease() {
    PlayEffect(ballreleaseSound);
}
void SFXController::PlayAddCandy() {
    PlayEffect(addCandy);
}
void SFXController::PlayPowerUp() {
    PlayEffect(usePowerUp);
}
void SFXController::PlayGameComplete() {
    PlayEffect(gameCompleteSound);
}
void SFXController::PlayClick() {
    PlayEffect(clickSound);
}
void SFXController::PlayClickBack() {
    PlayEffect(clickBackSound);
}

void SFXController::UsePowerUp(int index) {
    switch (index) {
        case 1:
            PlayEffect(powerUp1Consumed);
            break;
        case 2:
            PlayEffect(powerUp2Consumed);
            break;
        case 3:
            PlayEffect(powerUp3Consumed);
            break;
        default:
            break;
    }
}

void SFXController::PlayMusic() {
    if (musicAudioSource) musicAudioSource->Play();
}

void SFXController::PauseMusic() {
    if (musicAudioSource) musicAudioSource->Stop();
}
