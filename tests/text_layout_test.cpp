// Text laid out in lines through the real fonts: words of the Thai and Japanese language
// files never cut across two lines at any width, and texts of a megabyte (a language value,
// a saved name, a letter under 100,000 marks) are laid out and drawn whole.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "localization/language_file.h"
#include "platform/base/pref_store.h"
#include "platform/base/text_boundaries.h"
#include "platform/base/utf8.h"
#include "platform/graphics/sprite.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/main_menu_scene.h"

namespace {

std::vector<std::string> Values(const std::string& language) {
    std::ifstream in(std::string(SUGARFALL_RESOURCES_DIR) + "/Localization/" + language,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    LocalizationData data;
    std::string error;
    EXPECT_TRUE(ReadLanguageFile(text.str(), data, error)) << language << ": " << error;
    std::vector<std::string> values;
    // The menu entry's search keywords, joined by semicolons, are a list for the desktop's
    // search and never drawn.
    for (const LocalizationItem& item : data.items)
        if (item.key != "desktop.keywords") values.push_back(item.value);
    return values;
}

class TextLayoutTest : public ::testing::Test {
  protected:
    void TearDown() override { fonts.SetLanguage("English"); }
    FontLibrary& fonts = FontLibrary::Get();
};

// Words as a reader of each language sees them, each in its file.
TEST_F(TextLayoutTest, NoWordOfTheLanguageFilesIsCutAtAnyWidth) {
    const std::map<std::string, std::vector<std::string>> words = {
        {"Thailand", {"ลูกอม", "ฟิสิกส์", "เหมือน", "ปริศนา", "คะแนน", "รางวัล", "สูงสุด", "เวลา", "ด่าน"}},
        {"Japanese",
         {"キャンディー", "合体", "ゲーム", "メインメニュー", "ステージ", "障害物", "報酬", "物理",
          "パズル", "評価", "設定", "かわして"}},
    };
    TextStyle style;
    style.pixelSize = 32;
    style.wrap = true;
    style.richText = true;
    for (const auto& [language, list] : words) {
        SCOPED_TRACE(language);
        fonts.SetLanguage(language);
        const std::vector<std::string> values = Values(language);
        for (const std::string& word : list) {
            bool found = false;
            for (const std::string& v : values) found = found || v.find(word) != std::string::npos;
            EXPECT_TRUE(found) << word << " is not in the file";
        }
        for (int width = 300; width <= 700; width += 25) {
            for (const std::string& value : values) {
                const std::vector<std::string> lines = fonts.Lines(value, style, width);
                // Each cut between two lines, as an offset into the lines joined.
                std::string joined;
                std::vector<std::size_t> cuts;
                for (const std::string& line : lines) {
                    if (!joined.empty()) cuts.push_back(joined.size());
                    joined += line;
                }
                for (const std::string& word : list) {
                    for (std::size_t at = joined.find(word); at != std::string::npos;
                         at = joined.find(word, at + 1)) {
                        for (std::size_t cut : cuts)
                            EXPECT_FALSE(cut > at && cut < at + word.size())
                                << word << " cut at " << width << " px in \"" << value << "\"";
                    }
                }
            }
        }
    }
}

// A value as large as a language file may be, in a wrapping label that shrinks to fit: it
// is laid out and drawn, from the top of its box, as far as the box shows.
TEST_F(TextLayoutTest, AMegabyteTextIsLaidOutAndDrawnWhole) {
    std::string words;
    while (words.size() < (1u << 20)) words += "ลูกอม candy キャンディー ";
    // A letter under as many marks as a language file may hold, read as the game reads it.
    const std::string head = R"({"items":[{"key":"k","value":"a)", tail = R"("}]})";
    std::string file = head;
    while (file.size() + 2 + tail.size() <= kMaxLanguageFileBytes) file += "\u0301";
    file += tail;
    LocalizationData data;
    std::string error;
    ASSERT_TRUE(ReadLanguageFile(file, data, error)) << error;
    ASSERT_EQ(data.items.size(), 1u);
    const std::string marks = data.items[0].value;
    EXPECT_GT(marks.size(), file.size() - head.size() - tail.size());  // joiners went in
    EXPECT_EQ(marks, Utf8::StreamSafe(marks));
    EXPECT_EQ(TextBoundaries::CharacterCount(marks), 1u);

    TextStyle style;
    style.pixelSize = 40;
    style.minPixelSize = 20;
    style.wrap = true;
    for (const std::string* text : {static_cast<const std::string*>(&words), &marks}) {
        bool fits = true;
        EXPECT_EQ(fonts.FittedPixelSize(*text, style, 600, 300, &fits), 20);
        EXPECT_FALSE(fits);
        SDL_Surface* s = fonts.Render(*text, style, 600, 300);
        ASSERT_NE(s, nullptr);
        int ink = 0;
        for (int y = 0; y < s->h; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) ink += (row[x] >> 24) >= 128 ? 1 : 0;
        }
        EXPECT_GT(ink, 50);
        SDL_FreeSurface(s);
    }
    // Measured whole: as many lines as it takes.
    int w = 0, h = 0;
    TextStyle plain = style;
    plain.minPixelSize = 0;
    fonts.Measure(words.substr(0, 20000), plain, 600, &w, &h);
    EXPECT_LE(w, 600);
    EXPECT_GT(h, 40 * 20000 / 1000);
}

// A saved name of a megabyte (a letter and its marks, pasted over and over into a file by
// hand) is shown stream-safe on the menu's first frame.
TEST_F(TextLayoutTest, AMegabyteSavedNameShowsOnTheFirstFrame) {
    std::string name = "Ana";
    while (name.size() < (1u << 20)) name += "e\u0301\u0301\u0301\u0301";
    std::string marks = "a";
    while (marks.size() < (1u << 20)) marks += "\u0301";
    for (const std::string& saved : {name, marks}) {
        RegisterMainMenuScene();
        HeadlessHost host;
        host.prefs().SetString(PrefKey::PlayerName, saved);
        host.LoadScene("MainMenu");
        host.Frame();
        // Cleaned as a typed name is: at most 16 characters, and no run of marks unbounded.
        const std::string shown = SavedPrefs::PlayerName();
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(Utf8::StreamSafe(shown), shown);
        EXPECT_LE(TextBoundaries::CharacterCount(shown), 16u);
        PixelImage px;
        EXPECT_TRUE(RenderScenePixels(270, 480, px));
    }
}

}  // namespace
