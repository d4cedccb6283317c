// Scenario tests of the board power-ups on the real free-mode scene: the clear of the
// smallest kind, the remove and enlarge picks with their highlights, misses and the dropper's
// rest, and the saved stock with its top-up offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "frontend/ui_controller.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/scene.h"
#include "platform/sound/audio.h"
#include "platform/ui/world_text.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/power_up_controller.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace {

// Drives the three power-ups on the loaded free-mode scene and checks the candies left, the pick
// modes, the dropper, and the effects, sounds and log lines they cause. Some tests call the board
// directly and so leave the stock alone; others go through the HUD, which spends a saved count
// first or, with none left, opens the video offer. The fixture reaches the live controllers from
// GameController down to the board, and the last test builds its own host because it needs a data
// folder.
constexpr const char* kAnyLog = "Show rewarded here and call OnAnyAdSuccess() on rewarded complete";
// Logged when the clear runs, even if it finds nothing to remove, but not on an empty board. The
// tests count these lines to tell a power-up that started from one that was merely spent.
constexpr const char* kSmallLog =
    "Show rewarded here and call OnSmallComplete() on rewarded complete";

// The radius in the world: a fixed share of the base candy diameter, times the scale factor for
// this value.
float Radius(int value) {
    return PlayLayout::kCandyDiameter * 0.484f * FactorController::GetScaleFactor(value);
}
// The height of the centre at which such a candy just touches the floor, so a candy placed there
// has nowhere to fall.
float RestY(int value) {
    return PlayLayout::kFloorY + Radius(value);
}

// A Ref to a destroyed object tests false, so gone counts as not shown. The object's own flag is
// read, not its parents'.
bool Shown(const Ref<GameObject>& o) {
    return o && o->activeSelf();
}
// Relies on the order of a candy's children: 0 is the number label, 1 the marker shown while the
// candy can be picked.
bool MarkerShown(const GameObject* candy) {
    return candy->GetChild(1)->activeSelf();
}
std::string Label(const GameObject* candy) {
    return candy->GetChild(0)->GetComponent<WorldText>()->text;
}

// Effects are cloned at the scene's root under their template's name.
int Effects(const std::string& name) {
    int n = 0;
    // Effects that are inactive or already waiting to be destroyed are left out.
    for (const auto& root : SceneManager::GetActiveScene().roots())
        n += root->name == name && !root->IsPendingDestroy() && root->activeSelf();
    return n;
}

// How often the sound of that power-up has played since the audio records were last cleared: 1 is
// remove, 2 enlarge, and any other index is taken as the small clear.
int Consumed(int index) {
    SFXController& sfx = *SFXController::Instance;
    const auto& clip = index == 1   ? sfx.powerUp1Consumed
                       : index == 2 ? sfx.powerUp2Consumed
                                    : sfx.powerUp3Consumed;
    return Audio::CountOneShots(clip->name);
}

// The free-mode scene with an empty board and a dropper that holds nothing, so its own
// candy never falls into a test's board; the dropper itself stays on.
class PowerUpsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        host.LoadScene("FreeMode");
        host.Frame();
        // The dropper stays off while its candy is destroyed and the next frame runs, and comes
        // back on with its hands empty.
        emitter()->SetEnabled(false);
        if (emitter()->CurrentCircle) Destroy(emitter()->CurrentCircle.get());
        host.Frame();
        emitter()->SetEnabled(true);
        // Lines logged while the scene loaded would otherwise spoil the counts.
        Log::ClearCapture();
    }

    // These look the objects up again at each call and keep nothing, so they hold as long as the
    // play scene is loaded.
    EmitterController* emitter() { return EmitterController::Instance.get(); }
    UIController& ui() { return *GameController::Instance->uiController; }
    PowerUpController& stock() { return *ui().powerUpController; }
    ContainerController& board() { return *stock().containerController; }
    // A candy's name is its value, and the names are sorted as text: "16" comes before "4", so
    // expected lists must be written in that order. A candy marked for destruction is left out at
    // once.
    std::vector<std::string> CandyNames() {
        std::vector<std::string> out;
        for (const auto& c : board().AllActiveCircles->children())
            if (!c->IsPendingDestroy()) out.push_back(c->name);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Through the HUD, as the player does: the information panel, then its "Use" button.
    void Use(int index) {
        // UsePowerUp takes no index; it uses the one the panel was last shown for, so the panel
        // has to come first.
        ui().ShowPowerUpPanel(index);
        ui().UsePowerUp();
    }
    // Aims at where the candy is now, so it must still be alive.
    void Tap(const GameObject* candy) { host.TapWorld(candy->transform.position().xy()); }

    HeadlessHost host;
};

// ---------------------------------------------------------------------------------------

TEST_F(PowerUpsTest, SmallClearsTheSmallestOfTwoFourAndEight) {
    struct Case {
        std::vector<int> values;
        int kinematic;  // index of a candy being absorbed (kinematic), -1 for none
        std::vector<std::string> left;
        int removed;
    };
    // One kind goes at a time, the smallest present: 4, 8, 8 loses just the 4, and both 8s go when
    // nothing smaller is there. In the first case the 2 being absorbed is cleared along with the
    // free one. 16 and above are never touched.
    const Case cases[] = {
        {{2, 2, 4, 8}, 1, {"4", "8"}, 2},
        {{4, 8, 8}, -1, {"8", "8"}, 1},
        {{8, 8, 16}, -1, {"16"}, 2},
        {{16, 32}, -1, {"16", "32"}, 0},
        {{}, -1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        for (size_t k = 0; k < c.values.size(); ++k) {
            // Up to four candies in a row, even about the middle: -2.175, -0.725, 0.725 and 2.175.
            const float x = -2.175f + 1.45f * static_cast<float>(k);
            GameObject* candy = PlaceCandy(c.values[k], {x, RestY(c.values[k])});
            if (static_cast<int>(k) == c.kinematic)
                candy->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        }
        Log::ClearCapture();
        Audio::ClearRecords();
        // Called on the board itself, so no stock is spent and the cases can repeat it freely.
        board().OnSmall();
        host.Frame();
        EXPECT_EQ(CandyNames(), c.left);
        EXPECT_EQ(Effects("ClearEffect"), c.removed);
        const bool empty = c.values.empty();
        // The sound plays even when nothing of the three kinds is on the board.
        EXPECT_EQ(Consumed(3), empty ? 0 : 1);
        EXPECT_EQ(Log::Count(kSmallLog), empty ? 0 : 1);
        // The loop walks the board's own list of children, which works because Destroy does not
        // take the candy out of it on the spot.
        for (const auto& candy : board().AllActiveCircles->children()) Destroy(candy.get());
        host.Seconds(1);  // the effects finish and leave
    }
}

TEST_F(PowerUpsTest, APickIgnoresMissesAndCandiesBeingAbsorbedUntilItTakesOne) {
    struct Case {
        int index;
        // A pointer to the mode's flag lets one test body check the remove pick and the enlarge
        // pick alike.
        bool ContainerController::*mode;
        const char* effect;
    };
    for (const Case& c : {Case{1, &ContainerController::DuringAny, "RemoveEffect"},
                          Case{2, &ContainerController::DuringBigger, "EnlargeEffect"}}) {
        SCOPED_TRACE(c.index);
        // Three candies for three answers: this one may be picked, the kinematic one is being
        // absorbed, and the third is taken off the board.
        GameObject* free = PlaceCandy(4, {-1.5f, RestY(4)});
        GameObject* absorbed = PlaceCandy(2, {1.5f, RestY(2)});
        absorbed->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        GameObject* outside = PlaceCandy(8, {0, RestY(8)});
        // Without the board as its parent it is still a candy under the finger, but not one the
        // pick may take.
        outside->SetParent(nullptr);
        host.Seconds(0.5);
        Audio::ClearRecords();
        Use(c.index);
        EXPECT_TRUE(board().*c.mode);
        // The dropper rests during a pick, so that a tap chooses a candy and does not drop one.
        EXPECT_FALSE(emitter()->enabled());
        EXPECT_TRUE(Shown(board().pickHint));
        EXPECT_TRUE(MarkerShown(free));
        EXPECT_FALSE(MarkerShown(absorbed));

        // Empty space, the floor, a candy that is not on the board and the candy being absorbed.
        const Vector2 misses[] = {{0, 1.0f},
                                  {0, PlayLayout::kFloorY - 0.25f},
                                  outside->transform.position().xy(),
                                  absorbed->transform.position().xy()};
        // After each miss the pick must still be waiting: same mode, dropper still resting,
        // nothing removed, and no effect or sound.
        for (Vector2 at : misses) {
            SCOPED_TRACE(::testing::PrintToString(std::vector<float>{at.x, at.y}));
            host.TapWorld(at);
            EXPECT_TRUE(board().*c.mode);
            EXPECT_FALSE(emitter()->enabled());
            // The candy outside is missing here because the names come from the board's children;
            // the absorbed 2 is still one of them.
            EXPECT_EQ(CandyNames(), (std::vector<std::string>{"2", "4"}));
            EXPECT_FALSE(outside->IsPendingDestroy());
            EXPECT_EQ(Effects(c.effect), 0);
            EXPECT_EQ(Consumed(c.index), 0);
        }

        // In the remove case the plain pointer is left dangling once the candy is destroyed, so
        // this Ref is what tells whether it still exists.
        Ref<GameObject> picked(free);
        Tap(free);
        // The tap that takes a candy ends the mode and wakes the dropper at once, before another
        // frame is run here.
        EXPECT_FALSE(board().*c.mode);
        EXPECT_TRUE(emitter()->enabled());
        EXPECT_FALSE(Shown(board().pickHint));
        EXPECT_EQ(Effects(c.effect), 1);
        EXPECT_EQ(Consumed(c.index), 1);
        // Time for the removal to go through, or for the enlarged candy to finish counting up and
        // take its new name.
        host.Seconds(0.2);
        if (c.index == 1) {
            EXPECT_FALSE(picked);
            EXPECT_EQ(CandyNames(), std::vector<std::string>{"2"});
        } else {
            ASSERT_TRUE(picked);
            EXPECT_FALSE(MarkerShown(free));
            EXPECT_EQ(CandyNames(), (std::vector<std::string>{"2", "8"}));
        }
        // Neither removing nor enlarging a candy earns points.
        EXPECT_EQ(GameController::Instance->score, 0);
        for (const auto& candy : board().AllActiveCircles->children()) Destroy(candy.get());
        // Not a child of the board, so the loop above does not reach it.
        Destroy(outside);
        host.Seconds(1);
    }
}

TEST_F(PowerUpsTest, EnlargingAFourGrowsAtOnceAndCountsUpBeforeItBecomesAnEight) {
    GameObject* candy = PlaceCandy(4, {0, RestY(4)});
    host.Seconds(0.5);
    board().OnBigger();
    Tap(candy);
    // Size, mass and picture change at once; the value only when the count-up ends.
    EXPECT_FLOAT_EQ(candy->GetComponent<Rigidbody2D>()->mass(), 3);
    // The pictures follow the values 2, 4, 8 and so on, so index 2 is the 8.
    EXPECT_EQ(candy->GetComponent<SpriteRenderer>()->sprite,
              FactorController::Instance->sprites[2]);
    std::vector<int> counts;
    std::vector<std::string> names;
    // Each sample is taken before its frame runs, so the first one shows the label right after the
    // tap.
    for (int frame = 0; frame < 8; ++frame) {
        counts.push_back(std::stoi(Label(candy)));
        names.push_back(candy->name);
        host.Frame();
    }
    // Sorted allows repeats: the number may stand still for a frame but must not go back.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << ::testing::PrintToString(counts);
    EXPECT_GE(counts.front(), 4);
    // At least one of 5, 6 or 7 has to be seen, or the number would have jumped instead of
    // counting.
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [](int n) { return n > 4 && n < 8; }))
        << ::testing::PrintToString(counts);
    // While the label is below 8 the candy must still be named "4". A label of 8 is not tied to
    // the name here, as the two need not change in the same sample; both are checked after the
    // loop.
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < 8) {
            EXPECT_EQ(names[i], "4") << "frame " << i;
        }
    }
    EXPECT_EQ(Label(candy), "8");
    EXPECT_EQ(candy->name, "8");
    EXPECT_NEAR(candy->transform.localScale.x, 0.3f, 1e-6);
    EXPECT_EQ(GameController::Instance->score, 0);
}

TEST_F(PowerUpsTest, WithBothPicksOnTheDropperRestsUntilBothHaveTakenACandy) {
    GameObject* four = PlaceCandy(4, {-1.5f, RestY(4)});
    GameObject* two = PlaceCandy(2, {1.5f, RestY(2)});
    host.Seconds(0.5);
    // Both modes wait at the same time, and each needs a tap of its own.
    board().OnAny();
    board().OnBigger();
    // The removal takes the tap; the enlarge pick is not offered the candy just removed.
    Tap(four);
    EXPECT_FALSE(board().DuringAny);
    EXPECT_TRUE(board().DuringBigger);
    // One pick is done but the other still waits, so the dropper, the hint and the marker on the
    // remaining candy must stay as they are.
    EXPECT_FALSE(emitter()->enabled());
    EXPECT_TRUE(MarkerShown(two));
    EXPECT_TRUE(Shown(board().pickHint));
    EXPECT_EQ(Effects("EnlargeEffect"), 0);
    Tap(two);
    EXPECT_FALSE(board().DuringBigger);
    EXPECT_TRUE(emitter()->enabled());
    EXPECT_FALSE(MarkerShown(two));
    EXPECT_FALSE(Shown(board().pickHint));
    host.Seconds(0.2);
    // This "4" is the former 2, enlarged; the 4 that was tapped first is gone.
    EXPECT_EQ(CandyNames(), std::vector<std::string>{"4"});
}

TEST_F(PowerUpsTest, APickModeDoesNotStartTwiceNorOnAnEmptyBoard) {
    // With no candy to pick, neither mode may begin, or the dropper would rest with nothing to end
    // the wait.
    board().OnAny();
    board().OnBigger();
    EXPECT_FALSE(board().DuringAny);
    EXPECT_FALSE(board().DuringBigger);
    EXPECT_TRUE(emitter()->enabled());
    EXPECT_FALSE(Shown(board().pickHint));
    EXPECT_EQ(Log::Count(kAnyLog), 0);

    PlaceCandy(4, {0, RestY(4)});
    board().OnAny();
    // A second call while the mode is on changes nothing, as the single log line shows.
    board().OnAny();
    EXPECT_TRUE(board().DuringAny);
    EXPECT_EQ(Log::Count(kAnyLog), 1);
}

TEST_F(PowerUpsTest, TheTapThatEndsAPickDoesNotDropTheHeldCandy) {
    // The fixture left the dropper empty, so it is given a candy to hold first.
    emitter()->GetObject();
    Ref<GameObject> held = emitter()->CurrentCircle;
    ASSERT_TRUE(held);
    const float heldX = held->transform.position().x;
    // Well to the side, so a tap that also reached the dropper could show up as a moved or dropped
    // candy.
    GameObject* candy = PlaceCandy(4, {2.0f, RestY(4)});
    host.Seconds(0.5);
    board().OnAny();
    Tap(candy);
    // Gives the dropper a few frames in which a late reaction to the tap would show.
    host.Frames(3);
    EXPECT_EQ(emitter()->CurrentCircle.get(), held.get());
    // A held candy has no parent; dropping it puts it under the board's list, as the end of the
    // test checks.
    EXPECT_EQ(held->parent(), nullptr);
    EXPECT_FLOAT_EQ(held->transform.position().x, heldX);
    // The next tap drops as usual.
    host.TapWorld({-1.0f, 0});
    EXPECT_FALSE(emitter()->CurrentCircle);
    EXPECT_EQ(held->parent(), board().AllActiveCircles.get());
}

// --- the saved stock ---------------------------------------------------------------------

TEST_F(PowerUpsTest, SpendingTheLastOneOffersAVideoForThatPowerUpInstead) {
    struct Case {
        int index;
        const char* key;
        const char* icon;
        // Points at the HUD label that shows this power-up's count.
        Ref<Text> PowerUpController::*label;
    };
    const Case cases[] = {
        {1, "PowerUp1", "powerup_remove", &PowerUpController::powerUp1Text},
        {2, "PowerUp2", "powerup_bigger", &PowerUpController::powerUp2Text},
        {3, "PowerUp3", "powerup_small", &PowerUpController::powerUp3Text},
    };
    // A fresh install starts with one of each.
    for (const Case& c : cases) EXPECT_EQ((stock().*c.label)->text, "1") << c.key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string used = "Power-Up " + std::to_string(c.index) + " used.";
        // The used line names its index, so its count needs no clearing between cases, while the
        // sound is shared by the three and does.
        Audio::ClearRecords();
        // The board is empty: the power-up is spent but starts nothing.
        Use(c.index);
        // The one in stock is gone although nothing started: the count is spent before the board
        // is asked.
        EXPECT_EQ(host.prefs().GetInt(c.key), 0);
        EXPECT_EQ((stock().*c.label)->text, "0");
        EXPECT_EQ(Log::Count(used), 1);
        EXPECT_EQ(Audio::CountOneShots(SFXController::Instance->usePowerUp->name), 1);
        EXPECT_FALSE(board().DuringAny);
        EXPECT_FALSE(board().DuringBigger);
        EXPECT_TRUE(emitter()->enabled());
        EXPECT_EQ(Consumed(c.index), 0);
        EXPECT_FALSE(Shown(stock().rewardedVideoPanel));
        EXPECT_FALSE(Shown(ui().PowerUpPanel));

        // Now the stock is 0, so the same button opens the offer. The count must not go below 0,
        // and the used line and sound must stay at one.
        Use(c.index);
        EXPECT_TRUE(Shown(stock().rewardedVideoPanel));
        EXPECT_FALSE(Shown(ui().PowerUpPanel));
        // The offer remembers the key, which decides what a later reward grants.
        EXPECT_EQ(stock().selectedPowerUp, c.key);
        ASSERT_TRUE(stock().rewardedPowerUpImage->sprite);
        EXPECT_NE(stock().rewardedPowerUpImage->sprite->path.find(c.icon), std::string::npos);
        EXPECT_EQ(host.prefs().GetInt(c.key), 0);
        EXPECT_EQ((stock().*c.label)->text, "0");
        EXPECT_EQ(Log::Count(used), 1);
        EXPECT_EQ(Audio::CountOneShots(SFXController::Instance->usePowerUp->name), 1);
        // Declining closes the panel, so the next power-up starts without an offer open.
        stock().SkipRewardedVideo();
        EXPECT_FALSE(Shown(stock().rewardedVideoPanel));
    }
}

TEST_F(PowerUpsTest, AStockSavedAtTheTopOfTheRangeStaysThereAfterAReward) {
    // One more would overflow the int, so the reward has to leave the count where it is.
    SavedPrefs::SetPowerUpCount(2, std::numeric_limits<int>::max());
    stock().ShowRewardedVideoPanel("PowerUp2");
    stock().RewardUserForVideo();
    EXPECT_EQ(SavedPrefs::PowerUpCount(2), std::numeric_limits<int>::max());
    EXPECT_EQ(stock().powerUp2Text->text, "2147483647");
}

TEST_F(PowerUpsTest, AWatchedVideoGrantsOneOfTheOfferedPowerUp) {
    struct Case {
        const char* offer;  // nullptr: the panel was never offered anything
        std::vector<int> counts;
    };
    // With no offer, or with a name that is none of the three, the reward still closes the panel
    // but grants nothing.
    const Case cases[] = {
        {"PowerUp1", {1, 0, 0}}, {"PowerUp2", {0, 1, 0}}, {"PowerUp3", {0, 0, 1}},
        {nullptr, {0, 0, 0}},    {"Coins", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offer ? c.offer : "no offer");
        // Starting from 0 makes the counts below exactly what the reward granted. It also leaves
        // no power-up 3 in stock, so that Use opens the offer and does not spend one.
        for (int i = 1; i <= 3; ++i) SavedPrefs::SetPowerUpCount(i, 0);
        // The choice outlasts the panel, so without this the case with no offer would grant the
        // one from the case before.
        stock().selectedPowerUp.clear();
        if (!c.offer)
            stock().rewardedVideoPanel->SetActive(true);
        else if (std::string(c.offer) == "PowerUp3")
            Use(3);  // the way the offer opens in play
        else
            stock().ShowRewardedVideoPanel(c.offer);
        ASSERT_TRUE(Shown(stock().rewardedVideoPanel));

        // No ad network here: the request finds no video and the offer stays open.
        Log::ClearCapture();
        stock().ShowRewardedVideoAd();
        EXPECT_EQ(Log::Count(LogLevel::Info, "AdsLogs_RewardBasedVideoNotLoaded"), 1);
        EXPECT_TRUE(Shown(stock().rewardedVideoPanel));

        // A reward of any type and amount grants exactly one.
        AdsManager::Instance->onRewardedVideoResult.Raise(RewardType::cash, 7);
        EXPECT_FALSE(Shown(stock().rewardedVideoPanel));
        const std::vector<std::string> labels = {
            stock().powerUp1Text->text, stock().powerUp2Text->text, stock().powerUp3Text->text};
        // All three are compared, in the saved counts and on the labels, so a grant to the wrong
        // power-up shows as well.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(SavedPrefs::PowerUpCount(i), c.counts[i - 1]) << "power-up " << i;
            EXPECT_EQ(labels[i - 1], std::to_string(c.counts[i - 1])) << "power-up " << i;
        }
    }
}

TEST_F(PowerUpsTest, ARewardHeardOnlyWhileEnabledGrantsTheOfferedOneEachTime) {
    SavedPrefs::SetPowerUpCount(3, 0);
    stock().ShowRewardedVideoPanel("PowerUp3");
    // Raised by hand, the event stands in for the ad network's answer and needs no open panel.
    RewardedVideoResultEvent& results = AdsManager::Instance->onRewardedVideoResult;
    results.Raise(RewardType::powerup, 1);
    EXPECT_EQ(SavedPrefs::PowerUpCount(3), 1);
    // The panel is closed now; a second reward grants the same power-up once more.
    results.Raise(RewardType::powerup, 1);
    EXPECT_EQ(SavedPrefs::PowerUpCount(3), 2);
    EXPECT_EQ(stock().powerUp3Text->text, "2");
    // A controller that is switched off does not hear the event.
    stock().SetEnabled(false);
    results.Raise(RewardType::powerup, 1);
    EXPECT_EQ(SavedPrefs::PowerUpCount(3), 2);
    // The reward raised meanwhile is not made up for: one more raise brings 3, not 4.
    stock().SetEnabled(true);
    results.Raise(RewardType::powerup, 1);
    EXPECT_EQ(SavedPrefs::PowerUpCount(3), 3);
}

TEST_F(PowerUpsTest, WithABoardUsingAPowerUpStartsIt) {
    PlaceCandy(4, {0, RestY(4)});
    host.Seconds(0.5);
    Use(1);
    EXPECT_EQ(Log::Count(kAnyLog), 1);
    EXPECT_TRUE(board().DuringAny);
    // The first pick is still waiting; a different power-up can start beside it.
    Use(2);
    EXPECT_TRUE(board().DuringBigger);
    EXPECT_EQ(host.prefs().GetInt(PrefKey::PowerUp1), 0);
    EXPECT_EQ(host.prefs().GetInt(PrefKey::PowerUp2), 0);
}

// The stock lives in the saved preferences, not in the controller: a value written there
// is what the HUD shows and spends, and a spend survives a restart.
TEST(PowerUpStockTest, TheCountsAreTheSavedOnes) {
    RegisterPlayScenes();
    const std::string dir = FreshTempFolder("power_up_stock").string();
    ASSERT_FALSE(dir.empty());
    {
        HeadlessHost::Options options;
        options.dataDir = dir;
        HeadlessHost host(options);
        // Written before the scene loads, so the labels have to come from the store from the
        // start.
        host.prefs().SetInt(PrefKey::PowerUp1, 3);
        host.prefs().SetInt(PrefKey::PowerUp3, 7);
        host.LoadScene("FreeMode");
        host.Frame();
        PowerUpController& stock = *GameController::Instance->uiController->powerUpController;
        EXPECT_EQ(stock.powerUp1Text->text, "3");
        // This key was not written, so it shows the one that a new player starts with.
        EXPECT_EQ(stock.powerUp2Text->text, "1");
        EXPECT_EQ(stock.powerUp3Text->text, "7");
        EXPECT_EQ(stock.powerUp2Count(), 1);
        host.prefs().SetInt(PrefKey::PowerUp2, 5);  // written behind the controller's back
        EXPECT_EQ(stock.powerUp2Count(), 5);
        stock.UsePowerUp2();
        stock.UsePowerUp1();
        // Spent from the 5 written to the store, not from the 1 the label showed before.
        EXPECT_EQ(stock.powerUp2Text->text, "4");
        host.Frame();
        host.RestartPrefs();
        // 3 less the one spent; the untouched third count must come back as 7.
        EXPECT_EQ(host.prefs().GetInt(PrefKey::PowerUp1), 2);
        EXPECT_EQ(host.prefs().GetInt(PrefKey::PowerUp2), 4);
        EXPECT_EQ(host.prefs().GetInt(PrefKey::PowerUp3), 7);
    }
    // Runs after the inner block has ended the host, which was using this folder.
    std::filesystem::remove_all(dir);
}

}  // namespace
