// The twenty language files as shipped: the shared format (one item a line, sorted by key,
// so parallel additions merge), English's key set in every file, every key the layouts
// carry, every value drawn by the font chain without a missing glyph and fitting its label
// in every scene, and a saved language shown in every scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// Binary mode keeps the bytes as stored, so a stray carriage return would reach the line checks. A
// file that cannot be opened gives an empty string rather than an error, and the line count check
// of the format test then fails.
std::string FileText(const std::string& language) {
    std::ifstream in(Resources::Root() + "/Localization/" + language, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end of the text adds no empty last line: "a\nb\n" gives two lines. A blank line
// in the middle is kept as an empty string, so callers must not take back() of a line unchecked.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The set folds duplicate keys into one, so comparisons built on it cannot see a key listed twice.
// The strict ordering in the format test covers that.
std::set<std::string> Keys(const LocalizationData& data) {
    std::set<std::string> keys;
    for (const auto& item : data.items) keys.insert(item.key);
    return keys;
}

// The check is an EXPECT because an ASSERT needs a function returning void. After a failed read
// the caller still gets whatever the reader filled in, and its own checks run on that.
LocalizationData Read(const std::string& language) {
    LocalizationData data;
    std::string error;
    EXPECT_TRUE(ReadLanguageFile(FileText(language), data, error)) << language << ": " << error;
    return data;
}

// The game's scenes (other tests register scenes of their own with other keys).
std::vector<std::string> GameScenes() {
    // Registering here lets each test that walks the scenes run alone and in whatever order.
    RegisterAllScenes();
    RegisterGalleryScene();
    std::vector<std::string> scenes;
    // The list is fixed, so a new scene is covered by these tests only once its name is added
    // here.
    for (const char* name : {"Loading", "MainMenu", "FreeMode", "TimeBased", "Levels", "Gallery"})
        if (SceneManager::HasScene(name)) scenes.push_back(name);
    return scenes;
}

// The style sheets' glossaries (resources/Localization/README.md): for each language, rows
// of a term, the words to use and the words to avoid.
struct GlossaryRow {
    // Names the row in failure messages; matching does not use it.
    std::string term;
    // The avoided words are what a value is searched for. The words to use matter only for scripts
    // without word spaces, where they are cut out of the value first.
    std::vector<std::string> use, avoid;
};

// Trims spaces but no other white space, and drops parts with nothing in them: " a b , ,c" gives
// "a b" and "c".
std::vector<std::string> SplitCommas(const std::string& cell) {
    std::vector<std::string> parts;
    std::stringstream in(cell);
    for (std::string part; std::getline(in, part, ',');) {
        const auto first = part.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        // The length runs from the first to the last character that is no space: in " tu " these
        // are 1 and 2, so two characters are taken.
        parts.push_back(part.substr(first, part.find_last_not_of(' ') - first + 1));
    }
    return parts;
}

// One pass over the Markdown text: a level three heading names the language, and the table rows
// below it go to that language until the next such heading. Headings of other levels do not end a
// sheet.
std::map<std::string, std::vector<GlossaryRow>> ReadStyleSheets(const std::string& text) {
    std::map<std::string, std::vector<GlossaryRow>> sheets;
    std::string language;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("### ", 0) == 0) {
            // Takes the heading's first word only, so "### French (notes)" gives "French". Without
            // a second space the find returns npos, the count becomes huge and substr stops at the
            // end of the line.
            language = line.substr(4, line.find(' ', 4) - 4);
            // Creates the entry even if no row follows, so a sheet with a heading and an empty
            // table fails on its row count, not as missing.
            sheets[language];
            continue;
        }
        if (language.empty() || line.rfind("|", 0) != 0) continue;
        std::vector<std::string> cells;
        // The leading bar is cut off because it would give an empty first cell. The closing bar
        // gives none, as getline finds nothing after it: "| a | b | c |" splits into three cells.
        std::stringstream in(line.substr(1));
        for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
        if (cells.size() != 3) continue;
        // Only the first of several terms separated by commas is kept.
        GlossaryRow row{SplitCommas(cells[0]).empty() ? "" : SplitCommas(cells[0])[0],
                        SplitCommas(cells[1]), SplitCommas(cells[2])};
        // Drops the table's header row and the dashed rule under it, which also have three cells.
        if (row.term.empty() || row.term == "term" ||
            row.term.find_first_not_of('-') == std::string::npos)
            continue;
        sheets[language].push_back(row);
    }
    return sheets;
}

// Decodes UTF-8 without validating it, which is enough for text that is only sorted into ranges
// afterwards.
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For E3 82 AD the lead gives 3, the next byte makes it 0xC2 and the last
        // 0x30AD.
        char32_t point = length == 1 ? byte : byte & (0x3F >> (length - 1));
        // The second bound stops at the end of the text if the last sequence is cut short.
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// Thai, kana and CJK, and Hangul run words together (or, for Korean, glue endings to
// them), so an avoided word there is any part of a value.
bool WrittenWithoutWordSpaces(const std::string& word) {
    // One such character decides for the whole word, even if the rest of it is Latin.
    for (char32_t c : CodePoints(word))
        if ((c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x3000 && c <= 0x9FFF) ||
            (c >= 0xAC00 && c <= 0xD7AF))
            return true;
    return false;
}

// Whole words, ASCII folded to lower case: letters, digits and hyphens of any script; the
// punctuation of the twenty languages separates them.
std::vector<std::string> Words(const std::string& text) {
    // These are the separators outside ASCII, each compared as a whole UTF-8 sequence. ASCII needs
    // no table: whatever is neither alphanumeric nor a hyphen separates.
    static const std::string separators[] = {"«", "»", "—", "–", "…", "’",     "‘",
                                             "“", "”", "¡", "¿", "·", "\u00A0"};
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        const std::string piece = text.substr(i, length);
        // A character outside ASCII belongs to a word unless it is in the table, so "défi" stays
        // one word instead of breaking at the accent.
        bool part = byte >= 0x80 ? std::find(std::begin(separators), std::end(separators), piece) ==
                                       std::end(separators)
                                 : (std::isalnum(byte) || byte == '-');
        if (part) {
            // Accented capitals are not folded: "É" and "é" stay different, so a sheet must list
            // an avoided word in each such spelling it means to catch.
            word += byte < 0x80 ? std::string(1, static_cast<char>(std::tolower(byte))) : piece;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
        i += length;
    }
    // A word that runs to the end of the text has no separator after it to push it.
    if (!word.empty()) words.push_back(word);
    return words;
}

// Whether a value uses a word its sheet's row avoids.
bool UsesAvoidedWord(const std::string& value, const GlossaryRow& row, const std::string& avoided) {
    // The avoided word's script, not the value's, picks between a substring search and a search by
    // whole words.
    if (WrittenWithoutWordSpaces(avoided)) {
        std::string rest = value;
        // The preferred word may contain the avoided one, as "キャンディー" contains "キャンディ", so its
        // uses are removed before the search. The words must not be empty, since finding an empty
        // string succeeds forever; SplitCommas drops empty parts.
        for (const std::string& use : row.use)
            for (size_t at; (at = rest.find(use)) != std::string::npos;) rest.erase(at, use.size());
        return rest.find(avoided) != std::string::npos;
    }
    // An avoided phrase has to appear as consecutive words: "pacchetto caramelle" is not found in
    // "pacchetto di caramelle".
    const std::vector<std::string> words = Words(value), run = Words(avoided);
    // An avoided entry made of punctuation alone leaves no words, and std::search would report an
    // empty run as found in every value that has a word.
    return !run.empty() &&
           std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

// Checks the raw lines, since a JSON parser would accept the same items in another layout or
// order.
TEST(LanguageFilesTest, EveryFileIsOneSortedItemALine) {
    for (const LanguageCode& language : LocalizationManager::LanguageCodes) {
        SCOPED_TRACE(language.name);
        const std::vector<std::string> lines = Lines(FileText(language.name));
        // An opening line, at least one item and a closing line. This also keeps front() and
        // back() off an empty list.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), "{\"items\": [");
        EXPECT_EQ(lines.back(), "]}");
        std::string previous;
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            std::string line = lines[i];
            // With five lines the items are 1 to 3, and 3 + 2 == 5 marks the last one, which
            // carries no comma.
            const bool last = i + 2 == lines.size();
            // Stops at a blank line too, before back() is called on it.
            ASSERT_EQ(line.rfind("    {\"key\": \"", 0), 0u) << "line " << i + 1 << ": " << line;
            ASSERT_EQ(line.back(), last ? '}' : ',') << "line " << i + 1;
            // Without its comma the line is a complete JSON object and can be parsed alone.
            if (!last) line.pop_back();
            const nlohmann::json item = nlohmann::json::parse(line);
            ASSERT_EQ(item.size(), 2u) << "line " << i + 1;
            const std::string key = item.at("key");
            // Strictly less, so a repeated key fails as well as a misplaced one. Starting from an
            // empty string, an empty first key fails too.
            EXPECT_LT(previous, key) << "line " << i + 1 << " is out of order";
            previous = key;
        }
    }
}

// Compares in both directions, so a key added to one language alone fails just like one left
// untranslated.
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

// Pins the matcher on made-up rows, so a failure of the glossary test below points at the texts or
// the sheets.
TEST(LanguageFilesTest, TheGlossaryCheckFindsAvoidedWordsOnly) {
    const GlossaryRow french{"address", {"tu"}, {"vous"}};
    const GlossaryRow japanese{"candy", {"キャンディー"}, {"キャンディ"}};
    const GlossaryRow italian{"pack", {"pacchetto"}, {"pacchetto caramelle"}};
    const struct {
        // Refers to one of the rows above, which must outlive the table.
        const GlossaryRow& row;
        std::string value;
        bool avoided;
    } cases[] = {
        {french, "Touchez si vous voulez", true},
        {french, "Vous notez notre jeu ?", true},  // ASCII case folded
        {french, "Tu notes notre jeu ?", false},
        {french, "Nouveau défi", false},  // inside a word is no word
        {japanese, "キャンディをタップ", true},
        {japanese, "キャンディーをタップ", false},
        {italian, "Pacchetto caramelle", true},
        {italian, "Pacchetto di caramelle", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsesAvoidedWord(c.value, c.row, c.row.avoid[0]), c.avoided) << c.value;
}

TEST(LanguageFilesTest, EveryFileFollowsItsStyleSheetsGlossary) {
    std::ifstream in(Resources::Root() + "/Localization/README.md", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto sheets = ReadStyleSheets(text.str());
    for (const LanguageCode& language : LocalizationManager::LanguageCodes) {
        const auto sheet = sheets.find(language.name);
        // Ends the test here, because the lines below read through the iterator.
        ASSERT_NE(sheet, sheets.end()) << language.name << " has no style sheet";
        // Rows that do not split into three cells are skipped while reading, so a badly formed
        // table shows up here as too few rows.
        EXPECT_GE(sheet->second.size(), 6u) << language.name
                                            << ": candy, pack, level, "
                                               "power-up, score and best";
        for (const auto& item : Read(language.name).items) {
            // Only the start of the key counts: these two groups are exempt from the glossary.
            if (item.key.rfind("language.", 0) == 0 || item.key.rfind("gallery.", 0) == 0) continue;
            for (const GlossaryRow& row : sheet->second)
                for (const std::string& avoided : row.avoid)
                    EXPECT_FALSE(UsesAvoidedWord(item.value, row, avoided))
                        << language.name << " " << item.key << " uses \"" << avoided
                        << "\" where its sheet says " << row.term << ": \"" << item.value << "\"";
        }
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
            // The true argument takes in inactive objects, so labels on closed panels are checked
            // too.
            for (LocalizedText* label : root->GetComponentsInChildren<LocalizedText>(true))
                if (!label->key.empty()) keys.push_back(label->key);  // empty: set when shown
        }
        // These keys are held in the controller's lists, not on labels, so the walk above does not
        // find them. Scenes without the controller skip this.
        if (const UIController* ui = FindObjectOfType<UIController>()) {
            keys.insert(keys.end(), ui->powerupNames.begin(), ui->powerupNames.end());
            keys.insert(keys.end(), ui->powerupDetails.begin(), ui->powerupDetails.end());
        }
        // Without this a scene whose labels were not found would pass with nothing checked.
        EXPECT_FALSE(keys.empty());
        for (const std::string& key : keys) EXPECT_TRUE(english.count(key)) << key;
    }
}

TEST(LanguageFilesTest, EveryValueHasAGlyphInTheFontChain) {
    FontLibrary& fonts = FontLibrary::Get();
    for (const LanguageCode& language : LocalizationManager::LanguageCodes) {
        SCOPED_TRACE(language.name);
        // The chain is set for each language before its values are tested, and item by item the
        // missing characters are collected.
        fonts.SetLanguage(LocalizationManager::TextLanguageFor(language.name));
        for (const LocalizationItem& item : Read(language.name).items) {
            const std::u32string missing = fonts.MissingGlyphs(item.value);
            std::string shown;
            for (char32_t c : missing) {
                char buf[16];
                // Pads to four digits, as in U+00EB, and prints longer values in full, as in
                // U+1F36C. The longest result fits the 16 bytes.
                std::snprintf(buf, sizeof buf, "U+%04X ", static_cast<unsigned>(c));
                shown += buf;
            }
            EXPECT_TRUE(missing.empty()) << item.key << ": " << shown;
        }
    }
    // The library outlives this test, so English is put back for those that follow.
    fonts.SetLanguage("English");
}

TEST(LanguageFilesTest, ASavedLanguageShowsInEveryScene) {
    std::map<std::string, std::string> japanese;
    for (const LocalizationItem& item : Read("Japanese").items) japanese[item.key] = item.value;
    for (const std::string& scene : GameScenes()) {
        SCOPED_TRACE(scene);
        HeadlessHost host;
        // Both preferences are stored before the scene loads, as they would be at a launch after
        // the player chose a language.
        host.prefs().SetString("LANGUAGE", "Japanese");
        host.prefs().SetInt("LANGUAGE_Index", 7);
        host.LoadScene(scene);
        host.Frame();
        int shown = 0;
        for (LocalizedText* label : FindObjectsOfType<LocalizedText>()) {
            if (label->key.empty()) continue;
            // An unknown key makes the map return an empty string, so it fails here unless the
            // label is empty as well.
            EXPECT_EQ(label->GetComponent<Text>()->text, japanese[label->key]) << label->key;
            ++shown;
        }
        // Guards against a scene passing because no label with a key was found.
        EXPECT_GT(shown, 0);
    }
    Text::SetLanguage("English");
}

// What a label of the layout must hold: its box in pixels at 1080 × 1920 and its style.
struct Slot {
    std::string key;
    // Owned by the loaded scene, so slots must not be used after their host is gone.
    Text* label;
};

TextStyle StyleOf(const Text& t) {
    TextStyle style;
    style.pixelSize = static_cast<int>(t.fontSize);
    // A label set at 40 with a scale of 0.5 may shrink to 20; one that does not shrink gets 0.
    style.minPixelSize = t.shrinkToFit ? static_cast<int>(t.fontSize * t.minFontScale) : 0;
    style.wrap = t.wrap;
    style.richText = t.richText;
    style.lineSpacing = t.lineSpacing;
    style.outlinePixels = static_cast<int>(t.outlineWidth);
    return style;
}

// Collects each scene's slots once, then measures every language's values against them without
// loading the scene again or changing the labels' text.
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
            // Each name is paired with the one label that shows it, so the longest has to fit as
            // well.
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
                // Only the fits flag is used, not the returned size. The casts cut fractions off
                // the box, so 299.6 pixels count as 299 and the check errs on the strict side.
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
