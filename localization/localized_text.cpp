// Localized labels.
#include "localization/localized_text.h"

#include "localization/localization_manager.h"

void LocalizedText::Start() {
    text = GetComponent<Text>();
    UpdateText();
}

void LocalizedText::OnEnable() {
    // A label first shown mid-frame (a panel opened by a routine) gets its text now, not at
    // its Start in the next frame, so its key never shows for a frame.
    if (!text) text = GetComponent<Text>();
    const LocalizationManager* manager = LocalizationManager::instance.get();
    if (text && manager && manager->IsReady() && manager->tableVersion() != shownVersion_)
        UpdateText();
}

void LocalizedText::UpdateText() {
    const LocalizationManager* manager = LocalizationManager::instance.get();
    if (!manager || !manager->IsReady() || !text) return;
    text->text = manager->GetLocalizedValue(key);
    shownVersion_ = manager->tableVersion();
}

void LocalizedText::SetKey(const std::string& newKey) {
    key = newKey;
    if (!text) text = GetComponent<Text>();
    UpdateText();
}
