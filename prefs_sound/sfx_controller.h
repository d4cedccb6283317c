// The scene's sound controller: an effects channel and a music channel, the effect
// clips, one play operation per game event, and the volume and vibration settings
// (read from and written to the saved preferences on every access).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/sound/audio.h"

class SFXController : public Component {
  public:
    // Laid out by the scene.
    Ref<AudioSource> soundAudioSource;
    Ref<AudioSource> musicAudioSource;
    std::vector<std::shared_ptr<AudioClip>> mergeSound;  // by tier index 0..7
    std::shared_ptr<AudioClip> clickBackSound, clickSound, ballreleaseSound, gameCompleteSound,
        highScoreSound, usePowerUp, addCandy, powerUp1Consumed, powerUp2Consumed, powerUp3Consumed,
        groundHit;

    // The most recently created controller; null when its scene is gone.
    static inline Ref<SFXController> Instance;

    // Settings over "SoundVolume", "MusicVolume" and "Vibration".
    float SoundVolume() const;
    void SetSoundVolume(float v);
    float MusicVolume() const;
    void SetMusicVolume(float v);
    std::string isVibrationOn() const;
    void SetIsVibrationOn(const std::string& v);
    bool VibrationEnabled() const { return isVibrationOn() == "true"; }

    void PlayMergeSound(int value);
    void PlayGroundHit();
    void PlayBallRelease();
    void PlayAddCandy();
    void PlayPowerUp();
    void UsePowerUp(int index);  // 1, 2, 3; anything else plays nothing
    void PlayGameComplete();
    void PlayClick();
    void PlayClickBack();
    void PlayMusic();
    void PauseMusic();  // a stop: the position is not kept

    // The merge clip index of a value: its tier for 4 … 256, 0 for 2 and anything else.
    static int MergeSoundIndex(int value);

    // The music loop is made on a worker while the scene is prepared; a scene built at once
    // in a window with sound starts without it and gives it to the music channel when made.
    void Prepare(Preparation& work) override;
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    bool waitingForMusic_ = false;
    void PlayEffect(const std::shared_ptr<AudioClip>& clip);
};
