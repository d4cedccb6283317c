// Language buttons.
#include "localization/language_button.h"

#include "ads/game_analytics.h"
#include "localization/localization_manager.h"
#include "platform/ui/button.h"
#include "prefs_sound/sfx_controller.h"

void LanguageButton::Start() {
    if (Button* button = GetComponent<Button>()) {
        // The listener holds a Ref and tests it at each press, so a press after this component is
        // gone does nothing.
        Ref<LanguageButton> self(this);
        button->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    }
}

void LanguageButton::OnClick() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
    GameAnalytics::LanguageChosen(language);
    // Name and index travel together because the manager saves them as a pair.
    if (LocalizationManager::instance)
        LocalizationManager::instance->LoadLocalizedText(language, languageIndex);
}
