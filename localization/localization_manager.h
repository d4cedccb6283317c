// The language manager: one for the whole run. It remembers the player's language (the saved
// "LANGUAGE"/"LANGUAGE_Index" pair), loads that language's table from
// resources/Localization/<name>, answers the labels' key look-ups and, after every load,
// refreshes the play scene's UI controller and every active localized label and raises
// `languageChanged` for whatever else shows the language (the menu's settings panel).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/signal.h"
#include "platform/scene/component.h"

struct LanguageCode {
    std::string name;  // the name that selects the file, as the language buttons carry it
    std::string code;
};

class LocalizationManager : public Component {
  public:
    // The live manager; null until the first one wakes. A later copy destroys its own object.
    static inline Ref<LocalizationManager> instance;

    // The supported languages in the order of the settings panel's flags and buttons.
    // Published for other code; loading goes by the name a button carries, not by this table.
    static inline const std::vector<LanguageCode> LanguageCodes = {
        {"English", "en"},        {"Korean", "ko"},    {"Chinese", "zh"}, {"Russian", "ru"},
        {"Dutch", "nl"},          {"Taiwan", "zh-TW"}, {"Spanish", "es"}, {"Japanese", "ja"},
        {"Portuguese", "pt"},     {"Greece", "el"},    {"Swedish", "sv"}, {"Ukrainian", "uk"},
        {"Netherlands", "nl-NL"}, {"Italian", "it"},   {"Turkish", "tr"}, {"Poland", "pl"},
        {"French", "fr"},         {"Thailand", "th"},  {"Romania", "ro"}, {"Indonesian", "id"},
    };

    // Saves the choice first (a name without a file is saved too), then reads
    // "Localization/" + language into a new table. A missing file logs "Cannot find file: "
    // with the path (and, for a name that is there but cannot be read, the reason in
    // brackets on the same line) and keeps the previous table; either way the language sections and
    // the active labels are refreshed. A broken file logs what is wrong and changes nothing else:
    // the previous table stays whole and no refresh follows. A name that is not a plain file name
    // (empty, ".", "..", a separator, a NUL) counts as a missing file and is never looked up.
    void LoadLocalizedText(const std::string& language, int index);
    // The loaded text of key (exact, case-sensitive), else "Text not found".
    std::string GetLocalizedValue(const std::string& key) const;
    bool HasLocalizedValue(const std::string& key) const;
    // UpdateText() of every localized label on an active object.
    void UpdateAllLocalizedText();
    bool IsReady() const { return isReady; }
    std::string GetCurrentLanguage() const { return currentLanguage(); }
    int GetCurrentLanguageIndex() const { return currentLanguageIndex(); }
    // Raised after every load that refreshes (a missing file too, not a broken one), once
    // the play scene's UI controller and the labels show the new language. Subscribers
    // unsubscribe before they go.
    Signal<> languageChanged;
    // Grows with every table that is swapped in, so a label can tell that it shows an old one.
    int tableVersion() const { return tableVersion_; }

    // The CJK face the renderer should use for a language name: Korean, Japanese, simplified
    // Chinese for "Chinese", traditional for "Taiwan"; other names keep their own name.
    static std::string TextLanguageFor(const std::string& language);
    // The key of a language's own name, shown on its button: "language." + the name in
    // lower case ("language.greece").
    static std::string LanguageNameKey(const std::string& language);

    // The language of the table a system's language tags ask for, the most wanted first
    // ("sv-SE", "pt_BR", "zh-Hant-TW"): a tag that names a table's code whole wins, then
    // the script or region of Chinese (Hant, TW, HK, MO: "Taiwan"), then the first table
    // that speaks the tag's language. The index into LanguageCodes, or -1 when none fits.
    static int LanguageForTags(const std::vector<std::string>& tags);

    // The first manager loads the saved language's table at once; at a first start, with
    // no language saved, the system's language when the game has it (else English). A
    // copy removes itself.
    void Awake() override;

  private:
    std::string currentLanguage() const;
    int currentLanguageIndex() const;
    void RefreshPlayScenePanel();

    std::unordered_map<std::string, std::string> localizedText;
    bool isReady = false;
    const std::string missingTextString = "Text not found";
    int tableVersion_ = 0;
};
