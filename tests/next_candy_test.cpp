// The next candy beside the dropper: on every draw of a free game it shows what the draw
// gives, also when the slot it drew has run dry by then; its setting hides it and turns it
// on again in a running game, and is saved.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "frontend/settings_panel_controller.h"
#include "merge/emitter_controller.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace {

class NextCandyTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        GameController::TargetName = "256";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        SavedPrefs::ResetWarnings();
    }
    EmitterController& Start(HeadlessHost& host, const char* scene = "FreeMode") {
        host.LoadScene(scene);
        host.Frame();
        return *EmitterController::Instance;
    }
    // Waits for the next held candy; null when none comes (the game ended).
    static GameObject* NextHeld(HeadlessHost& host, EmitterController& emitter) {
        for (int f = 0; f < 90 && !emitter.HoldsCandy(); ++f) host.Frame();
        return emitter.CurrentCircle.get();
    }
};

TEST_F(NextCandyTest, ThePreviewIsTheCandyOfEveryDrawOfAFreeGame) {
    HeadlessHost host;
    EmitterController& emitter = Start(host);
    ASSERT_TRUE(emitter.previewOn());
    ASSERT_TRUE(emitter.previewCard->activeInHierarchy());
    int checked = 0;
    for (int drop = 0; drop < 40 && emitter.HoldsCandy(); ++drop) {
        // Now and then the slot the preview drew from runs dry before its turn: the draw
        // falls to the next slot with stock, and the preview has already moved there.
        const std::string shown = emitter.previewValue();
        if (drop % 5 == 4) {
            for (int k = 0; k < 3; ++k) {
                if (emitter.Prefab[k]->name == shown && emitter.AvailablesCount[k] > 0) {
                    // The other slots get what this one had, so the game goes on.
                    emitter.AvailablesCount[(k + 1) % 3] += emitter.AvailablesCount[k];
                    emitter.AvailablesCount[k] = 0;
                    emitter.UpdateText();
                    EXPECT_NE(emitter.previewValue(), shown) << "drop " << drop;
                }
            }
        }
        // Spread over the jar, so the pile stays low for forty drops.
        for (int step = 0; step < drop % 9; ++step) emitter.NudgeHeld(drop % 2 ? 1 : -1);
        emitter.DropHeld();
        // Frame by frame until the next candy is drawn. A merge's refill may change the
        // preview while the dropper waits, so the draw is held against what showed just
        // before it, when no refill came in the same frame.
        for (int f = 0; f < 90 && !emitter.HoldsCandy(); ++f) {
            const std::string due = emitter.previewValue();
            const std::vector<int> before = emitter.AvailablesCount;
            host.Frame();
            if (!emitter.HoldsCandy()) continue;
            int taken = 0;
            for (int k = 0; k < 3; ++k) taken += before[k] - emitter.AvailablesCount[k];
            if (taken != 1) break;  // a refill in the very frame of the draw: not a fair check
            EXPECT_EQ(emitter.CurrentCircle->name, due) << "drop " << drop;
            ++checked;
        }
        if (const std::string now = emitter.previewValue(); !now.empty()) {
            // The picture is the candy's own, in the pack in use.
            const int slot = now == "2" ? 0 : now == "4" ? 1 : 2;
            EXPECT_EQ(emitter.previewImage->sprite,
                      emitter.Prefab[slot]->GetComponent<SpriteRenderer>()->sprite);
        }
    }
    EXPECT_GE(checked, 20) << "the game ended early: " << GameController::IsGameOver();
}

TEST_F(NextCandyTest, OnOrOffTheSameSeedDealsTheSameCandies) {
    // The candies held one after another in a free game, with the card shown or hidden,
    // and with it turned off and on again half way.
    const auto deal = [this](int mode) {
        SavedPrefs::SetShowNextCandy(mode != 0);
        HeadlessHost host;
        EmitterController& emitter = Start(host);
        std::vector<std::string> held;
        for (int drop = 0; drop < 24 && emitter.HoldsCandy(); ++drop) {
            held.push_back(emitter.CurrentCircle->name);
            if (mode == 2 && drop == 10) emitter.SetPreview(false);
            if (mode == 2 && drop == 14) emitter.SetPreview(true);
            for (int step = 0; step < drop % 9; ++step) emitter.NudgeHeld(drop % 2 ? 1 : -1);
            emitter.DropHeld();
            NextHeld(host, emitter);
        }
        return held;
    };
    const std::vector<std::string> shown = deal(1);
    ASSERT_GE(shown.size(), 10u);
    EXPECT_EQ(deal(0), shown);
    EXPECT_EQ(deal(2), shown);
}

TEST_F(NextCandyTest, WithTheStockOutThePreviewShowsNothingAndTheGameEndsAsBefore) {
    HeadlessHost host;
    EmitterController& emitter = Start(host);
    emitter.AvailablesCount = {0, 0, 0};
    emitter.UpdateText();
    EXPECT_EQ(emitter.previewValue(), "");
    EXPECT_FALSE(emitter.previewImage->enabled());
    emitter.DropHeld();
    host.Seconds(1.5);
    EXPECT_TRUE(GameController::IsGameOver());
}

TEST_F(NextCandyTest, TheSettingHidesThePreviewIsSavedAndTheTraceFollowsIt) {
    const std::filesystem::path dir = FreshTempFolder("next_candy");
    ASSERT_FALSE(dir.empty());
    const std::string trace = (dir / "trace.jsonl").string();
    ASSERT_TRUE(Trace::Open(trace));
    {
        HeadlessHost host;
        SavedPrefs::SetShowNextCandy(false);
        EmitterController& emitter = Start(host);
        EXPECT_FALSE(emitter.previewOn());
        EXPECT_FALSE(emitter.previewCard->activeInHierarchy());
        EXPECT_EQ(emitter.previewValue(), "");
        emitter.DropHeld();
        ASSERT_NE(NextHeld(host, emitter), nullptr);

        // Turned on from the settings panel in the running game: the card shows at once.
        auto* ui = FindObjectOfType<SettingsPanelController>();
        ASSERT_NE(ui, nullptr);
        ui->ChangePreviewStatus();
        EXPECT_TRUE(SavedPrefs::ShowNextCandy());
        // Its value is the candy the next draw gives, from the slots drawn ahead all along.
        EXPECT_GE(emitter.nextSlot(), 0);
        EXPECT_TRUE(emitter.previewCard->activeInHierarchy());
        const std::string shown = emitter.previewValue();
        EXPECT_FALSE(shown.empty());
        emitter.DropHeld();
        GameObject* held = NextHeld(host, emitter);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->name, shown);
    }
    Trace::Close();
    std::ifstream in(trace);
    std::vector<std::string> previews;
    bool settingSeen = false;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j["event"] == "preview") previews.push_back(j["value"].get<std::string>());
        if (j["event"] == "setting" && j["key"] == "ShowNextCandy" && j["value"] == "true")
            settingSeen = true;
    }
    EXPECT_TRUE(settingSeen);
    ASSERT_FALSE(previews.empty()) << "no preview while it was off, one as it came on";
    std::filesystem::remove_all(dir);
}

}  // namespace
