// What the settings panel shows and writes back.
#include "frontend/settings_panel_controller.h"

#include <algorithm>

#include "localization/localization_manager.h"
#include "merge/emitter_controller.h"
#include "platform/base/trace.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"

namespace {

void Click() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
}

void SetActive(const Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

// Brings the widgets in line with the saved settings, since the layout's own states may differ
// from them.
void SettingsPanelController::Start() {
    UpdateVibrationStatus();
    ShowPreviewSwitch(SavedPrefs::ShowNextCandy());
    UpdateSoundVolumes();
    UpdateLanguage();
}

void SettingsPanelController::OnEnable() {
    if (!FollowsLanguageChanges() || !LocalizationManager::instance) return;
    // The manager is remembered together with the subscription number, so OnDisable unsubscribes
    // from the same one even if LocalizationManager::instance has changed since.
    languageSource_ = LocalizationManager::instance;
    languageSubscription_ =
        languageSource_->languageChanged.Subscribe([this] { UpdateLanguage(); });
}

void SettingsPanelController::OnDisable() {
    // A manager gone before the panel took its handlers with it.
    if (LocalizationManager* source = languageSource_.get())
        source->languageChanged.Unsubscribe(languageSubscription_);
    // Cleared so that another OnDisable without an OnEnable between finds nothing to unsubscribe.
    languageSource_ = nullptr;
    languageSubscription_ = 0;
}

void SettingsPanelController::OpenSettings() {
    Click();
    SetActive(settingsPanel, true);
}

void SettingsPanelController::CloseSettings() {
    if (SFXController::Instance) SFXController::Instance->PlayClickBack();
    SetActive(settingsPanel, false);
}

// The audible change needs a sound controller with a source; the saving does not, so a value set
// without one is still kept.
void SettingsPanelController::AdjustSoundVolume(float value) {
    SFXController* sfx = SFXController::Instance.get();
    if (sfx && sfx->soundAudioSource) sfx->soundAudioSource->SetVolume(value);
    SavedPrefs::SetSoundVolume(value);
    Trace::Emit("setting", {{"key", PrefKey::SoundVolume}, {"value", value}});
}

void SettingsPanelController::AdjustMusicVolume(float value) {
    SFXController* sfx = SFXController::Instance.get();
    if (sfx && sfx->musicAudioSource) sfx->musicAudioSource->SetVolume(value);
    SavedPrefs::SetMusicVolume(value);
    Trace::Emit("setting", {{"key", PrefKey::MusicVolume}, {"value", value}});
}

void SettingsPanelController::UpdateSoundVolumes() {
    // Filled quietly: showing the saved value is not a change to save again.
    if (music) music->SetValueWithoutNotify(SavedPrefs::SoundVolume());
    if (sound) sound->SetValueWithoutNotify(SavedPrefs::MusicVolume());
}

// The button's face and the two handles are set together from one flag, and the handles always get
// opposite states, so a single handle shows. A missing button or handle is passed over.
void SettingsPanelController::ShowVibration(bool on) {
    if (vibrationButton) {
        if (Image* face = vibrationButton->GetComponent<Image>())
            face->overrideSprite = on ? vibrationButtonOn : vibrationButtonOff;
    }
    SetActive(vibrationHandleOn, on);
    SetActive(vibrationHandleOff, !on);
}

void SettingsPanelController::UpdateVibrationStatus() {
    ShowVibration(SavedPrefs::IsOn(SavedPrefs::isVibrationOn()));
}

void SettingsPanelController::ChangeVibrationStatus() {
    Click();
    // The new state is the opposite of the saved one, not of what the button shows. It is stored
    // as the text "true" or "false", which IsOn turns back into a flag.
    const bool on = !SavedPrefs::IsOn(SavedPrefs::isVibrationOn());
    SavedPrefs::SetVibration(on ? "true" : "false");
    ShowVibration(on);
    Trace::Emit("setting", {{"key", PrefKey::Vibration}, {"value", on ? "true" : "false"}});
}

void SettingsPanelController::ShowPreviewSwitch(bool on) {
    if (previewButton) {
        if (Image* face = previewButton->GetComponent<Image>())
            face->overrideSprite = on ? vibrationButtonOn : vibrationButtonOff;
    }
    SetActive(previewHandleOn, on);
    SetActive(previewHandleOff, !on);
}

void SettingsPanelController::ChangePreviewStatus() {
    Click();
    const bool on = !SavedPrefs::ShowNextCandy();
    SavedPrefs::SetShowNextCandy(on);
    ShowPreviewSwitch(on);
    // Where no emitter exists, as in a menu, the saved value is all that changes.
    if (EmitterController* emitter = EmitterController::Instance.get()) emitter->SetPreview(on);
    Trace::Emit("setting", {{"key", PrefKey::ShowNextCandy}, {"value", on ? "true" : "false"}});
}

void SettingsPanelController::ChangeLanguage(int) {
    Click();
}

void SettingsPanelController::UpdateLanguage() {
    const LocalizationManager* manager = LocalizationManager::instance.get();
    // Without a manager the name, flag and marks stay as they were.
    if (!manager) return;
    const std::string name = manager->GetCurrentLanguage();
    if (languagesName) {
        // The language's own name, as its button shows it; the saved name when no table
        // has one (a language added without its key).
        const std::string key = LocalizationManager::LanguageNameKey(name);
        languagesName->text =
            manager->HasLocalizedValue(key) ? manager->GetLocalizedValue(key) : name;
    }
    // The smaller size is taken because one index serves both lists: with 5 flags and 4 buttons
    // the count is 4, so the index is 0 to 3 and fits either. If one list is empty, the name above
    // is still updated and the rest is left out.
    const int count = static_cast<int>(std::min(languagesSprite.size(), languagesButtons.size()));
    if (count == 0) return;
    const auto index = static_cast<std::size_t>(SavedPrefs::IndexInTable(
        PrefKey::LanguageIndex, manager->GetCurrentLanguageIndex(), count));
    if (languagesImage) languagesImage->sprite = languagesSprite[index];
    // Goes through all the buttons, not just the first count of them, so the mark and tint of the
    // previous language are cleared wherever they were. With index 2, button 2 gets the mark and
    // the tint; the others lose the mark and turn white.
    for (std::size_t i = 0; i < languagesButtons.size(); ++i) {
        Button* button = languagesButtons[i].get();
        if (!button) continue;
        const bool current = i == index;
        // The mark and the face are separate: a button without a child can still be tinted.
        if (GameObject* mark = button->gameObject()->GetChild(0)) mark->SetActive(current);
        if (Image* face = button->GetComponent<Image>())
            face->color = current ? kCurrentLanguageTint : Color::White();
    }
}
