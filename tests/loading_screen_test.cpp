// The front door on the real loading scene: the bar follows the preparation of the main
// menu to 100%, a new player names themself (trimmed, flushed, confirmed, then the menu two
// seconds later), a returning player goes straight on; the proposed names; the name step
// alone in PlayerNameController.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "frontend/loading_screen.h"
#include "frontend/player_name_controller.h"
#include "frontend/random_name_generator.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/random.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/application.h"
#include "platform/scene/engine.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/all_scenes.h"
#include "scenes/scene_kit.h"

namespace {

// A data folder of the test's own, removed afterwards. The process id keeps runs that share
// the machine's temporary folder (side by side in CTest, or someone else's) apart.
class DataDir {
  public:
    DataDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("loading_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~DataDir() { std::filesystem::remove_all(path_); }
    std::string path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LoadingScreenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterAllScenes(); }

    HeadlessHost::Options Options() const {
        HeadlessHost::Options o;
        o.dataDir = dir.path();
        return o;
    }
    GameObject* Find(const std::string& path) {
        return Engine::Get().ActiveScene().FindRoot("Canvas")->FindPath(path);
    }
    LoadingScreen* Screen() { return FindObjectOfType<LoadingScreen>(); }
    // Frames at a screen's pace until the condition holds (the menu's preparation runs on
    // worker threads), at most ten seconds of real time.
    void FramesUntil(HeadlessHost& host, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            host.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done());
    }
    bool PanelShown() {
        GameObject* panel = Find("NamePanel");
        return panel && panel->activeSelf();
    }
    void Tap(HeadlessHost& host, const std::string& path) {
        host.Press(RectOf(Find(path))->ScreenCenter());
        host.Frame();
        host.Release();
        host.Frame();
    }
    // Waits for the bar to fill and the panel to open.
    void OpenPanel(HeadlessHost& host) {
        host.LoadScene("Loading");
        FramesUntil(host, [&] { return PanelShown(); });
    }

    DataDir dir;
};

TEST_F(LoadingScreenTest, FirstLaunchAsksForANameThenTheNextLaunchGoesStraightOn) {
    const std::string tracePath = dir.File("trace.jsonl");
    ASSERT_TRUE(Trace::Open(tracePath));
    std::string proposed;
    {
        HeadlessHost host(Options());
        OpenPanel(host);
        // Its labels show their language's text from the frame it opens in, never a key.
        EXPECT_EQ(Find("NamePanel/Card/Ribbon/Title")->GetComponent<Text>()->text,
                  "What's your name?");
        EXPECT_FLOAT_EQ(Screen()->loadingSlider->value(), 1);
        EXPECT_EQ(Screen()->loadingProgess->text, "100%");
        // The bar and its "100%" make way for the card: nothing of them peeks out under it.
        EXPECT_FALSE(Screen()->loadingSlider->gameObject()->activeSelf());
        EXPECT_FALSE(Screen()->loadingProgess->gameObject()->activeSelf());
        proposed = Screen()->nameInputField->text();
        EXPECT_TRUE(std::regex_match(proposed, std::regex("[A-Z][a-z]+[A-Z][a-z]+[1-9][0-9]{0,2}")))
            << proposed;
        EXPECT_FALSE(PlayerPrefs::HasKey(PrefKey::PlayerName));

        Tap(host, "NamePanel/Card/SubmitButton");
        // Stored and flushed to the file at once, and confirmed on screen.
        EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName), proposed);
        EXPECT_NE(ReadFile(dir.File("prefs.json")).find(proposed), std::string::npos);
        EXPECT_TRUE(Find("NamePanel/Confirmation")->activeSelf());
        EXPECT_EQ(Find("NamePanel/Confirmation")->GetComponent<Text>()->text,
                  "Player name updated!");

        // Two seconds of game time after the press, the menu.
        int frames = 0;
        while (SceneManager::ActiveSceneName() == "Loading" && frames < 300) {
            host.Frame();
            ++frames;
        }
        EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
        EXPECT_EQ(frames, 120);  // 2 s of 1/60 s frames after the press
    }
    Trace::Close();
    // The trace follows the bar up to full and notes the name once.
    std::istringstream lines(ReadFile(tracePath));
    double last = -1;
    int names = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j["event"] == "loading") {
            EXPECT_GT(j["progress"].get<double>(), last);
            last = j["progress"].get<double>();
        }
        if (j["event"] == "name") {
            EXPECT_EQ(j["name"], proposed);
            ++names;
        }
    }
    EXPECT_DOUBLE_EQ(last, 1);
    EXPECT_EQ(names, 1);

    // The next launch: the bar fills and the menu opens at once, no panel on the way.
    HeadlessHost host(Options());
    host.LoadScene("Loading");
    bool panelSeen = false;
    FramesUntil(host, [&] {
        if (SceneManager::ActiveSceneName() != "Loading") return true;
        panelSeen = panelSeen || PanelShown();
        return false;
    });
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
    EXPECT_FALSE(panelSeen);
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName), proposed);
}

TEST_F(LoadingScreenTest, TheFirstFrameOnlyShowsTheScreenAndTheLoadingStartsInTheNext) {
    // Whether the bar's progress was traced in one frame: it comes with the load.
    const auto tracesLoading = [&](HeadlessHost& host, const std::string& name) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(Trace::Open(path));
        host.Frame();
        Trace::Close();
        return ReadFile(path).find("\"event\":\"loading\"") != std::string::npos;
    };
    HeadlessHost host(Options());
    host.LoadScene("Loading");
    EXPECT_FALSE(tracesLoading(host, "first.jsonl"));
    EXPECT_EQ(Screen()->loadingProgess->text, "0%");
    EXPECT_TRUE(tracesLoading(host, "second.jsonl"));
    FramesUntil(host, [&] { return PanelShown(); });
}

TEST_F(LoadingScreenTest, TheBarGoesOnFromWhatTheHostFilledAndNeverGoesBack) {
    const std::string tracePath = dir.File("trace.jsonl");
    HeadlessHost host(Options());
    Application::loadedBeforeStart = 0.8f;  // the page's download and compile
    ASSERT_TRUE(Trace::Open(tracePath));
    host.LoadScene("Loading");
    host.Frame();
    EXPECT_EQ(Screen()->loadingProgess->text, "80%") << "the first frame starts the bar again";
    FramesUntil(host, [&] { return PanelShown(); });
    Trace::Close();
    Application::loadedBeforeStart = 0;
    EXPECT_EQ(Screen()->loadingProgess->text, "100%");
    std::istringstream lines(ReadFile(tracePath));
    std::vector<double> shown;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j["event"] == "loading") shown.push_back(j["progress"].get<double>());
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.front(), 0.8, 1e-6);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_DOUBLE_EQ(shown.back(), 1);
}

TEST_F(LoadingScreenTest, ANameIsStoredWithoutTheSpaceAroundIt) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"  Ada  ", "Ada"},
        {"\tMochi Pop\n", "Mochi Pop"},
        {"\u3000\u00A0Kenji\u3000", "Kenji"},  // ideographic and no-break spaces
        {"Zoë ", "Zoë"},
    };
    for (const auto& c : cases) {
        HeadlessHost host(Options());
        PlayerPrefs::DeleteAll();
        OpenPanel(host);
        Screen()->nameInputField->SetText(c.typed);
        Tap(host, "NamePanel/Card/SubmitButton");
        EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName), c.stored) << c.typed;
    }
}

TEST_F(LoadingScreenTest, ABlankNameShakesTheFieldSaysSoAndThePanelStays) {
    for (const char* blank : {"", "    ", "\u3000 \t"}) {
        HeadlessHost host(Options());
        PlayerPrefs::DeleteAll();
        OpenPanel(host);
        host.Seconds(0.5);  // the card has risen
        Screen()->nameInputField->SetText(blank);
        GameObject* line = Find("NamePanel/Card/EmptyName");
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->activeSelf());
        RectTransform* well = RectOf(Find("NamePanel/Card/NameField"));
        const Vector2 home = well->anchoredPosition;
        Log::ClearCapture();
        Tap(host, "NamePanel/Card/SubmitButton");
        // On screen: the line under the field, in the player's language, and the field
        // shaking, then back in its place.
        EXPECT_TRUE(line->activeSelf());
        EXPECT_EQ(line->GetComponent<Text>()->text, "Type a name first.");
        EXPECT_NE(well->anchoredPosition.x, home.x);
        host.Seconds(3);
        EXPECT_EQ(well->anchoredPosition, home);
        EXPECT_TRUE(line->activeSelf());
        ASSERT_EQ(Log::Captured().size(), 1u) << Log::Captured().back().text;
        EXPECT_EQ(Log::Count(LogLevel::Warning, "Player name cannot be empty."), 1);
        EXPECT_FALSE(PlayerPrefs::HasKey(PrefKey::PlayerName));
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Loading");
        EXPECT_TRUE(PanelShown());
        EXPECT_FALSE(Find("NamePanel/Confirmation")->activeSelf());
    }
}

TEST_F(LoadingScreenTest, TheCounterShowsTheLengthAndANameCutAtTheLimitShowsFull) {
    HeadlessHost host(Options());
    PlayerPrefs::DeleteAll();
    OpenPanel(host);
    InputField* field = Screen()->nameInputField.get();
    const Text* counter = Find("NamePanel/Card/NameField/Counter")->GetComponent<Text>();
    GameObject* line = Find("NamePanel/Card/EmptyName");
    const struct {
        const char* text;
        const char* shown;
        const char* count;
        bool full;
    } cases[] = {
        {"", "", "0/16", false},
        {"Ada", "Ada", "3/16", false},
        {"Zoë 🍬", "Zoë 🍬", "5/16", false},
        {"SixteenLettersAb", "SixteenLettersAb", "16/16", true},
        // A longer name (pasted, or proposed) is cut, and the counter says it is full.
        {"TwentyOneLettersLong!", "TwentyOneLetters", "16/16", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field->SetText(c.text);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(counter->text, c.count);
        EXPECT_EQ(counter->color == Palette::Coral, c.full);
    }
    // Typing at the limit adds nothing, and the counter stays full.
    Tap(host, "NamePanel/Card/NameField");
    host.Text("x");
    host.Frame();
    EXPECT_EQ(field->text(), "TwentyOneLetters");
    EXPECT_EQ(counter->text, "16/16");
    // The line that asked for a name goes as soon as the name changes.
    field->SetText("");
    Tap(host, "NamePanel/Card/SubmitButton");
    EXPECT_TRUE(line->activeSelf());
    field->SetText("B");
    EXPECT_FALSE(line->activeSelf());
    EXPECT_EQ(counter->text, "1/16");
}

TEST(RandomNameGeneratorTest, NamesAreAnAdjectiveANounAndOneTo999) {
    const std::set<std::string> adjectives(RandomNameGenerator::adjectives.begin(),
                                           RandomNameGenerator::adjectives.end());
    ASSERT_EQ(adjectives.size(), 9u);  // "Swift" twice
    std::map<std::string, int> adjectiveCount, nounCount;
    std::set<int> numbers;
    const std::regex shape("([A-Z][a-z]+)([A-Z][a-z]+)([1-9][0-9]{0,2})");
    for (int seed = 1; seed <= 3000; ++seed) {
        Random::Seed(seed);
        const std::string name = RandomNameGenerator::GenerateRandomName();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(name, m, shape)) << name;
        ASSERT_TRUE(adjectives.count(m[1])) << name;
        ASSERT_NE(std::find(RandomNameGenerator::nouns.begin(), RandomNameGenerator::nouns.end(),
                            m[2].str()),
                  RandomNameGenerator::nouns.end())
            << name;
        const int n = std::stoi(m[3]);
        ASSERT_TRUE(n >= 1 && n <= 999) << name;
        adjectiveCount[m[1]]++;
        nounCount[m[2]]++;
        numbers.insert(n);
    }
    EXPECT_EQ(adjectiveCount.size(), 9u);
    EXPECT_EQ(nounCount.size(), 10u);
    EXPECT_TRUE(numbers.count(1) && numbers.count(999));
    // "Swift" has two of the ten places.
    const int swift = adjectiveCount["Swift"];
    for (const auto& [word, count] : adjectiveCount) {
        if (word == "Swift") continue;
        EXPECT_GT(swift, count * 3 / 2) << word;
    }
}

// The name step alone, on a small scene of its own.
constexpr const char* kNameScene = "LoadingScreenTest/NameStep";
constexpr const char* kAfterName = "LoadingScreenTest/After";

void BuildNameStep(Scene&) {
    GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
    GameObject* panel = Kit::MakeStretch("NamePanel", canvas);
    GameObject* fieldObj = Kit::MakeRect("Field", panel, {0.5f, 0.5f}, {0, 0}, {600, 100});
    auto* field = fieldObj->AddComponent<InputField>();
    Button* submit = Kit::MakeButton("Submit", panel, {0.5f, 0.5f}, {0, -200}, {400, 120}, "green",
                                     "", "", nullptr);
    GameObject* confirmation =
        Kit::MakeLabel("Confirmation", panel, {0.5f, 0.5f}, {0, 200}, {600, 80}, "", 40);
    confirmation->SetActive(false);
    panel->SetActive(false);
    auto* step = GameObject::Create("NameStep")->AddComponent<PlayerNameController>();
    step->nameInputField = field;
    step->submitButton = submit;
    step->confirmationText = confirmation->GetComponent<Text>();
    step->playerNamePanel = panel;
    step->nextSceneName = kAfterName;
}

TEST(PlayerNameControllerTest, AsksOnlyWhileNoNameIsSaved) {
    SceneManager::RegisterScene(kNameScene, BuildNameStep);
    SceneManager::RegisterScene(kAfterName, [](Scene&) {});
    HeadlessHost host;
    host.LoadScene(kNameScene);
    host.Frame();
    GameObject* panel = Engine::Get().ActiveScene().FindRoot("Canvas")->FindChild("NamePanel");
    ASSERT_TRUE(panel->activeSelf());
    auto* field = panel->FindChild("Field")->GetComponent<InputField>();
    EXPECT_FALSE(field->text().empty());
    field->SetText(" Pip ");
    host.Press(RectOf(panel->FindChild("Submit"))->ScreenCenter());
    host.Frame();
    host.Release();
    host.Frame();
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName), "Pip");
    host.Seconds(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), kAfterName);

    // With a name saved it goes on at once.
    host.LoadScene(kNameScene);
    host.Frame();
    host.Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), kAfterName);
}

}  // namespace
