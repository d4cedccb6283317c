// Language choice, table loading and the refresh that follows a load.
#include "localization/localization_manager.h"

#include <optional>
#include <string>
#include <vector>

#include "frontend/ui_controller.h"
#include "localization/language_file.h"
#include "localization/localized_text.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/resources.h"
#include "platform/base/target.h"
#include "platform/base/trace.h"
#include "platform/scene/application.h"
#include "platform/scene/scene.h"
#include "platform/ui/accessible_mirror.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"

namespace {
// A name that can only mean a file in the Localization folder: it becomes part of a path
// and may come from a hand-edited saved file.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Control characters shown as escapes, so a hostile name cannot forge log lines.
std::string Printable(const std::string& s) {
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            out += u == 0 ? std::string("\\0") : std::string("\\x") + hex[u >> 4] + hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

std::string LocalizationManager::TextLanguageFor(const std::string& language) {
    if (language == "Chinese") return "ChineseSimplified";
    if (language == "Taiwan") return "ChineseTraditional";
    return language;
}

std::string LocalizationManager::LanguageNameKey(const std::string& language) {
    std::string key = "language.";
    for (char c : language) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return key;
}

void LocalizationManager::Awake() {
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    instance = this;
    // Icon buttons are named in the current language for assistive technology.
    AccessibleMirror::nameOfKey = [](const std::string& key) {
        return instance && instance->HasLocalizedValue(key) ? instance->GetLocalizedValue(key)
                                                            : std::string();
    };
    DontDestroyOnLoad(gameObject());
    // The table is in before the scene's labels are made, so they start with their texts
    // and the first frame's texts are prepared in the player's language, not as keys.
    if (!PlayerPrefs::HasKey(PrefKey::Language)) {
        const std::vector<std::string> tags = Application::PreferredLanguages();
        const int index = LanguageForTags(tags);
        std::string asked;
        for (const std::string& tag : tags) asked += (asked.empty() ? "" : ",") + tag;
        if (index >= 0) {
            const std::string& name = LanguageCodes[static_cast<size_t>(index)].name;
            Trace::Emit("firstLanguage", {{"asked", asked}, {"language", name}});
            LoadLocalizedText(name, index);
            return;
        }
        Trace::Emit("firstLanguage", {{"asked", asked}, {"language", currentLanguage()}});
    }
    LoadLocalizedText(currentLanguage(), currentLanguageIndex());
}

namespace {
// A tag's parts in lower case, split at '-' or '_' ("pt_BR.UTF-8" gives "pt", "br"); an
// encoding or modifier after '.' or '@' is dropped.
std::vector<std::string> TagParts(const std::string& tag) {
    std::vector<std::string> parts(1);
    for (char c : tag) {
        if (c == '.' || c == '@') break;
        if (c == '-' || c == '_') {
            parts.emplace_back();
            continue;
        }
        parts.back() += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return parts;
}
}  // namespace

int LocalizationManager::LanguageForTags(const std::vector<std::string>& tags) {
    const int count = static_cast<int>(LanguageCodes.size());
    auto find = [&](const std::string& code) {
        for (int i = 0; i < count; ++i)
            if (TagParts(LanguageCodes[static_cast<size_t>(i)].code) == TagParts(code)) return i;
        return -1;
    };
    for (const std::string& tag : tags) {
        const std::vector<std::string> parts = TagParts(tag);
        if (parts[0].empty()) continue;
        if (parts.size() >= 2) {
            if (const int whole = find(parts[0] + "-" + parts[1]); whole >= 0) return whole;
        }
        if (parts[0] == "zh") {
            for (size_t k = 1; k < parts.size(); ++k) {
                const std::string& p = parts[k];
                if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return find("zh-TW");
            }
        }
        if (const int language = find(parts[0]); language >= 0) return language;
    }
    return -1;
}

std::string LocalizationManager::currentLanguage() const {
    return SavedPrefs::Language();
}
int LocalizationManager::currentLanguageIndex() const {
    return SavedPrefs::LanguageIndex();
}

void LocalizationManager::LoadLocalizedText(const std::string& language, int index) {
    SavedPrefs::SetLanguage(language);
    SavedPrefs::SetLanguageIndex(index);

    const std::string path = "Localization/" + language;
    FileRead file;
    if (IsPlainFileName(language)) file = Resources::ReadText(path, kMaxLanguageFileBytes);
    bool loaded = false;
    // A name that is there but cannot be read (a folder, a FIFO, a loop of links, no
    // permission) is as good as missing; the line says why after the usual words.
    const bool unreadable = file.status == FileRead::Status::NotRegular ||
                            file.status == FileRead::Status::Denied ||
                            file.status == FileRead::Status::Failed;
    if (file.status != FileRead::Status::Missing && !unreadable) {
        // Built aside and swapped in whole, so a broken file leaves the table in use intact.
        LocalizationData data;
        std::string error = file.error;
        if (file.status != FileRead::Status::Ok || !ReadLanguageFile(file.text, data, error)) {
            Log::Error("Broken language file " + Printable(path) + ": " + Printable(error));
            Trace::Emit("language", {{"name", language}, {"index", index}, {"loaded", false}});
            return;
        }
        std::unordered_map<std::string, std::string> table;
        table.reserve(data.items.size());
        for (LocalizationItem& item : data.items)
            table.emplace(std::move(item.key), std::move(item.value));
        localizedText.swap(table);
        isReady = true;
        ++tableVersion_;
        loaded = true;
        const std::string face = TextLanguageFor(language);
        if (Text::language() != face) Text::SetLanguage(face);
        // The page's lang follows, so a screen reader reads the game's texts in it.
        for (const LanguageCode& entry : LanguageCodes)
            if (entry.name == language) SetPageLanguage(entry.code);
    } else {
        std::string line = "Cannot find file: " + Printable(path);
        if (unreadable) line += " (" + Printable(file.error) + ")";
        Log::Error(line);
    }
    Trace::Emit("language", {{"name", language}, {"index", index}, {"loaded", loaded}});
    RefreshPlayScenePanel();
    UpdateAllLocalizedText();
    languageChanged.Raise();
}

void LocalizationManager::RefreshPlayScenePanel() {
    // The play scene's panel through its game controller; other panels listen to
    // languageChanged.
    if (GameController::Instance && GameController::Instance->uiController)
        GameController::Instance->uiController->UpdateLanguage();
}

std::string LocalizationManager::GetLocalizedValue(const std::string& key) const {
    const auto it = localizedText.find(key);
    return it != localizedText.end() ? it->second : missingTextString;
}

bool LocalizationManager::HasLocalizedValue(const std::string& key) const {
    return localizedText.count(key) > 0;
}

void LocalizationManager::UpdateAllLocalizedText() {
    for (LocalizedText* label : FindObjectsOfType<LocalizedText>()) label->UpdateText();
}
