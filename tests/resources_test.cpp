// Resource lookup: names without extension, and every way out of the root reading as missing.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/resources.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// Missing parent folders are made first, since an ofstream creates none. The temporary stream
// closes at the end of its statement, so the text is on disk when this returns.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// <tmp>/res is the root; <tmp>/outside and <tmp>/resextra sit beside it, the second one
// sharing the root's name as a string prefix.
class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearCapture();
        // The root is state shared through Resources, so the one in force before the test is kept
        // here for TearDown to put back.
        oldRoot = Resources::Root();
        const fs::path pattern = FreshTempFolder("resources_test");
        ASSERT_FALSE(pattern.empty());
        // Expected paths are compared as strings below, so links in the temp folder's own path are
        // resolved first.
        base = fs::canonical(pattern);
        root = base / "res";
        WriteText(root / "Localization/English.json", R"({"Play": "Play"})");
        WriteText(root / "Notes.txt", "notes");
        WriteText(root / "Both.json", "json wins");
        WriteText(root / "Both.txt", "txt loses");
        WriteText(root / "Fonts.list", "exact name");
        WriteText(root / "Plain", "no extension");
        WriteText(base / "outside/secret.json", "secret");
        WriteText(base / "resextra/secret.json", "sibling secret");
        // A relative link target is read from the folder holding the link:
        // "../outside/secret.json" in res leads to <tmp>/outside/secret.json.
        fs::create_symlink("Localization/English.json", root / "Alias.json");
        fs::create_symlink("../outside/secret.json", root / "Escape.json");
        fs::create_symlink(base / "outside", root / "Linked");
        fs::create_symlink("../resextra/secret.json", root / "Sibling.json");
        fs::create_directory_symlink(root, base / "link-to-res");
    }
    void TearDown() override {
        Resources::SetRoot(oldRoot);
        fs::remove_all(base);
        Log::SetEcho(true);
    }

    std::string oldRoot;
    fs::path base, root;
};

TEST_F(ResourcesTest, TextIsFoundByPathWithoutExtension) {
    struct Found {
        std::string path;
        std::string text;
    };
    const std::vector<Found> cases = {
        {"Localization/English", R"({"Play": "Play"})"},
        {"Notes", "notes"},
        {"Both", "json wins"},
        {"Fonts.list", "exact name"},
        {"Plain", "no extension"},
        {"Alias", R"({"Play": "Play"})"},  // a symlink that stays inside is fine
        {"./Localization//English", R"({"Play": "Play"})"},
    };
    // The root may be given in any spelling, through a symlink too.
    for (const std::string& rootSpelling :
         {root.string(), root.string() + "/", (base / "link-to-res").string()}) {
        Resources::SetRoot(rootSpelling);
        for (const Found& c : cases) {
            SCOPED_TRACE(rootSpelling + " : " + c.path);
            EXPECT_EQ(Resources::LoadText(c.path), c.text);
        }
        // ResolvePath is given the extension, and the same real path is expected for all three
        // spellings, even when the root was set through link-to-res.
        EXPECT_EQ(Resources::ResolvePath("Localization/English.json"),
                  (root / "Localization/English.json").string());
    }
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(ResourcesTest, MissingFilesAndPathsOutOfTheRootReadAsMissing) {
    Resources::SetRoot(root.string());
    // The length 11 counts "Plain" (5), the zero byte (1) and ".json" (5). Without it the string
    // would end at "Plain", a file that does exist in the root.
    const std::vector<std::string> cases = {
        "Localization/French",
        "Localization",  // a folder is not a text
        "",
        "../outside/secret",
        "Localization/../../outside/secret",
        "../res/Notes",  // leaves and comes back: still refused
        (base / "outside/secret").string(),
        (root / "Notes").string(),  // absolute, even inside the root
        "Escape",
        "Linked/secret",
        "Sibling",
        std::string("Plain\0.json", 11),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Resources::LoadText(path), std::nullopt);
        // With ".json" added, "../outside/secret" names a file that exists, so a null result there
        // comes from the refusal and not from a missing file.
        EXPECT_EQ(Resources::ResolvePath(path + ".json"), std::nullopt);
    }
}
TEST_F(ResourcesTest, HostileFilesReadAsMissingWithoutHangingOrFillingMemory) {
    Resources::SetRoot(root.string());
    // Opening a fifo to read normally blocks until a writer appears, and none does here. The
    // ASSERT matters because a fifo that was not made would also read as missing, and the case
    // would prove nothing.
    ASSERT_EQ(::mkfifo((root / "Fifo.json").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", root / "Zero.json");
    {
        // The inner block closes the stream before the lookups; otherwise the last byte could
        // still sit in its buffer and the file would look shorter.
        std::ofstream huge(root / "Huge.json", std::ios::binary);
        huge.seekp(Resources::kMaxTextBytes);
        huge.put('}');  // one byte over the cap, and sparse
    }
    for (const char* path : {"Fifo", "Zero", "Huge"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Resources::LoadText(path), std::nullopt);
    }
}

}  // namespace
