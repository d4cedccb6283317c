// Keys and plain texts on the ad service's labels.
#include "ads/label_text.h"

#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"

void ShowKey(GameObject* label, const std::string& key) {
    if (!label) return;
    auto* localized = label->GetComponent<LocalizedText>();
    if (!localized) localized = label->AddComponent<LocalizedText>();
    if (Text* t = label->GetComponent<Text>(); t && t->text.empty()) t->text = key;
    localized->SetKey(key);
}

void ShowTextOrKey(Text* label, const std::string& textOrKey) {
    if (!label) return;
    const LocalizationManager* manager = LocalizationManager::instance.get();
    if (manager && manager->IsReady() && manager->HasLocalizedValue(textOrKey)) {
        ShowKey(label->gameObject(), textOrKey);
        return;
    }
    // A plain text: a key shown before must not come back on the next language change.
    if (auto* localized = label->GetComponent<LocalizedText>()) Destroy(localized);
    label->text = textOrKey;
}
