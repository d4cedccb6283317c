// The twenty language files as shipped: the shared format (one item a line, sorted by key,
// so parallel additions merge), English's key set in every file, every key the layouts
// carry, every value drawn by the font chain without a missing glyph and fitting its label
// in every scene, and a saved language shown in every scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/ui_controller.h"
#include "localization/language_file.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "platform/base/resources.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/font_library.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/all_scenes.h"
#include "scenes/gallery_scene.h"

namespace {

std::string FileText(const std::string& language) {
    std::ifstream in(Resources::Root() + "/Localization/" + language, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::set<std::string> Keys(const LocalizationData& data) {
    std::set<std::string> keys;
    for (const auto& item : data.items) keys.insert(item.key);
    return keys;
}

LocalizationData Read(const std::string& language) {
    LocalizationData data;
    std::string error;
    EXPECT_TRUE(ReadLanguageFile(FileText(language), data, error)) << language << ": " << error;
    return data;
}

// The game's scenes (other tests register scenes of their own with other keys).
std::vector<std::string> GameScenes() {
    RegisterAllScenes();
    RegisterGalleryScene();
    std::vector<std::string> scenes;
    for (const char* name : {"Loading", "MainMenu", "FreeMode", "TimeBased", "Levels", "Gallery"})
        if (SceneManager::HasScene(name)) scenes.push_back(name);
    return scenes;
}

TEST(LanguageFilesTest, EveryFileIsOneSortedItemALine) {
    for (const LanguageCode& language : LocalizationManager::LanguageCodes) {
        SCOPED_TRACE(language.name);
        const std::vector<std::string> lines = Lines(FileText(language.name));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), "{\"items\": [");
        EXPECT_EQ(lines.back(), "]}");
        std::string previous;
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            std::string line = lines[i];
            const bool last = i + 2 == lines.size();
            ASSERT_EQ(line.rfind("    {\"key\": \"", 0), 0u) << "line " << i + 1 << ": " << line;
            ASSERT_EQ(line.back(), last ? '}' : ',') << "line " << i + 1;
            if (!last) line.pop_back();
            const nlohmann::json item = nlohmann::json::parse(line);
            ASSERT_EQ(item.size(), 2u) << "line " << i + 1;
            const std::string key = item.at("key");
            EXPECT_LT(previous, key) << "line " << i + 1 << " is out of order";
            previous = key;
        }
    }
}

TEST(LanguageFilesTest, EveryFileHasEnglishsKeys) {
    const std::set<std::string> english = Keys(Read("English"));
    ASSERT_FALSE(english.empty());
    for (const LanguageCode& language : LocalizationManager::LanguageCodes) {
        SCOPED_TRACE(language.name);
        const std::set<std::string> keys = Keys(Read(language.name));
        for (const std::string& key : english) EXPECT_TRUE(keys.count(key)) << "missing " << key;
        for (const std::string& key : keys)
            EXPECT_TRUE(english.count(key)) << "not in English: " << key;
    }
}

TEST(LanguageFilesTest, EveryKeyTheLayoutsCarryIsInTheFiles) {
    const std::set<std::string> english = Keys(Read("English"));
    for (const std::string& scene : GameScenes()) {
        SCOPED_TRACE(scene);
        HeadlessHost host;
        host.LoadScene(scene);
        std::vector<std::string> keys;
        for (const auto& root : Engine::Get().ActiveScene().roots()) {
            for (LocalizedText* label : root->GetComponentsInChildren<LocalizedText>(true))
                if (!label->key.empty()) keys.push_back(label->key);  // empty: set when shown
        }
        if (const UIController* ui = FindObjectOfType<UIController>()) {
            keys.insert(keys.end(), ui->powerupNames.begin(), ui->powerupNames.end());
            keys.insert(keys.end(), ui->powerupDetails.begin(), ui->powerupDetails.end());
        }
        EXPECT_FALSE(keys.empty());
        for (const std::string& key : keys) EXPECT_TRUE(english.count(key)) << key;
    }
}

TEST(LanguageFilesTest, EveryValueHasAGlyphInTheFontChain) {
    FontLibrary& fonts = FontLibrary::Get();
    for (const LanguageCode& language : LocalizationManager::LanguageCodes) {
        SCOPED_TRACE(language.name);
        fonts.SetLanguage(LocalizationManager::TextLanguageFor(language.name));
        for (const LocalizationItem& item : Read(language.name).items) {
            const std::u32string missing = fonts.MissingGlyphs(item.value);
            std::string shown;
            for (char32_t c : missing) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "U+%04X ", static_cast<unsigned>(c));
                shown += buf;
            }
            EXPECT_TRUE(missing.empty()) << item.key << ": " << shown;
        }
    }
    fonts.SetLanguage("English");
}

TEST(LanguageFilesTest, ASavedLanguageShowsInEveryScene) {
    std::map<std::string, std::string> japanese;
    for (const LocalizationItem& item : Read("Japanese").items) japanese[item.key] = item.value;
    for (const std::string& scene : GameScenes()) {
        SCOPED_TRACE(scene);
        HeadlessHost host;
        host.prefs().SetString("LANGUAGE", "Japanese");
        host.prefs().SetInt("LANGUAGE_Index", 7);
        host.LoadScene(scene);
        host.Frame();
        int shown = 0;
        for (LocalizedText* label : FindObjectsOfType<LocalizedText>()) {
            if (label->key.empty()) continue;
            EXPECT_EQ(label->GetComponent<Text>()->text, japanese[label->key]) << label->key;
            ++shown;
        }
        EXPECT_GT(shown, 0);
    }
    Text::SetLanguage("English");
}

// What a label of the layout must hold: its box in pixels at 1080 × 1920 and its style.
struct Slot {
    std::string key;
    Text* label;
};

TextStyle StyleOf(const Text& t) {
    TextStyle style;
    style.pixelSize = static_cast<int>(t.fontSize);
    style.minPixelSize = t.shrinkToFit ? static_cast<int>(t.fontSize * t.minFontScale) : 0;
    style.wrap = t.wrap;
    style.richText = t.richText;
    style.lineSpacing = t.lineSpacing;
    style.outlinePixels = static_cast<int>(t.outlineWidth);
    return style;
}

TEST(LanguageFilesTest, EveryValueFitsItsLabelInEveryLanguage) {
    FontLibrary& fonts = FontLibrary::Get();
    for (const std::string& scene : GameScenes()) {
        SCOPED_TRACE(scene);
        HeadlessHost host;
        host.LoadScene(scene);
        host.Frame();
        std::vector<Slot> slots;
        for (const auto& root : Engine::Get().ActiveScene().roots()) {
            for (LocalizedText* label : root->GetComponentsInChildren<LocalizedText>(true))
                if (!label->key.empty()) slots.push_back({label->key, label->GetComponent<Text>()});
        }
        // The power-up panel's two labels show one of three texts each.
        if (const UIController* ui = FindObjectOfType<UIController>()) {
            for (const std::string& key : ui->powerupNames)
                slots.push_back({key, ui->powerupName.get()});
            for (const std::string& key : ui->powerupDetails)
                slots.push_back({key, ui->powerupDetail.get()});
        }
        for (const LanguageCode& language : LocalizationManager::LanguageCodes) {
            fonts.SetLanguage(LocalizationManager::TextLanguageFor(language.name));
            std::map<std::string, std::string> table;
            for (const LocalizationItem& item : Read(language.name).items)
                table[item.key] = item.value;
            for (const Slot& slot : slots) {
                const Rect box = RectOf(slot.label->gameObject())->ScreenRect();
                bool fits = false;
                fonts.FittedPixelSize(table[slot.key], StyleOf(*slot.label),
                                      static_cast<int>(box.width), static_cast<int>(box.height),
                                      &fits);
                EXPECT_TRUE(fits) << language.name << " " << slot.key << " \"" << table[slot.key]
                                  << "\" in " << box.width << " x " << box.height;
            }
        }
    }
    fonts.SetLanguage("English");
}

}  // namespace
