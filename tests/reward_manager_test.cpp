// The reward reveal panel of the gallery: each showing replaces the last one's entries with
// one to three new ones drawn from the list, each "+" and its amount, laid out in a row.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "rules/reward_manager.h"
#include "scenes/gallery_scene.h"

namespace {

// Loads the gallery scene and shows its reward panel again and again, checking the entries found
// under the row. SetUp finds the panel and its RewardManager, Show turns the panel off and on, and
// Entries and Amount read the result back. The pointers belong to the scene held by the fixture's
// host, so they last for one test.
class RewardManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGalleryScene();
        host.LoadScene("Gallery");
        host.Frame();
        GameObject* canvas = SceneManager::GetActiveScene().FindRoot("Canvas");
        panel = canvas->FindChild("RewardPanel");
        ASSERT_TRUE(panel);
        rewards = panel->GetComponent<RewardManager>();
    }
    // Shows the panel as its button does, and lets a frame pass.
    void Show() {
        // Turned off first, so that turning it on is a real change even when the panel is already
        // out; a new set of entries comes with that change.
        panel->SetActive(false);
        panel->SetActive(true);
        host.Frame();
    }
    // The entries under the row that are still there.
    std::vector<GameObject*> Entries() const {
        // An object marked for destruction can still be in its parent's list, so the last
        // showing's entries have to be filtered out.
        std::vector<GameObject*> out;
        for (const auto& c : rewards->rewardContainer->children())
            if (!c->IsPendingDestroy()) out.push_back(c.get());
        return out;
    }
    static std::string Amount(const GameObject* entry) {
        return entry->FindChild("RewardAmountText")->GetComponent<Text>()->text;
    }

    HeadlessHost host;
    GameObject* panel = nullptr;
    RewardManager* rewards = nullptr;
};

TEST_F(RewardManagerTest, EachShowingLeavesOnlyItsOwnOneToThreeEntriesFromTheList) {
    std::set<int> counts;
    std::set<std::string> shown;
    // Amount and image path are joined in one string, such as "+50 " and the path, so an entry
    // with one item's image and another's amount is not found.
    std::set<std::string> offered;
    for (const RewardItem& item : rewards->allRewards)
        offered.insert("+" + std::to_string(item.amount) + " " + item.image->path);
    // The number of entries is drawn anew each time. If the three counts are equally likely, the
    // chance that 40 showings miss one of them is below one in a million.
    for (int showing = 0; showing < 40; ++showing) {
        Show();
        const std::vector<GameObject*> entries = Entries();
        ASSERT_GE(entries.size(), 1u);
        ASSERT_LE(entries.size(), 3u);
        ASSERT_EQ(static_cast<int>(entries.size()), rewards->numberOfRewards);
        ASSERT_EQ(rewards->instantiatedRewards.size(), entries.size());
        counts.insert(rewards->numberOfRewards);
        for (GameObject* e : entries) {
            const std::string what =
                Amount(e) + " " + e->FindChild("RewardImage")->GetComponent<Image>()->sprite->path;
            EXPECT_TRUE(offered.count(what)) << what;
            shown.insert(what);
        }
        // A row, left to right, no entry over another.
        for (size_t i = 1; i < entries.size(); ++i)
            EXPECT_GT(RectOf(entries[i])->ScreenRect().x,
                      RectOf(entries[i - 1])->ScreenRect().x +
                          RectOf(entries[i - 1])->ScreenRect().width - 1);
    }
    EXPECT_EQ(counts, (std::set<int>{1, 2, 3}));
    EXPECT_GT(shown.size(), 1u);
}

TEST_F(RewardManagerTest, WithOneItemEveryEntryShowsItAndZeroShowsPlusZero) {
    rewards->allRewards = {{rewards->allRewards[0].image, 0}};
    for (int showing = 0; showing < 5; ++showing) {
        Show();
        for (GameObject* e : Entries()) {
            EXPECT_EQ(Amount(e), "+0");
            EXPECT_EQ(e->FindChild("RewardImage")->GetComponent<Image>()->sprite,
                      rewards->allRewards[0].image);
        }
    }
    // The entries already out are not looked at again; the new amount is expected from the next
    // showing.
    rewards->allRewards[0].amount = 50;
    Show();
    EXPECT_EQ(Amount(Entries()[0]), "+50");
}

TEST_F(RewardManagerTest, HidingThePanelLeavesItsEntriesUntilTheNextShowing) {
    Show();
    const std::vector<GameObject*> before = Entries();
    panel->SetActive(false);
    host.Frame();
    // The vectors hold pointers, so this asks for the very same objects and not just for equal
    // ones.
    EXPECT_EQ(Entries(), before);
}

}  // namespace
