// The settings panel: opening and closing it, the two volume sliders, the vibration switch
// and the language section (the current language's name and flag, the mark on its button).
// The play scenes' UIController is one (it adds the HUD); the main menu holds a plain one.
// The settings live in the saved preferences; the panel reads, shows and writes them.
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

class LocalizationManager;

class SettingsPanelController : public Component {
  public:
    // The tint of the current language's tile (the others are left white): the palette's mint.
    static constexpr Color kCurrentLanguageTint = Color::FromHex(0x9FE3CF);
    Ref<GameObject> settingsPanel;
    Ref<GameObject> vibrationHandleOn;
    Ref<GameObject> vibrationHandleOff;
    Ref<Button> vibrationButton;
    std::shared_ptr<Sprite> vibrationButtonOn;
    std::shared_ptr<Sprite> vibrationButtonOff;
    // Start-up fills `music` with the sound-effects volume and `sound` with the music
    // volume, so the layout binds `music` to AdjustSoundVolume and `sound` to
    // AdjustMusicVolume: each slider shows the volume it changes.
    // The preview switch: the same faces as the vibration switch.
    Ref<Button> previewButton;
    Ref<GameObject> previewHandleOn;
    Ref<GameObject> previewHandleOff;
    Ref<Slider> music;
    Ref<Slider> sound;
    Ref<Text> languagesName;
    Ref<Image> languagesImage;
    std::vector<std::shared_ptr<Sprite>> languagesSprite;  // flag per language index
    std::vector<Ref<Button>> languagesButtons;             // child 0 of each is its mark

    void OpenSettings();
    void CloseSettings();
    // 0..1, applied to the channel at once and saved.
    void AdjustSoundVolume(float value);
    void AdjustMusicVolume(float value);
    void UpdateSoundVolumes();
    void ChangeVibrationStatus();
    // "Show next candy": saved, and the dropper of a running game follows at once.
    void ChangePreviewStatus();
    // The click of a layout button; the language buttons do the change.
    void ChangeLanguage(int index);
    // Shows the current language's own name, its flag and the mark on its button. A saved
    // index with no flag or button shows the first entry (with one warning).
    void UpdateLanguage();

    // Start-up order: vibration, volumes, language.
    void Start() override;
    // While live the panel follows the language manager's loads (languageChanged).
    void OnEnable() override;
    void OnDisable() override;

  protected:
    void UpdateVibrationStatus();
    // The play scene's panel is refreshed by the language manager's own call to its UI
    // controller, so it does not listen as well.
    virtual bool FollowsLanguageChanges() const { return true; }

  private:
    void ShowVibration(bool on);
    void ShowPreviewSwitch(bool on);

    Ref<LocalizationManager> languageSource_;  // the manager listened to, while live
    int languageSubscription_ = 0;
};
