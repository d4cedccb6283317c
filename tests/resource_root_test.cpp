// Where the program finds its resources: the option, an install beside the binary, the build
// tree only while the binary is still in it, and the line naming every place looked at.
#include <stdlib.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/resource_root.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// <tmp>/usr/bin holds an installed binary beside <tmp>/usr/share/sugarfall; <tmp>/src/resources
// is a source tree's, built in <tmp>/build; <tmp>/build-old shares the build tree's name as a
// string prefix; <tmp>/moved/bin has nothing beside it.
class ResourceRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path pattern = FreshTempFolder("resource_root_test");
        ASSERT_FALSE(pattern.empty());
        base = fs::canonical(pattern);
        for (const char* dir : {"usr/bin", "usr/share/sugarfall", "src/resources", "build/bench",
                                "build-old", "moved/bin", "plain-file-parent"})
            fs::create_directories(base / dir);
        for (const char* dir : {"usr/share/sugarfall", "src/resources"}) GameFilesIn(base / dir);
        std::ofstream(base / "plain-file-parent/file") << "not a folder";
    }
    void TearDown() override { fs::remove_all(base); }

    // What a resources folder must hold: the English language file and some art.
    static void GameFilesIn(const fs::path& dir) {
        fs::create_directories(dir / "Localization");
        fs::create_directories(dir / "art/candies");
        std::ofstream(dir / "Localization/English") << R"({"items": []})";
    }

    // SDL's base path ends in a separator; so do these.
    std::string Dir(const std::string& relative) const { return (base / relative).string() + "/"; }
    fs::path base;
};

TEST_F(ResourceRootTest, PlacesAreTriedInOrder) {
    struct Case {
        const char* what;
        std::string asked, executableDir;
        std::string found;  // relative to base
    };
    const Case cases[] = {
        {"the option wins over an install", Dir("src/resources"), Dir("usr/bin"), "src/resources"},
        {"the option's dots are normalised", Dir("usr/bin") + "../share/sugarfall", Dir("build"),
         "usr/share/sugarfall"},
        {"an install beside the binary", "", Dir("usr/bin"), "usr/share/sugarfall"},
        {"the build tree, for a binary inside it", "", Dir("build/bench"), "src/resources"},
    };
    for (const Case& c : cases) {
        const ResourceRootSearch search{c.asked, c.executableDir, Dir("build"),
                                        Dir("src/resources")};
        std::string error;
        const auto root = FindResourceRoot(search, error);
        ASSERT_TRUE(root) << c.what << ": " << error;
        EXPECT_EQ(*root, (base / c.found).string()) << c.what;
    }
}

TEST_F(ResourceRootTest, NoFolderIsOneLineNamingWhereItLooked) {
    struct Case {
        const char* what;
        std::string asked, executableDir, buildResources;
        std::vector<std::string> named, notNamed;
    };
    const Case cases[] = {
        // A wrong option is the player's mistake to hear about, not to cover with an install.
        {"a missing option folder",
         Dir("nowhere"),
         Dir("usr/bin"),
         Dir("src/resources"),
         {(base / "nowhere").string(), "--resources"},
         {"usr/share"}},
        {"an option naming a file",
         (base / "plain-file-parent/file").string(),
         Dir("usr/bin"),
         Dir("src/resources"),
         {"plain-file-parent/file"},
         {}},
        // Moved out of its tree (or a prefix-named sibling), a binary no longer reads the
        // source tree: it says where an install would be and asks for --resources.
        {"a moved binary",
         "",
         Dir("moved/bin"),
         Dir("src/resources"),
         {(base / "moved/share/sugarfall").string(), "--resources DIR"},
         {"src/resources"}},
        {"a sibling sharing the tree's name",
         "",
         Dir("build-old"),
         Dir("src/resources"),
         {"share/sugarfall"},
         {"src/resources"}},
        {"a build tree whose sources are gone",
         "",
         Dir("build"),
         Dir("src/gone"),
         {(base / "share/sugarfall").string(), (base / "src/gone").string()},
         {}},
    };
    for (const Case& c : cases) {
        const ResourceRootSearch search{c.asked, c.executableDir, Dir("build"), c.buildResources};
        std::string error;
        EXPECT_FALSE(FindResourceRoot(search, error)) << c.what;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        for (const std::string& n : c.named)
            EXPECT_NE(error.find(n), std::string::npos) << c.what << ": " << error;
        for (const std::string& n : c.notNamed)
            EXPECT_EQ(error.find(n), std::string::npos) << c.what << ": " << error;
    }
}

// A folder that is there but lacks the language files or the art is refused as a missing
// one is, in one line that says what it lacks; the next place is still tried.
TEST_F(ResourceRootTest, AFolderWithoutTheGamesFilesIsRefusedNamingWhatItLacks) {
    fs::create_directories(base / "empty");
    fs::create_directories(base / "no-art/Localization");
    std::ofstream(base / "no-art/Localization/English.json") << "{}";
    fs::create_directories(base / "no-words/art/board");
    fs::create_directories(base / "folder-for-a-file/Localization/English");
    fs::create_directories(base / "folder-for-a-file/art/board");
    struct Case {
        std::string asked;
        const char* lacks;
    };
    const Case cases[] = {
        {"empty", "lacks the language files (Localization/English) and the art (art/)"},
        {"no-art", "lacks the art (art/)"},
        {"no-words", "lacks the language files (Localization/English)"},
        {"folder-for-a-file", "lacks the language files (Localization/English)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const ResourceRootSearch search{Dir(c.asked), Dir("usr/bin"), Dir("build"),
                                        Dir("src/resources")};
        std::string error;
        EXPECT_FALSE(FindResourceRoot(search, error));
        EXPECT_EQ(error, "the resources folder " + (base / c.asked).string() + " (--resources) " +
                             c.lacks);
    }
    // An install that lacks them gives way to the build tree, and says so if that fails too.
    GameFilesIn(base / "build/share/sugarfall");
    fs::remove_all(base / "build/share/sugarfall/art");
    std::string error;
    const auto root =
        FindResourceRoot({"", Dir("build/bench"), Dir("build"), Dir("src/resources")}, error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(*root, (base / "src/resources").string());
    fs::remove_all(base / "src/resources/Localization");
    EXPECT_FALSE(
        FindResourceRoot({"", Dir("build/bench"), Dir("build"), Dir("src/resources")}, error));
    EXPECT_NE(error.find("which lacks the art (art/)"), std::string::npos) << error;
    EXPECT_NE(error.find("which lacks the language files"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}
}  // namespace
