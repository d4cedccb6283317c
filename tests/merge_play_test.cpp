// Drop and merge on the real free-mode scene: merges and their tie-break, chains, the
// overflow watch, the stock and its refills, and boards with broken content.
#include <gtest/gtest.h>

#include "frontend/ui_controller.h"
#include "merge/animate_text_to_score.h"
#include "merge/candies_pack_controller.h"
#include "merge/collision_detection.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "merge/line_texture.h"
#include "merge/vfx_controller.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/base/time.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"
#include "platform/sound/audio.h"
#include "platform/ui/image.h"
#include "platform/ui/world_text.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

// Runs the free-mode scene headless and checks what candies do once they touch, cross the line or
// run out. The fixture silences the dropper, so a board holds just the candies a test places; the
// test then steps frames and reads the outcome from the board's children, the GameController and
// EmitterController singletons and the captured log. Times are simulated through the host, so a
// merge, a flight or a wait shows up after enough frames have run. Further down, a quick click
// runs with the dropper left on, the tier lookups are checked without a scene, and the dashed line
// is tested in a small scene of its own.
class MergePlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterPlayScenes();
        host.LoadScene("FreeMode");
        host.Frame();
        // The dropper's own candy would fall into the tests' boards: hold it away.
        emitter()->SetEnabled(false);
        if (emitter()->CurrentCircle) Destroy(emitter()->CurrentCircle.get());
        // One more frame lets the removal of the held candy finish before the test body starts.
        host.Frame();
    }

    EmitterController* emitter() { return EmitterController::Instance.get(); }
    GameObject* board() { return emitter()->AllActiveCircles.get(); }
    std::vector<GameObject*> Candies(const std::string& name = "") {
        std::vector<GameObject*> out;
        for (const auto& c : board()->children()) {
            // A destroyed candy can still be among the board's children, so pending ones are
            // skipped; otherwise a candy just absorbed would be counted. An empty name matches
            // every candy.
            if (!c->IsPendingDestroy() && (name.empty() || c->name == name)) out.push_back(c.get());
        }
        return out;
    }
    // Radius of a candy of that value.
    static float Radius(int value) {
        // The scale factor carries the candy's size: a 2 has scale 0.2, so its radius is 0.0968 of
        // the diameter constant, and an 8 with 0.3 gets 0.1452.
        return PlayLayout::kCandyDiameter * 0.484f * FactorController::GetScaleFactor(value);
    }
    // Height of the centre when the candy just touches the floor, so a candy placed here has
    // nowhere to fall.
    static float RestY(int value) { return PlayLayout::kFloorY + Radius(value); }

    // The test framework builds a new fixture for each test, so every test gets its own host.
    HeadlessHost host;
};

TEST_F(MergePlayTest, TwoTwosMergeIntoAFourWhereTheLowerOneWas) {
    GameObject* lower = PlaceCandy(2, {0.5f, RestY(2)});
    // Let the candy settle first; the position read next is the one the merged candy has to end
    // on.
    host.Seconds(1);
    const Vector3 lowerAt = lower->transform.position();
    PlaceCandy(2, {0.52f, 0.5f});
    for (int i = 0; i < 240 && Candies("4").empty(); ++i) host.Frame();
    auto fours = Candies("4");
    ASSERT_EQ(fours.size(), 1u);
    EXPECT_TRUE(Candies("2").empty());
    // At the end of its move the absorber stands where the lower candy was.
    EXPECT_NEAR(fours[0]->transform.position().x, lowerAt.x, 0.02f);
    EXPECT_NEAR(fours[0]->transform.position().y, lowerAt.y, 0.05f);
    // The name changes before the growth is over, so the scale is read half a second later.
    host.Seconds(0.5);
    EXPECT_NEAR(fours[0]->transform.localScale.x, 0.24f, 1e-6);
    EXPECT_EQ(fours[0]->GetComponent<SpriteRenderer>()->sprite->path,
              FactorController::Instance->sprites[1]->path);
    EXPECT_EQ(fours[0]->GetChild(0)->GetComponent<WorldText>()->text, "4");
    // A merge scores the value it makes, here 4, and not the values that went in.
    EXPECT_EQ(GameController::Instance->score, 4);
}

TEST_F(MergePlayTest, ANewFourMergesWithTheFourItTouches) {
    // A resting 4 with a resting 2 against it; a falling 2 lands on the 2.
    PlaceCandy(4, {-1.0f, RestY(4)});
    // The centres are 0.01 closer than the two radii, so the candies touch from the start.
    PlaceCandy(2, {-1.0f + Radius(4) + Radius(2) - 0.01f, RestY(2)});
    host.Seconds(1);
    // Touching is not enough: a 4 and a 2 lie together for a second and both remain.
    ASSERT_EQ(Candies().size(), 2u);
    PlaceCandy(2, {-1.0f + Radius(4) + Radius(2), 0.0f});
    host.Seconds(2.5);
    EXPECT_EQ(Candies("8").size(), 1u);
    EXPECT_EQ(Candies().size(), 1u);
    // Both links of the chain score: 4 for the pair of 2s, then 8 for the pair of 4s, 12 in all.
    EXPECT_EQ(GameController::Instance->score, 4 + 8);
}

TEST_F(MergePlayTest, AtEqualHeightTheRightCandyAbsorbsTheLeft) {
    const float r = Radius(8);
    // Both centres start at height 1.0 and 2r - 0.02 apart, so the pair overlaps at once and
    // neither is the lower one; the side has to decide.
    GameObject* left = PlaceCandy(8, {-r + 0.01f, 1.0f});
    GameObject* right = PlaceCandy(8, {r - 0.01f, 1.0f});
    // These references turn empty when their object is destroyed, so the test can ask which candy
    // survived without touching a dead pointer.
    Ref<GameObject> leftRef(left), rightRef(right);
    host.Seconds(1.5);
    EXPECT_FALSE(leftRef);
    ASSERT_TRUE(rightRef);
    EXPECT_EQ(right->name, "16");
    EXPECT_LT(right->transform.position().x, 0.0f);  // it moved onto the left one's place
}

TEST_F(MergePlayTest, OverflowWaitsMoreThanASecondAndFailsOnce) {
    GameObject* high = PlaceCandy(2, {0, PlayLayout::kOverflowY + 0.6f});
    // A kinematic body does not fall, which keeps the candy above the line for the whole wait.
    high->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    host.Seconds(0.9);
    EXPECT_FALSE(GameController::Instance->isGameFailed);
    EXPECT_EQ(Log::Count("Game FAILED"), 0);
    // This brings the time over the line to 1.1 seconds, past the limit that 0.9 had not reached.
    host.Seconds(0.2);
    EXPECT_TRUE(GameController::Instance->isGameFailed);
    EXPECT_EQ(high->GetComponent<SpriteRenderer>()->color, Color(0, 0, 0, 1));
    EXPECT_EQ(high->childCount(), 3);  // label, highlight and the fail effect
    // A second candy over the line changes nothing.
    GameObject* another = PlaceCandy(4, {1, PlayLayout::kOverflowY + 0.8f});
    another->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    host.Seconds(2);
    EXPECT_EQ(Log::Count("Game FAILED"), 1);
    EXPECT_EQ(another->GetComponent<SpriteRenderer>()->color, Color::White());
    EXPECT_TRUE(GameController::Instance->uiController->gameFailPanel->activeSelf());
}

TEST_F(MergePlayTest, ACandyExactlyOnTheLineIsNotOver) {
    // The centre is on the line and the upper half sticks out above it; that alone must not start
    // the overflow.
    GameObject* c = PlaceCandy(2, {0, PlayLayout::kOverflowY});
    c->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    host.Seconds(2);
    EXPECT_FALSE(GameController::Instance->isGameFailed);
}

TEST_F(MergePlayTest, EmptyStockFailsOnceAndMakesNoCandy) {
    emitter()->AvailablesCount = {0, 0, 0};
    // The component is disabled, but a direct call still draws. The second call finds the game
    // already failed and must not play the sound again.
    emitter()->GetObject();
    emitter()->GetObject();
    host.Frame();
    EXPECT_FALSE(emitter()->CurrentCircle);
    EXPECT_TRUE(GameController::Instance->isGameFailed);
    EXPECT_EQ(Audio::CountOneShots(SFXController::Instance->gameCompleteSound->name), 1);
    EXPECT_TRUE(Candies().empty());
}

TEST_F(MergePlayTest, AnEmptyPickFallsBackInSlotOrder) {
    // Whatever slot the next draw starts from, with only the slot after it in stock (in
    // slot order, past the last back to the first) the draw falls to that one.
    const int drawn = emitter()->nextSlot();
    // A negative slot would give a wrong index below, so the test stops here.
    ASSERT_GE(drawn, 0);
    // With slot 2 drawn, next is (2 + 1) % 3 = 0: the stock {2, 0, 0} becomes {1, 0, 0} and the
    // candy is a 2.
    const int next = (drawn + 1) % 3;
    std::vector<std::int32_t> stock{0, 0, 0};
    stock[next] = 2;
    emitter()->AvailablesCount = stock;
    Log::ClearCapture();
    emitter()->GetObject();
    // The log line names the slot that was drawn, not the one the draw fell back to.
    EXPECT_EQ(Log::Count("Updating " + std::to_string(drawn)), 1);
    stock[next] = 1;
    EXPECT_EQ(emitter()->AvailablesCount, stock);
    ASSERT_TRUE(emitter()->CurrentCircle);
    // Slots 0, 1 and 2 hold the values 2, 4 and 8, which is 2 shifted left by the slot.
    EXPECT_EQ(emitter()->CurrentCircle->name, std::to_string(2 << next));
    EXPECT_EQ(emitter()->AvailablesCountText[next]->text, "1");
}

TEST_F(MergePlayTest, AnEmptyStockSlotShowsAPaleGhostAndComesBackWhole) {
    EmitterController& e = *emitter();
    Image* slot = e.candiesPackController->DropableCandies[2].get();
    ASSERT_NE(slot, nullptr);
    e.AvailablesCount = {3, 3, 0};
    // Writing the counts directly does not redraw the slots; this call does, and the second after
    // it lets the tint arrive.
    e.UpdateText();
    host.Seconds(1);
    // "None left": the candy stays as a light, see-through ghost on its well, not a dark hole.
    EXPECT_EQ(slot->color, EmitterController::kEmptySlotTint);
    EXPECT_LT(slot->color.a, 0.5f);
    EXPECT_GT(slot->color.r + slot->color.g + slot->color.b, 2.5f);
    // The argument is a slot index: 2 refills the third slot, the one being watched.
    e.AddDropableCandy(2);
    host.Seconds(1);
    EXPECT_EQ(slot->color, Color::White());
}

TEST_F(MergePlayTest, SmallMergesRefillOnArrivalLargeOnesAtOnce) {
    emitter()->AvailablesCount = {0, 0, 0};
    PlaceCandy(2, {-1.5f, RestY(2)});
    PlaceCandy(2, {-1.5f, 1.0f});
    // Wait for the merge itself, then less than the flight.
    for (int i = 0; i < 240 && !Candies("2").empty(); ++i) host.Frame();
    ASSERT_EQ(Candies("4").size(), 1u);
    EXPECT_EQ(emitter()->AvailablesCount[0], 0);
    host.Seconds(0.5);
    EXPECT_EQ(emitter()->AvailablesCount[0], 0);
    // Now 1.1 seconds after the merge, the flight is over and the candy counts as stock.
    host.Seconds(0.6);
    EXPECT_EQ(emitter()->AvailablesCount, (std::vector<std::int32_t>{1, 0, 0}));

    // Placed on the other side of the jar, clear of the 4 left at -1.5.
    PlaceCandy(16, {1.5f, RestY(16)});
    PlaceCandy(16, {1.5f, 1.5f});
    for (int i = 0; i < 240 && Candies("32").empty(); ++i) host.Frame();
    ASSERT_EQ(Candies("32").size(), 1u);
    int total = 0;
    for (int n : emitter()->AvailablesCount) total += n;
    // One from the small merge and one from this one, counted in the same frame loop that first
    // saw the 32. The sum is checked because the slot that gets it is left open.
    EXPECT_EQ(total, 2);
}

TEST_F(MergePlayTest, RemovingTheAbsorberMidMergeTakesTheHalfAbsorbedCandyToo) {
    GameObject* lower = PlaceCandy(2, {0, RestY(2)});
    GameObject* upper = PlaceCandy(2, {0.02f, 0.5f});
    // Run until the merge has begun: the lower candy turns kinematic as it is absorbed.
    for (int i = 0; i < 240 && !lower->GetComponent<Rigidbody2D>()->isKinematic(); ++i)
        host.Frame();
    // Guards against the loop running out of frames, which would make this a plain removal before
    // any merge.
    ASSERT_TRUE(lower->GetComponent<Rigidbody2D>()->isKinematic());
    Destroy(upper);
    host.Seconds(0.5);
    EXPECT_TRUE(Candies().empty());
}

TEST_F(MergePlayTest, ScoresAndEffectsFollowTheTiers) {
    // Two 128s make a 256 with scale 0.9, picture 7 and the merge effect of 128.
    Log::ClearCapture();
    PlaceCandy(128, {0, RestY(128)});
    PlaceCandy(128, {0.05f, 2.0f});
    host.Seconds(2.5);
    auto made = Candies("256");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0]->transform.localScale.x, 0.9f, 1e-6);
    EXPECT_EQ(made[0]->GetComponent<SpriteRenderer>()->sprite,
              FactorController::Instance->sprites[7]);
    // The effect is looked up by the value of the merging candies, while picture and scale follow
    // the value made.
    EXPECT_EQ(VFXController::MergeEffectIndex(128), 6);
    EXPECT_EQ(GameController::Instance->score, 256);
}

TEST_F(MergePlayTest, ShortPictureTableAndMissingLabelDoNotCrash) {
    // Eight pictures leave indices 0 to 7, but a 512 asks for index 8, so the last picture has to
    // stand in.
    FactorController::Instance->sprites.resize(8);
    Log::ClearCapture();
    GameObject* a = PlaceCandy(256, {0, RestY(256)});
    GameObject* b = PlaceCandy(256, {0.05f, 2.5f});
    // Child 0 is the label. Both candies lose theirs, so the survivor has none to write to
    // whichever it is.
    Destroy(a->GetChild(0));
    Destroy(b->GetChild(0));
    host.Seconds(3);
    auto made = Candies("512");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetComponent<SpriteRenderer>()->sprite,
              FactorController::Instance->sprites.back());
    int warnings = 0;
    for (const LogLine& line : Log::Captured()) warnings += line.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 2);  // one for the pictures, one for the label
}

TEST_F(MergePlayTest, TwoThousandFortyEightTakesTheAnyOtherRow) {
    PlaceCandy(1024, {0, RestY(1024)});
    PlaceCandy(1024, {0.05f, 2.6f});
    host.Seconds(3);
    auto made = Candies("2048");
    ASSERT_EQ(made.size(), 1u);
    // 2048 has no row of its own, so it gets the scale and picture of a 2 and comes out smaller
    // than the 1024s that made it.
    EXPECT_NEAR(made[0]->transform.localScale.x, 0.2f, 1e-6);
    EXPECT_EQ(made[0]->GetComponent<SpriteRenderer>()->sprite,
              FactorController::Instance->sprites[0]);
}

// A quick click or tap can press and release between two frames (a long frame of the
// software renderer makes that easy): the candy still follows it and drops.
TEST(QuickClickTest, APressAndReleaseWithinOneFrameDropsTheCandy) {
    RegisterPlayScenes();
    HeadlessHost host;
    host.LoadScene("FreeMode");
    host.Seconds(1.5);
    EmitterController* emitter = EmitterController::Instance.get();
    ASSERT_TRUE(emitter->CurrentCircle);
    // Kept because CurrentCircle is emptied by the drop, while the candy itself lives on under the
    // board.
    GameObject* candy = emitter->CurrentCircle.get();
    const float x = 1.2f;
    host.PressWorld({x, emitter->transform().position().y});
    host.Release();
    host.Frame();
    EXPECT_TRUE(emitter->CurrentCircle) << "held for the frame of the press";
    host.Frame();
    EXPECT_FALSE(emitter->CurrentCircle) << "released in the next";
    EXPECT_EQ(candy->parent(), emitter->AllActiveCircles.get());
    EXPECT_NEAR(candy->transform.position().x, x, 0.05f);
}

TEST(CandyTierTest, LookupsByExactValue) {
    struct Row {
        int value;
        float scale, mass;
        int picture, effect;
    };
    // The last four values have no tier and fall to the same row as 2. 512 and 1024 have their own
    // scale, mass and picture but share effect 0.
    const Row rows[] = {
        {2, 0.2f, 1, 0, 0},    {4, 0.24f, 2, 1, 1},     {8, 0.3f, 3, 2, 2},    {16, 0.38f, 4, 3, 3},
        {32, 0.48f, 5, 4, 4},  {64, 0.6f, 6, 5, 5},     {128, 0.74f, 7, 6, 6}, {256, 0.9f, 8, 7, 7},
        {512, 1.08f, 9, 8, 0}, {1024, 1.28f, 10, 9, 0}, {3, 0.2f, 1, 0, 0},    {0, 0.2f, 1, 0, 0},
        {-4, 0.2f, 1, 0, 0},   {2048, 0.2f, 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_FLOAT_EQ(FactorController::GetScaleFactor(r.value), r.scale);
        EXPECT_FLOAT_EQ(FactorController::GetMassFactor(r.value), r.mass);
        EXPECT_EQ(FactorController::GetPictureIndex(r.value), r.picture);
        EXPECT_EQ(VFXController::MergeEffectIndex(r.value), r.effect);
    }
}

class LineTextureTest : public ::testing::Test {
  protected:
    LineTexture* Build(float spawn, float end) {
        SceneManager::RegisterScene("LineTest", [this, spawn, end](Scene&) {
            GameObject* dash = GameObject::Create("Dash");
            dash->SetActive(false);
            GameObject* line = GameObject::Create("Line");
            // The prefab and heights are set after the component is added, so the dashes can be
            // laid out only later, as the scene starts; Build therefore runs a frame before
            // returning.
            line_ = line->AddComponent<LineTexture>();
            line_->dashPrefab = dash;
            line_->spawnHeight = spawn;
            line_->endHeight = end;
        });
        host.LoadScene("LineTest");
        host.Frame();
        return line_;
    }
    HeadlessHost host;
    LineTexture* line_ = nullptr;
};

TEST_F(LineTextureTest, TenDashesThatWrapExactlyToTheTop) {
    LineTexture* line = Build(5, -5);
    // Ten units from 5 down to -5 give ten dashes, the lowest at -4 and none on the end height
    // itself.
    ASSERT_EQ(line->dashes.size(), 10u);
    EXPECT_FLOAT_EQ(line->dashes.back()->transform.position().y, -4.0f + 2 * 0.02f * 0);
    // Run until the lowest dash passes -5: it must reappear at exactly 5.
    GameObject* lowest = line->dashes.back().get();
    bool wrapped = false;
    for (int i = 0; i < 120 && !wrapped; ++i) {
        host.Frame();
        // The lowest dash starts below zero and moves down, so a height above zero can only mean
        // it has wrapped.
        wrapped = lowest->transform.position().y > 0;
    }
    ASSERT_TRUE(wrapped);
    const float y = lowest->transform.position().y;
    EXPECT_LE(y, 5.0f);
    EXPECT_GT(y, 5.0f - 0.05f);  // at most a few 0.04 steps after the wrap
}

TEST_F(LineTextureTest, NoDashWhenTheTopIsNotAboveTheBottom) {
    // Equal heights leave no distance to fill, so the list stays empty.
    EXPECT_TRUE(Build(-5, -5)->dashes.empty());
}

}  // namespace
