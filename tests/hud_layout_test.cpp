// What the play scenes' HUD shows around the rules: the best in the score box once a record
// has hidden the score, the stage's level number, the time challenge's target value, cards
// that end just below their buttons, and the "+N" that rises from every scoring merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ui_controller.h"
#include "merge/factor_controller.h"
#include "platform/base/pref_store.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/world_text.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

// Each test loads a play scene in a headless host, drives the GameController and then reads canvas
// objects by path, so renaming an object in a scene breaks a lookup here. The target, level and
// required score are static, so SetUp writes them before every test, ahead of the scene load that
// Play does. Positions and sizes are compared as screen rectangles, where y grows upward and a
// rectangle's y is its bottom edge.
class HudLayoutTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        GameController::TargetName = "128";
        GameController::LevelNumber = 4;
        GameController::RequiredScore = GameController::RequiredScoreFor(4);
    }
};

// Instance is dereferenced only after the load and one frame. The reference belongs to the loaded
// scene, so it must not be used once the host has loaded another.
GameController& Play(HeadlessHost& host, const std::string& scene) {
    host.LoadScene(scene);
    host.Frame();
    return *GameController::Instance;
}

// Returns null when the scene has no Canvas root, so callers can pass the result on to Visible or
// assert it first.
GameObject* Find(const std::string& path) {
    GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
    return canvas ? canvas->FindPath(path) : nullptr;
}

// A label shows when it and everything above it is active.
bool Visible(const GameObject* o) {
    // A missing object counts as hidden. A check that something is hidden would therefore pass on
    // a wrong path, which is why the score box test asserts both objects before it compares them.
    return o && o->activeInHierarchy();
}

TEST_F(HudLayoutTest, TheScoreBoxShowsTheBestOnceARecordHidesTheScore) {
    struct Case {
        const char* scene;
        int saved, points;
        bool record;
    };
    // 120 against a saved 300 is no record and leaves the score showing; 640 against 100 is one,
    // and so is 200 on a stage with nothing saved.
    for (const Case& c : {Case{"FreeMode", 300, 120, false}, Case{"FreeMode", 100, 640, true},
                          Case{"Levels", 0, 200, true}}) {
        SCOPED_TRACE(std::string(c.scene) + (c.record ? " with a record" : " without"));
        HeadlessHost host;
        // The old best has to be stored before the run ends, because the outcome depends on
        // comparing the points with it.
        host.prefs().SetInt(PrefKey::HighScore, c.saved);
        GameController& game = Play(host, c.scene);
        game.AddScore(c.points);
        game.BoxIsFilled();
        host.Frame();
        GameObject* score = Find("SafeArea/ScoreCard/Score");
        GameObject* best = Find("SafeArea/ScoreCard/BestInstead/Best");
        ASSERT_TRUE(score && best);
        EXPECT_EQ(Visible(score), !c.record);
        EXPECT_EQ(Visible(best), c.record) << "the box must never stand empty";
        EXPECT_EQ(Visible(score->FindChild("Caption")), !c.record)
            << "the caption goes with the score";
        if (c.record) {
            // The box shows the new best, so the second case expects 640 and not the saved 100.
            EXPECT_EQ(best->GetComponent<Text>()->text, std::to_string(c.points));
        }
    }
}

TEST_F(HudLayoutTest, AStageShowsItsLevelOnTheHudAndOnBothResultPanels) {
    HeadlessHost host;
    GameController& game = Play(host, "Levels");
    // One label on the HUD and one on each of the two result panels. The exact count also guards
    // the index used below.
    ASSERT_EQ(game.levelNumberText.size(), 3u);
    for (const Ref<Text>& label : game.levelNumberText) EXPECT_EQ(label->text, "4");
    // Compares pointers, not texts: all three labels read "4", so only identity proves that entry
    // 0 is the one on the HUD.
    EXPECT_EQ(Find("SafeArea/LevelCard/Value")->GetComponent<Text>(),
              game.levelNumberText[0].get());
    // 820 is what RequiredScoreFor(4) gave in SetUp, wrapped in the rich-text colour tag the label
    // carries.
    EXPECT_EQ(game.LevelText->text, "<color=#FF1>820</color>");
    game.BoxIsFilled();
    host.Frame();
    // The number is visible only if its whole chain of parents is active, so this also proves that
    // the fail panel opened.
    EXPECT_TRUE(Visible(Find("LevelsGameFailPanel/Card/Level/Number")));
}

// "Level 3" reads as one, centred on the card, in a short or a long caption and with a number
// of one digit or three, neither part squeezed nor running into the other.
TEST_F(HudLayoutTest, TheLevelLineStandsCentredOnItsCardWhateverItsLengths) {
    HeadlessHost host;
    GameController& game = Play(host, "Levels");
    game.GameWinLevels();
    host.Seconds(0.5);  // slid into place
    // Taken once, after the slide has finished. Measured earlier, the card's centre would be that
    // of a moving card.
    const Rect card = RectOf(Find("LevelsGameWinPanel/Card"))->ScreenRect();
    GameObject* line = Find("LevelsGameWinPanel/Card/Level");
    Text* caption = line->FindChild("Caption")->GetComponent<Text>();
    Text* number = line->FindChild("Number")->GetComponent<Text>();
    struct Case {
        const char* caption;
        const char* number;
    };
    for (const Case& c : {Case{"Level", "4"}, Case{"Уровень", "24"}, Case{"ด่าน", "124"},
                          Case{"Επίπεδο επιπέδου", "7"}}) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.number);
        caption->text = c.caption;
        number->text = c.number;
        // The new strings reach the layout only when a frame runs; without it the rectangles would
        // still fit the previous case.
        host.Frame();
        const Rect a = RectOf(caption->gameObject())->ScreenRect();
        const Rect b = RectOf(number->gameObject())->ScreenRect();
        // Text is measured in canvas units while the rectangles are in pixels, so the caption's
        // own width in both gives the factor. A caption 200 units wide that covers 100 pixels
        // gives 0.5, and the number is scaled by the same factor.
        const float unitsToPixels = a.width / RectOf(caption->gameObject())->sizeDelta.x;
        EXPECT_GE(a.width, MeasureTextLine(c.caption, caption->fontSize).width * unitsToPixels);
        EXPECT_GE(b.width, MeasureTextLine(c.number, number->fontSize).width * unitsToPixels);
        EXPECT_LT(a.x + a.width, b.x) << "the caption runs into the number";
        // The middle of the pair lies halfway between the caption's left edge and the number's
        // right edge. With a caption starting at 100 and a number from 180 to 200 that is 150,
        // which must match the card's centre within a pixel.
        EXPECT_NEAR((a.x + b.x + b.width) / 2, card.x + card.width / 2, 1);
    }
}

TEST_F(HudLayoutTest, EveryTimeTargetCarriesItsValue) {
    HeadlessHost host;
    GameController& game = Play(host, "TimeBased");
    // Each target object is named after its value, so the name serves as the expected text and
    // also picks out the chosen one, "128" from SetUp.
    for (const auto& target : game.TargetContainer->children()) {
        SCOPED_TRACE(target->name);
        const GameObject* value = target->FindChild("Value");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetComponent<Text>()->text, target->name);
        EXPECT_EQ(Visible(value), target->name == "128") << "only the chosen target shows";
    }
}

// No dead space under the last button and nothing hanging out of the card, in every panel.
TEST_F(HudLayoutTest, EveryCardEndsJustBelowItsLastButtonAndHoldsAllItsContent) {
    for (const char* scene : {"FreeMode", "TimeBased", "Levels"}) {
        HeadlessHost host;
        Play(host, scene);
        GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
        for (const auto& panel : canvas->children()) {
            GameObject* card = panel->FindChild("Card");
            if (!card) continue;
            SCOPED_TRACE(std::string(scene) + " " + panel->name);
            // Panels are opened directly, so even those that a real run would show only after a
            // certain ending get measured.
            panel->SetActive(true);
            host.Seconds(0.5);  // slid into place
            const Rect box = RectOf(card)->ScreenRect();
            // Starts at the card's top edge and moves down to the lowest button. A card without
            // buttons keeps its full height here and so fails the check on the space, unless it is
            // about 64 pixels tall.
            float lowest = box.y + box.height;
            for (Button* b : card->GetComponentsInChildren<Button>()) {
                lowest = std::min(lowest, RectOf(b->gameObject())->ScreenRect().y);
            }
            // With the card's bottom at 300, the lowest button must begin between 363 and 365.
            EXPECT_NEAR(lowest - box.y, 64, 1) << "the space under the last button";
            for (RectTransform* rt : card->GetComponentsInChildren<RectTransform>()) {
                if (rt->gameObject()->name == "Ribbon" ||
                    rt->gameObject()->parent()->name == "Ribbon")
                    continue;  // the heading ribbon rides over the card's top edge
                const Rect r = rt->ScreenRect();
                // Half a pixel is allowed for rounding. The bottom and both sides are checked, but
                // not the top.
                EXPECT_GE(r.y, box.y - 0.5f) << rt->gameObject()->name << " hangs below the card";
                EXPECT_LE(r.x + r.width, box.x + box.width + 0.5f) << rt->gameObject()->name;
                EXPECT_GE(r.x, box.x - 0.5f) << rt->gameObject()->name;
            }
            // Closed again so that the next panel is measured with this one out of the way.
            panel->SetActive(false);
        }
    }
}

// Counts the pops with this text that exist at this moment, not how many have appeared so far.
int Pops(const std::string& text) {
    int n = 0;
    for (WorldText* t : FindObjectsOfType<WorldText>())
        n += t->gameObject()->name == "ScorePop" && t->text == text;
    return n;
}

// World radius of a candy of this value, used to place candies so that they touch the floor or
// each other from the start.
float Radius(int value) {
    return PlayLayout::kCandyDiameter * 0.484f * FactorController::GetScaleFactor(value);
}

TEST_F(HudLayoutTest, AScoringMergePopsItsPointsWhereItHappened) {
    struct Case {
        const char* scene;
        bool ended;
        int pops;
    };
    // The time challenge shows no pop for the same merge, and neither does free play once the game
    // has ended.
    for (const Case& c : {Case{"FreeMode", false, 1}, Case{"Levels", false, 1},
                          Case{"TimeBased", false, 0}, Case{"FreeMode", true, 0}}) {
        SCOPED_TRACE(std::string(c.scene) + (c.ended ? " after the end" : ""));
        HeadlessHost host;
        GameController& game = Play(host, c.scene);
        if (c.ended) game.BoxIsFilled();
        // The first candy rests on the floor, its centre one radius up. The second is centred two
        // radii higher, so they all but touch, and the two 16s merge into the 32 behind the "+32".
        PlaceCandy(16, {1.0f, PlayLayout::kFloorY + Radius(16)});
        PlaceCandy(16, {1.05f, PlayLayout::kFloorY + 3 * Radius(16)});
        int seen = 0;
        Vector3 at;
        for (int frame = 0; frame < 120; ++frame) {
            host.Frame();
            for (WorldText* t : FindObjectsOfType<WorldText>()) {
                // Only the first sighting is kept. The pop rises afterwards, so a later position
                // would no longer tell where the merge happened.
                if (t->gameObject()->name != "ScorePop" || t->text != "+32" || seen) continue;
                seen = 1;
                at = t->transform().position();
            }
        }
        EXPECT_EQ(seen, c.pops);
        if (seen) {
            EXPECT_NEAR(at.x, 1.0f, 0.3f) << "it starts over the merge";
            EXPECT_LT(at.y, PlayLayout::kFloorY + 2);
        }
        EXPECT_EQ(Pops("+32"), 0) << "every pop has gone after its second";
    }
}

}  // namespace
