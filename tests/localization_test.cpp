// The language manager, localized labels and language buttons on a small scene of their
// own with language files of the test's own: the saved choice, the first start's language
// from the system's, loads that switch every label at once, missing and hostile names,
// broken files that leave the table in use, and the single manager that survives scene
// changes.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "localization/language_button.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/resources.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/application.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, because an ofstream does not make them. The stream is a
// temporary that closes at the end of its statement, so the bytes are in the file before a load on
// the next line reads it. An existing file is truncated, which lets a test replace a table between
// two loads.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Pastes both texts into the JSON without escaping, so neither may hold a quote, a backslash or a
// line break. Table("Hello", "Panel") gives two items, t.title with "Hello" and t.panel with
// "Panel"; t.absent is left out, and the Absent label relies on that.
std::string Table(const std::string& title, const std::string& panel) {
    return R"({"items": [{"key": "t.title", "value": ")" + title +
           R"("}, {"key": "t.panel", "value": ")" + panel + R"("}]})";
}

// A canvas with a label on show, a label on a hidden panel and a label whose key no file has.
void BuildLabels(Scene&) {
    // Goes before the labels: a test below expects them to hold translated text as soon as
    // LoadScene returns, before any frame.
    BuildRunServices();
    GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
    Kit::MakeKeyLabel("Title", canvas, {0.5f, 0.5f}, {0, 200}, {600, 100}, "t.title", 40);
    GameObject* panel = Kit::MakeRect("Panel", canvas, {0.5f, 0.5f}, {0, 0}, {600, 300});
    Kit::MakeKeyLabel("Label", panel, {0.5f, 0.5f}, {0, 0}, {600, 100}, "t.panel", 40);
    // Hidden after its label is made, so the label starts under an active parent and is then out
    // of sight when the language changes.
    panel->SetActive(false);
    Kit::MakeKeyLabel("Absent", canvas, {0.5f, 0.5f}, {0, -200}, {600, 100}, "t.absent", 40);
    GameObject* korean = Kit::MakeRect("KoreanButton", canvas, {0.5f, 0.5f}, {0, -400}, {300, 120});
    Kit::AddImage(korean, nullptr);
    korean->AddComponent<Button>();
    auto* language = korean->AddComponent<LanguageButton>();
    // Name and index are stored separately and both end up in the prefs, so they have to describe
    // the same language: Korean is 1 in these tests.
    language->language = "Korean";
    language->languageIndex = 1;
}

// Gives each test its own temporary folder as the resource root. The root, the text language and
// the registered scenes are process-wide, so TearDown puts the first two back. Tests make their
// hosts as locals, which are gone before TearDown deletes the files under them.
class LocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneManager::RegisterScene("LabelsA", BuildLabels);
        // The same builder under a second name, so that a test can change scenes and still find
        // the same label paths.
        SceneManager::RegisterScene("LabelsB", BuildLabels);
        // Read before the assertion below, because gtest runs TearDown even when SetUp fails, and
        // TearDown hands this value back.
        oldRoot = Resources::Root();
        const fs::path pattern = FreshTempFolder("localization_test");
        ASSERT_FALSE(pattern.empty());
        // Resolves any links in the temporary path. It throws for a path that does not exist,
        // hence the check before it.
        base = fs::canonical(pattern);
        // Kept one level below base so that a test can put a file outside the resource root and
        // still have it deleted with the folder.
        root = base / "res";
        WriteText(root / "Localization/English", Table("Hello", "Panel"));
        WriteText(root / "Localization/Korean", Table("안녕하세요", "패널"));
        Resources::SetRoot(root.string());
    }
    void TearDown() override {
        Resources::SetRoot(oldRoot);
        // Loading a table also changes this static language, as the Korean tests show, so it would
        // otherwise carry over into the next test.
        Text::SetLanguage("English");
        fs::remove_all(base);
    }

    // Builds the labels scene and runs its first frame.
    void Open(HeadlessHost& host, const char* scene = "LabelsA") {
        host.LoadScene(scene);
        host.Frame();
        ASSERT_TRUE(LocalizationManager::instance);
    }
    // Looks the label up afresh on each call, so after a scene change it finds the new scene's
    // label. Hidden objects are found too, as with "Panel/Label". The result is null when the path
    // or its Text is missing.
    static Text* Label(const std::string& path) {
        GameObject* o = Engine::Get().ActiveScene().FindRoot("Canvas")->FindPath(path);
        return o ? o->GetComponent<Text>() : nullptr;
    }
    // Valid only once a scene with a manager has been built; Open checks for that.
    static LocalizationManager& Manager() { return *LocalizationManager::instance; }

    std::string oldRoot;
    fs::path base, root;
};

TEST_F(LocalizationTest, AFreshInstallLoadsEnglishAndSavesIt) {
    HeadlessHost host;
    Open(host);
    EXPECT_EQ(host.prefs().GetString("LANGUAGE"), "English");
    EXPECT_TRUE(host.prefs().HasKey("LANGUAGE_Index"));
    // The default of -1 keeps a missing index apart from a stored 0, which is English's own index.
    EXPECT_EQ(host.prefs().GetInt("LANGUAGE_Index", -1), 0);
    EXPECT_TRUE(Manager().IsReady());
    EXPECT_EQ(Label("Title")->text, "Hello");
    EXPECT_EQ(Log::Count(LogLevel::Error, "Cannot find file: Localization/English"), 0);
}

TEST_F(LocalizationTest, ASavedLanguageStartsTheGameInIt) {
    HeadlessHost host;
    // Written before the scene loads, because the manager takes the saved choice while the scene
    // is being built.
    host.prefs().SetString("LANGUAGE", "Korean");
    host.prefs().SetInt("LANGUAGE_Index", 1);
    // The labels have their texts as the scene is built, before its first frame: what is
    // made ahead of that frame is already in the player's language.
    host.LoadScene("LabelsA");
    EXPECT_EQ(Label("Title")->text, "안녕하세요");
    host.Frame();
    EXPECT_EQ(Label("Title")->text, "안녕하세요");
    EXPECT_EQ(Text::language(), "Korean");  // the CJK face of the region
    EXPECT_EQ(Manager().GetCurrentLanguage(), "Korean");
    EXPECT_EQ(Manager().GetCurrentLanguageIndex(), 1);
}

// What the system asks for picks the first start's language; a saved choice, even English,
// always wins over it, and a system the game cannot speak to starts in English.
TEST_F(LocalizationTest, AFirstStartSpeaksTheSystemsLanguageWhenTheGameHasIt) {
    const struct {
        std::vector<std::string> asked;
        const char* saved;  // nullptr: a first start
        const char* language;
        int index;
    } cases[] = {
        {{"ko-KR", "en-US"}, nullptr, "Korean", 1},
        {{"xx-YY", "ko"}, nullptr, "Korean", 1},  // the first the game has
        {{"C"}, nullptr, "English", 0},
        {{}, nullptr, "English", 0},
        {{"ko-KR"}, "English", "English", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.empty() ? std::string("nothing") : c.asked[0]);
        // A new host per case starts with empty prefs. Without that, the "C" case would find the
        // Korean saved by the case before it and not start in English.
        HeadlessHost host;
        // Set before Open, since the first start asks for the system's languages while the scene
        // is built.
        Application::languageSource = [&c] { return c.asked; };
        if (c.saved) {
            host.prefs().SetString("LANGUAGE", c.saved);
            host.prefs().SetInt("LANGUAGE_Index", 0);
        }
        Open(host);
        EXPECT_EQ(Manager().GetCurrentLanguage(), c.language);
        EXPECT_EQ(host.prefs().GetString("LANGUAGE"), c.language);  // saved from then on
        EXPECT_EQ(host.prefs().GetInt("LANGUAGE_Index", -1), c.index);
        // The source is static and its lambda refers to c, so it must be cleared before c goes out
        // of scope.
        Application::languageSource = nullptr;
    }
}

TEST(LanguageForTagsTest, TagsFindTheirTables) {
    // Tags are tried in order: {"de-DE", "fr-CH"} passes over German, which has no table, and
    // gives French. Case, an underscore, an encoding such as ".UTF-8" and a modifier such as
    // "@euro" make no difference. A region matters where two tables share a language: "nl-NL"
    // gives Netherlands, but "nl-BE" and plain "nl" give Dutch. For Chinese, the script or the
    // region decides between Chinese and Taiwan.
    const struct {
        std::vector<std::string> tags;
        const char* language;  // nullptr: none
    } cases[] = {
        {{"sv-SE"}, "Swedish"},         {{"pt_BR.UTF-8"}, "Portuguese"},
        {{"pt-PT"}, "Portuguese"},      {{"nl-NL"}, "Netherlands"},
        {{"nl-BE"}, "Dutch"},           {{"nl"}, "Dutch"},
        {{"zh-CN"}, "Chinese"},         {{"zh-Hans"}, "Chinese"},
        {{"zh-TW"}, "Taiwan"},          {{"zh-Hant-HK"}, "Taiwan"},
        {{"zh_HK"}, "Taiwan"},          {{"EL"}, "Greece"},
        {{"de-DE", "fr-CH"}, "French"}, {{"en@euro"}, "English"},
        {{"de", "", "-"}, nullptr},     {{}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags.empty() ? std::string("nothing") : c.tags[0]);
        const int index = LocalizationManager::LanguageForTags(c.tags);
        if (!c.language) {
            EXPECT_EQ(index, -1);
            continue;
        }
        // Has to be fatal: -1 cast to size_t would become a huge index into LanguageCodes.
        ASSERT_GE(index, 0);
        EXPECT_EQ(LocalizationManager::LanguageCodes[static_cast<size_t>(index)].name, c.language);
    }
}

TEST_F(LocalizationTest, OneManagerSurvivesSceneChangesWithItsTable) {
    HeadlessHost host;
    Open(host);
    LocalizationManager* first = LocalizationManager::instance.get();
    first->LoadLocalizedText("Korean", 1);
    // The next scene's copy removes itself; its labels start with the table in use.
    WriteText(root / "Localization/Korean", Table("바뀜", "바뀜"));
    SceneManager::LoadScene("LabelsB");
    host.Frames(2);
    // The same pointer shows that the first manager was kept, and the count of one below shows
    // that the second scene's copy is gone.
    EXPECT_EQ(LocalizationManager::instance.get(), first);
    EXPECT_EQ(FindObjectsOfType<LocalizationManager>().size(), 1u);
    EXPECT_EQ(Label("Title")->text, "안녕하세요");
}

TEST_F(LocalizationTest, ALoadSwitchesEveryVisibleLabelAtOnceAndLastsARestart) {
    const fs::path data = base / "data";
    {
        HeadlessHost::Options options;
        // Both hosts share this data folder, and the first is destroyed at the end of the block
        // before the second opens, as in a quit and a restart.
        options.dataDir = data.string();
        HeadlessHost host(options);
        Open(host);
        // Planted by hand so that the load must really rewrite the label for the next check to
        // pass.
        Label("Title")->text = "stale";
        Manager().LoadLocalizedText("Korean", 1);
        EXPECT_EQ(Label("Title")->text, "안녕하세요");  // no frame needed
        EXPECT_EQ(Label("Absent")->text, "Text not found");
        // A label hidden during the change shows the new language when it shows again.
        GameObject* panel = Engine::Get().ActiveScene().FindRoot("Canvas")->FindPath("Panel");
        panel->SetActive(true);
        host.Frame();
        EXPECT_EQ(Label("Panel/Label")->text, "패널");
        panel->SetActive(false);
        Manager().LoadLocalizedText("English", 0);
        panel->SetActive(true);
        EXPECT_EQ(Label("Panel/Label")->text, "Panel");
        // Ends on Korean after a switch to English, so the restart can show Korean only if the
        // last choice was the one saved.
        Manager().LoadLocalizedText("Korean", 1);
        host.Frame();
    }
    HeadlessHost::Options options;
    options.dataDir = data.string();
    HeadlessHost host(options);
    Open(host);
    EXPECT_EQ(Label("Title")->text, "안녕하세요");
}

TEST_F(LocalizationTest, ALanguageButtonLoadsItsLanguage) {
    HeadlessHost host;
    Open(host);
    GameObject* button = Engine::Get().ActiveScene().FindRoot("Canvas")->FindPath("KoreanButton");
    // Press and release each get a frame of their own, so the button sees the pointer go down and
    // then up as two separate steps of one click.
    host.Press(RectOf(button)->ScreenCenter());
    host.Frame();
    host.Release();
    host.Frame();
    EXPECT_EQ(Label("Title")->text, "안녕하세요");
    EXPECT_EQ(host.prefs().GetString("LANGUAGE"), "Korean");
    EXPECT_EQ(host.prefs().GetInt("LANGUAGE_Index"), 1);
}

TEST_F(LocalizationTest, KeysMatchExactly) {
    HeadlessHost host;
    Open(host);
    EXPECT_EQ(Manager().GetLocalizedValue("t.title"), "Hello");
    EXPECT_EQ(Manager().GetLocalizedValue("T.Title"), "Text not found");
    EXPECT_EQ(Manager().GetLocalizedValue("t.title "), "Text not found");
    EXPECT_EQ(Manager().GetLocalizedValue(""), "Text not found");
    EXPECT_EQ(Label("Absent")->text, "Text not found");
}

TEST_F(LocalizationTest, ANameWithoutAFileIsSavedAndKeepsTheLabels) {
    // Two decoys. Seen from Localization, "../../Evil" leads to this file in base, outside the
    // resource root, and "sub/English" leads to the one below. If either were read, the title
    // would show its text and not "Hello".
    WriteText(base / "Evil", Table("outside", "outside"));
    WriteText(root / "Localization/sub/English", Table("inside a folder", "x"));
    HeadlessHost host;
    Open(host);
    struct Case {
        std::string name;
        std::string shown;  // in the error line
    };
    // The name with a NUL is built with its length, 7 + 1 + 4 = 12; without it the string would
    // stop at "English", which does have a file. The error line shows control characters escaped,
    // NUL as \0 and a newline as \x0A, so a name cannot break the line in two. A plain backslash
    // is shown as it is.
    const Case cases[] = {
        {"Martian", "Martian"},
        {"", ""},
        {".", "."},
        {"..", ".."},
        {"../Evil", "../Evil"},
        {"../../Evil", "../../Evil"},
        {"sub/English", "sub/English"},
        {"sub\\English", "sub\\English"},
        {std::string("English\0.txt", 12), "English\\0.txt"},
        {"/etc/passwd", "/etc/passwd"},
        {"Eng\nlish", "Eng\\x0Alish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Log::ClearCapture();
        Label("Title")->text = "stale";
        Manager().LoadLocalizedText(c.name, 4);
        EXPECT_EQ(Log::Count(LogLevel::Error, "Cannot find file: Localization/" + c.shown), 1);
        // The raw name is saved, not its escaped form, and it is saved even though no table was
        // found.
        EXPECT_EQ(host.prefs().GetString("LANGUAGE"), c.name);
        EXPECT_EQ(host.prefs().GetInt("LANGUAGE_Index"), 4);
        // The refresh still runs, with the table that was in use.
        EXPECT_EQ(Label("Title")->text, "Hello");
        EXPECT_TRUE(Manager().IsReady());
    }
}

// A language name that is there but is not a file to read keeps the missing file's line,
// which scripts look for, with the reason after it on the same line.
TEST_F(LocalizationTest, ANameThatIsNotAFileSaysWhyOnTheMissingFilesLine) {
    HeadlessHost host;
    Open(host);
    // Planted with the .json ending while the load asks for plain "Welsh": the lookup tries that
    // ending too, and the error names the path without it.
    const fs::path file = root / "Localization/Welsh.json";
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* why;
    };
    // Each plant puts something unreadable at the same path. Opening a FIFO for reading normally
    // waits for a writer, so the load has to notice its type first or the test would hang. The
    // link points to itself, so following it has no end.
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directories(file); }, "it is a folder, not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
         "it is a FIFO, not a regular file"},
        {"a loop of links", [&] { fs::create_symlink(file, file); },
         "it is a loop of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case planted; remove_all deletes a link itself and does not
        // follow it.
        fs::remove_all(file);
        c.plant();
        Log::ClearCapture();
        Manager().LoadLocalizedText("Welsh", 3);
        EXPECT_EQ(Log::Count(LogLevel::Error,
                             std::string("Cannot find file: Localization/Welsh (") + c.why + ")"),
                  1)
            << (Log::Captured().empty() ? "" : Log::Captured().back().text);
        EXPECT_EQ(Label("Title")->text, "Hello") << "the table in use stays";
    }
    fs::remove_all(file);
}

TEST_F(LocalizationTest, ABrokenFileLeavesTheTableInUseAndRefreshesNothing) {
    struct Case {
        const char* what;
        std::string text;
    };
    std::string deep(2000, '[');
    // Well-formed apart from its size: the value alone is 10 << 20 = 10,485,760 bytes, so the
    // length is the one reason to refuse it.
    std::string big =
        R"({"items": [{"key": "t.title", "value": ")" + std::string(10 << 20, 'x') + R"("}]})";
    // A table is taken whole or not at all, so one bad item refuses the file, and a repeated key
    // is an error with neither value winning. In the UTF-8 cases, C3 must be followed by a
    // continuation byte and 28 is not one, while C0 AF is a two-byte spelling of "/", which UTF-8
    // forbids.
    const Case cases[] = {
        {"truncated", R"({"items": [{"key": "t.title", "value": "Bro)"},
        {"empty", ""},
        {"not an object", R"([{"key": "t.title", "value": "Broken"}])"},
        {"no items", R"({"entries": []})"},
        {"items not an array", R"({"items": {"key": "t.title", "value": "Broken"}})"},
        {"item not an object", R"({"items": ["t.title"]})"},
        {"key not a string", R"({"items": [{"key": 7, "value": "Broken"}]})"},
        {"no key", R"({"items": [{"Key": "t.title", "value": "Broken"}]})"},
        {"value not a string", R"({"items": [{"key": "t.title", "value": null}]})"},
        {"repeated key",
         R"({"items": [{"key": "t.title", "value": "A"}, {"key": "t.title", "value": "B"}]})"},
        {"invalid UTF-8", "{\"items\": [{\"key\": \"t.title\", \"value\": \"Bro\xC3\x28ken\"}]}"},
        {"overlong UTF-8", "{\"items\": [{\"key\": \"t.title\", \"value\": \"\xC0\xAF\"}]}"},
        {"nested deep", deep},
        {"10 MB", big},
    };
    HeadlessHost host;
    Open(host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(root / "Localization/Broken", c.text);
        Log::ClearCapture();
        Label("Title")->text = "stale";
        Manager().LoadLocalizedText("Broken", 5);
        // Counts errors of any wording: each broken file must give exactly one, and it must name
        // the file.
        int errors = 0;
        for (const LogLine& line : Log::Captured()) {
            if (line.level != LogLevel::Error) continue;
            ++errors;
            EXPECT_NE(line.text.find("Localization/Broken"), std::string::npos) << line.text;
        }
        EXPECT_EQ(errors, 1);
        // Differs from a missing file, after which the labels are refreshed from the old table.
        // Here the planted text stays, while the lookups below still answer from that table.
        EXPECT_EQ(Label("Title")->text, "stale");  // no refresh
        EXPECT_EQ(Manager().GetLocalizedValue("t.title"), "Hello");
        EXPECT_EQ(Manager().GetLocalizedValue("t.panel"), "Panel");
        EXPECT_EQ(host.prefs().GetString("LANGUAGE"), "Broken");
    }
    host.Frame();  // the game goes on
}

TEST_F(LocalizationTest, ABrokenFirstFileLeavesTheLayoutTexts) {
    WriteText(root / "Localization/Broken", R"({"items": 3})");
    HeadlessHost host;
    // The saved name makes the broken file the first one loaded, so there is no earlier table to
    // fall back on.
    host.prefs().SetString("LANGUAGE", "Broken");
    Open(host);
    EXPECT_FALSE(Manager().IsReady());
    // With no table, the label still shows the text it was laid out with, which is its key.
    EXPECT_EQ(Label("Title")->text, "t.title");
    // A good load later makes the manager ready.
    Manager().LoadLocalizedText("English", 0);
    EXPECT_TRUE(Manager().IsReady());
    EXPECT_EQ(Label("Title")->text, "Hello");
}

TEST_F(LocalizationTest, EveryLoadIsTraced) {
    const fs::path trace = base / "trace.jsonl";
    // Opened before the host, so that the load made by the first start is traced as well.
    ASSERT_TRUE(Trace::Open(trace.string()));
    WriteText(root / "Localization/Broken", "{");
    {
        HeadlessHost host;
        Open(host);
        Manager().LoadLocalizedText("Martian", 3);
        Manager().LoadLocalizedText("Broken", 4);
        Manager().LoadLocalizedText("Korean", 1);
    }
    // Closed before reading, so that the lines are all in the file.
    Trace::Close();
    std::ifstream in(trace);
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);) {
        nlohmann::json e = nlohmann::json::parse(line);
        // Other events may share the trace, so the language ones are picked out by name.
        if (e["event"] == "language") events.push_back(e);
    }
    // One load from the first start and three from the test make four. A fatal check, because the
    // loop below indexes that many events.
    ASSERT_EQ(events.size(), 4u);
    const struct {
        const char* name;
        int index;
        bool loaded;
    } expected[] = {
        {"English", 0, true}, {"Martian", 3, false}, {"Broken", 4, false}, {"Korean", 1, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i]["name"], expected[i].name);
        EXPECT_EQ(events[i]["index"], expected[i].index);
        EXPECT_EQ(events[i]["loaded"], expected[i].loaded);
    }
}

}  // namespace
