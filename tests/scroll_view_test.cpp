// A scroll view on the headless host: a card of ten buttons, taller than the screen, over a
// backdrop that catches presses. A drag moves the card and takes the tap it began as, the
// wheel moves it within its range, the arrow keys reach buttons scrolled out of view and
// bring them in, the bar shows where the visible part is, and a card that fits never moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "tests/temp_folder.h"

namespace {

constexpr int kButtons = 10;
constexpr float kSpacing = 400;  // between the buttons' centres, in pixels

float Top(const Rect& r) {
    return r.y + r.height;
}

Vector2 Centre(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// A 1080×1920 screen and canvas (one canvas unit = one pixel); the card is centred on the
// backdrop, kButtons × kSpacing tall (or one button's height when short).
class ScrollViewTest : public ::testing::Test {
  protected:
    void Open(bool tall) {
        SceneManager::RegisterScene("ScrollViewTest", [this, tall](Scene&) { Build(tall); });
        host_.LoadScene("ScrollViewTest");
        host_.Frames(3);
    }

    void Build(bool tall) {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* backdrop = MakeStretch("Backdrop", canvas);
        backdrop->AddComponent<Image>()->color = Color(0, 0, 0, 0.5f);
        view_ = backdrop->AddComponent<ScrollView>();
        const float height = tall ? kButtons * kSpacing : 300;
        GameObject* card = MakeRect("Card", backdrop, {0.5f, 0.5f}, {0, 0}, {800, height});
        card->AddComponent<Image>();
        view_->content = RectOf(card);
        for (int i = 0; i < (tall ? kButtons : 1); ++i) {
            GameObject* b = MakeRect("Button" + std::to_string(i), card, {0.5f, 1},
                                     {0, -kSpacing / 2 - i * kSpacing}, {600, 200});
            b->AddComponent<Image>();
            auto* button = b->AddComponent<Button>();
            button->onClick.AddListener([this, i] { clicks_.push_back(i); });
            buttons_.push_back(button);
        }
    }

    Rect CardRect() const { return view_->content->ScreenRect(); }
    Rect ButtonRect(int i) const {
        return buttons_[static_cast<std::size_t>(i)]->GetComponent<RectTransform>()->ScreenRect();
    }
    bool Seen(const Rect& r) const {
        const Rect seen = view_->VisibleRect();
        return r.y >= seen.y - 0.5f && Top(r) <= Top(seen) + 0.5f;
    }
    // A press, a move of dy pixels in steps of a frame each, and a release.
    void Drag(Vector2 from, float dy, int steps = 6) {
        host_.Press(from);
        host_.Frame();
        for (int i = 1; i <= steps; ++i) {
            host_.Move({from.x, from.y + dy * i / steps});
            host_.Frame();
        }
        host_.Release();
        host_.Frame();
        host_.Frame();
    }
    bool CueShown() const {
        const GameObject* thumb = view_->gameObject()->FindChild("ScrollThumb");
        return thumb && thumb->activeSelf();
    }

    HeadlessHost host_;
    ScrollView* view_ = nullptr;
    std::vector<Button*> buttons_;
    std::vector<int> clicks_;
};

TEST_F(ScrollViewTest, ADragMovesTheCardAndIsNoTapWhileAShortPressStillTaps) {
    Open(true);
    ASSERT_TRUE(view_->Scrollable());
    // The card rests inside its range: its top at the visible top.
    EXPECT_NEAR(Top(CardRect()), Top(view_->VisibleRect()), 0.5f);
    EXPECT_TRUE(CueShown());
    const Rect before = CardRect();
    const Vector2 onFirst = Centre(ButtonRect(0));
    Drag(onFirst, 300);
    EXPECT_NEAR(CardRect().y - before.y, 300, 0.5f);
    EXPECT_TRUE(clicks_.empty()) << "the drag began on a button and must not press it";
    // A press that barely moves is a tap.
    host_.Press(Centre(ButtonRect(2)));
    host_.Frame();
    host_.Move(Centre(ButtonRect(2)) + Vector2(0, 4));
    host_.Frame();
    host_.Release();
    host_.Frame();
    EXPECT_EQ(clicks_, std::vector<int>{2});
    // Dragged back past the top, the card stops with its top at the visible top.
    Drag({540, 900}, -2000);
    EXPECT_NEAR(Top(CardRect()), Top(view_->VisibleRect()), 0.5f);
}

TEST_F(ScrollViewTest, TheWheelScrollsWithinTheRangeAndTheBarFollows) {
    Open(true);
    host_.Move({540, 960});
    const GameObject* thumb = view_->gameObject()->FindChild("ScrollThumb");
    ASSERT_NE(thumb, nullptr);
    const float thumbAtTop = Top(RectOf(thumb)->ScreenRect());
    const float atTop = CardRect().y;
    host_.Wheel(-1);  // towards the player: down the page
    host_.Frame();
    EXPECT_NEAR(CardRect().y - atTop, view_->wheelStep * view_->VisibleRect().height, 0.5f);
    EXPECT_LT(Top(RectOf(thumb)->ScreenRect()), thumbAtTop);
    host_.Wheel(-100);
    host_.Frame();
    EXPECT_NEAR(CardRect().y, view_->VisibleRect().y, 0.5f) << "stops with its bottom shown";
    EXPECT_TRUE(Seen(ButtonRect(kButtons - 1)));
    EXPECT_NEAR(RectOf(thumb)->ScreenRect().y, view_->VisibleRect().y, 1);
    host_.Wheel(100);
    host_.Frame();
    EXPECT_NEAR(Top(CardRect()), Top(view_->VisibleRect()), 0.5f) << "and its top";
}

// Down goes from button to button, each brought into view as it takes the focus; Up goes
// back to the first. The controls out of view count as reachable.
TEST_F(ScrollViewTest, TheKeysReachButtonsOutOfViewAndBringThemIn) {
    Open(true);
    ASSERT_FALSE(Seen(ButtonRect(kButtons - 1)));
    const auto reachable = KeyNavigation::ReachableControls();
    EXPECT_EQ(reachable.size(), static_cast<std::size_t>(kButtons));
    const std::filesystem::path folder = FreshTempFolder("scroll_view");
    ASSERT_FALSE(folder.empty());
    const std::string trace = (folder / "trace.jsonl").string();
    ASSERT_TRUE(Trace::Open(trace));
    for (int i = 0; i < kButtons; ++i) {
        host_.Key(KeyCode::DownArrow);
        host_.Frames(2);
        ASSERT_EQ(EventSystem::currentSelectedGameObject(), buttons_[i]->gameObject()) << i;
        EXPECT_TRUE(Seen(ButtonRect(i))) << "button " << i;
    }
    for (int i = kButtons - 2; i >= 0; --i) {
        host_.Button(PadButton::DpadUp);
        host_.Frames(2);
        EXPECT_TRUE(Seen(ButtonRect(i))) << "button " << i;
    }
    host_.Key(KeyCode::Return);
    host_.Frame();
    EXPECT_EQ(clicks_, std::vector<int>{0});
    Trace::Close();
    std::ifstream in(trace);
    std::string line;
    int focusScrolls = 0;
    while (std::getline(in, line))
        if (line.find("\"scroll\"") != std::string::npos &&
            line.find("\"by\":\"focus\"") != std::string::npos)
            ++focusScrolls;
    EXPECT_GT(focusScrolls, 0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST_F(ScrollViewTest, ACardThatFitsNeverMovesAndShowsNoBar) {
    Open(false);
    EXPECT_FALSE(view_->Scrollable());
    const Rect before = CardRect();
    Drag({540, 700}, 400);
    host_.Move({540, 960});
    host_.Wheel(-3);
    host_.Frame();
    view_->ScrollBy(200);
    view_->ScrollToTop();
    EXPECT_EQ(CardRect().y, before.y);
    EXPECT_FALSE(CueShown());
}

}  // namespace
