// Dialogs the ad service opens on a small scene of their own: the rate-us dialog and its
// saved answer, what each named dialog's buttons do, the self-closing dialog, the picture
// or the centred description, the slides, and texts that follow the player's language.
#include <gtest/gtest.h>

#include <string>

#include "ads/ads_manager.h"
#include "ads/dialog_box.h"
#include "localization/localization_manager.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/application.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"

namespace {

// Runs the ad service's dialogs in a headless scene made of the run services and one canvas named
// Canvas. Every test starts from a newly loaded scene with one frame run, opens a dialog through
// AdsManager, advances time with the host, and then reads the dialog's fields, the saved prefs,
// the opened URLs or the captured log. A press is aimed at a screen position, so the tests wait
// 0.6 seconds for the slide to end first. Once a dialog may be gone, it is looked up again by
// name, because the old pointer would dangle.
void BuildRoom(Scene&) {
    BuildRunServices();
    Kit::MakeCanvas("Canvas", 0);
}

class DialogBoxTest : public ::testing::Test {
  protected:
    // Registration happens once for the suite, while the scene itself is loaded anew in SetUp for
    // each test.
    static void SetUpTestSuite() { SceneManager::RegisterScene("DialogRoom", BuildRoom); }
    void SetUp() override {
        host.LoadScene("DialogRoom");
        host.Frame();  // English is loaded
        // Clearing comes last so that the log counts in the tests start after the load and its
        // first frame.
        Log::ClearCapture();
    }
    AdsManager& ads() { return *AdsManager::Instance; }
    // Null covers three cases: no root named Canvas, no child of that name, or a child already
    // marked for destruction. It searches Canvas only, so a dialog placed under another canvas is
    // not found here.
    static DialogBox* Open(const std::string& name) {
        GameObject* canvas = SceneManager::GetActiveScene().FindRoot("Canvas");
        GameObject* o = canvas ? canvas->FindChild(name) : nullptr;
        return o && !o->IsPendingDestroy() ? o->GetComponent<DialogBox>() : nullptr;
    }
    static std::string Caption(const Ref<Button>& b) {
        return b->gameObject()->GetComponentInChildren<Text>(true)->text;
    }
    // A press and release at the button's centre, once the dialog has slid in.
    void Press(const Ref<Button>& b) {
        // The press and the release each get a frame of their own, so the input code sees the
        // button go down and then up. Two frames pass in total, which the timings after a press
        // have to allow for.
        host.Press(RectOf(b->gameObject())->ScreenCenter());
        host.Frame();
        host.Release();
        host.Frame();
    }
    // Zero is the dialog's resting place, and positive values are above it.
    static float DialogY(const DialogBox* box) { return box->dialog->anchoredPosition.y; }

    HeadlessHost host;
};

// After the slide-in and the press, the dialog is still there at 0.25 seconds and gone at 0.35, so
// the slide-out ends between the two. The stored answer is what the second ShowRateUsDialog call
// is tested against.
TEST_F(DialogBoxTest, RateUsAcceptedOpensTheStorePageIsGoneSoonAfterAndIsNeverOfferedAgain) {
    ads().ShowRateUsDialog();
    DialogBox* box = Open("RateUs");
    ASSERT_TRUE(box);
    // The pause panel's words: one question for a rating in the whole game.
    EXPECT_EQ(box->heading->text, "Enjoying it?");
    EXPECT_EQ(box->description->text, "A rating helps other candy lovers find the jar.");
    EXPECT_EQ(Caption(box->positiveButton), "Rate now");
    EXPECT_EQ(Caption(box->negativeButton), "Later");
    EXPECT_FALSE(box->displayImage->gameObject()->activeSelf());
    host.Seconds(0.6);
    Press(box->positiveButton);
    ASSERT_EQ(Application::OpenedURLs().size(), 1u);
    EXPECT_EQ(Application::OpenedURLs()[0],
              Application::storeDetailsAddress + "?id=" + UrlEncode(Application::identifier));
    // The answer is saved as the string "true", so code that reads it must compare text.
    EXPECT_EQ(host.prefs().GetString(PrefKey::RateUsPressed), "true");
    EXPECT_TRUE(box->closing());
    host.Seconds(0.25);
    EXPECT_TRUE(Open("RateUs")) << "still sliding out";
    host.Seconds(0.1);
    EXPECT_FALSE(Open("RateUs"));
    ads().ShowRateUsDialog();
    host.Frame();
    EXPECT_FALSE(Open("RateUs"));
    EXPECT_EQ(Application::OpenedURLs().size(), 1u);
}

TEST_F(DialogBoxTest, RateUsDeclinedStoresNothingAndIsOfferedAgain) {
    ads().ShowRateUsDialog();
    DialogBox* box = Open("RateUs");
    ASSERT_TRUE(box);
    host.Seconds(0.6);
    Press(box->negativeButton);
    EXPECT_TRUE(box->closing());
    // Checks for the key itself, not its value: declining must write nothing at all, or the dialog
    // would not be offered again.
    EXPECT_FALSE(host.prefs().HasKey(PrefKey::RateUsPressed));
    EXPECT_TRUE(Application::OpenedURLs().empty());
    host.Seconds(0.4);
    EXPECT_FALSE(Open("RateUs"));
    ads().ShowRateUsDialog();
    // The dialog is found straight after the call, with no frame in between.
    EXPECT_TRUE(Open("RateUs"));
}

TEST_F(DialogBoxTest, EachNamedDialogsButtonsCloseItOrNot) {
    struct Case {
        const char* name;
        bool positiveCloses, negativeCloses;
    };
    // Six names with two buttons each give twelve dialogs. "Anything" stands for an unknown name,
    // and "rateus" shows that case matters: its positive button neither closes the dialog nor
    // opens the store, unlike that of "RateUs".
    const Case cases[] = {
        {"VideoNotAvailable", true, true}, {"Consent", true, true},
        {"FreeHealthKits", false, true},   {"FreeGrenades", false, true},
        {"Anything", false, false},        {"rateus", false, false},
    };
    for (const Case& c : cases) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (positive ? " positive" : " negative"));
            DialogBox* box = ads().ShowDialogBox(c.name, "Heading", "Text", "OK", "Back");
            ASSERT_TRUE(box);
            host.Seconds(0.6);
            Press(positive ? box->positiveButton : box->negativeButton);
            EXPECT_EQ(box->closing(), positive ? c.positiveCloses : c.negativeCloses);
            // Dialogs whose button does nothing would stay open and could take the next press, so
            // each is removed before the next one opens. The pointer is still good here because a
            // closing dialog needs over 0.25 seconds to go.
            Destroy(box->gameObject());
            host.Frame();
        }
    }
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_FALSE(host.prefs().HasKey(PrefKey::RateUsPressed));
}

TEST_F(DialogBoxTest, WithoutAPositiveNameItHasNoButtonsAndClosesItselfAfterTwoSeconds) {
    DialogBox* box = ads().ShowDialogBox("Saved", "Saved!", "Your game is saved.", "", "Back");
    ASSERT_TRUE(box);
    EXPECT_EQ(Log::Count(LogLevel::Info, "hello"), 1);
    EXPECT_TRUE(box->autoDestruct);
    EXPECT_EQ(box->destructTime, 2);
    EXPECT_FALSE(box->positiveButton->gameObject()->activeSelf());
    // The negative button is hidden too, although a caption was passed for it.
    EXPECT_FALSE(box->negativeButton->gameObject()->activeSelf());
    // The timer is bracketed: not closing at 1.9 seconds, closing at 2.05, and gone at 2.4 once
    // the slide-out has ended.
    host.Seconds(1.9);
    EXPECT_FALSE(box->closing());
    host.Seconds(0.15);
    EXPECT_TRUE(box->closing());
    host.Seconds(0.35);
    EXPECT_FALSE(Open("Saved"));
}

TEST_F(DialogBoxTest, ItSlidesInFromAboveTheScreenAndBackOut) {
    DialogBox* box = ads().ShowDialogBox("Slide", "Heading", "Text", "OK", "Back");
    ASSERT_TRUE(box);
    // 1920 canvas units above its place: the screen's height at the canvas's scale.
    EXPECT_FLOAT_EQ(box->SlideDistance(), 1920);
    EXPECT_FLOAT_EQ(DialogY(box), 1920);
    // A quarter of a second in, the dialog has moved; at 0.55 seconds it is within half a unit of
    // its place.
    host.Seconds(0.25);
    EXPECT_LT(DialogY(box), 1920);
    host.Seconds(0.3);
    EXPECT_NEAR(DialogY(box), 0, 0.5f);
    EXPECT_NEAR(box->dialog->anchoredPosition.x, 0, 0.001f);
    // An unknown name's buttons do nothing, so it closes only by its own timer here.
    box->autoDestruct = true;
    // Setting the details again with autoDestruct on starts the timer even though a positive
    // caption is given. At 2.1 seconds the two-second timer has fired about 0.1 seconds ago, so
    // the dialog is still sliding and box is still valid.
    box->SetDialogBoxDetails("Slide", "Heading", "Text", "OK", "Back", nullptr);
    host.Seconds(2.1);
    EXPECT_TRUE(box->closing());
    EXPECT_GT(DialogY(box), 100) << "on its way up";
}

TEST_F(DialogBoxTest, APictureShowsBesideTheDescriptionElseTheDescriptionMovesToTheMiddle) {
    auto picture = Sprite::FromResource("star", "art/ui/star.svg", {1, 1}, 128, 96);
    DialogBox* with = ads().ShowDialogBox("WithPicture", "H", "D", "OK", "Back", picture);
    ASSERT_TRUE(with);
    EXPECT_TRUE(with->displayImage->gameObject()->activeSelf());
    EXPECT_EQ(with->displayImage->overrideSprite, picture);
    // The image takes the sprite's own 128 by 96 size.
    EXPECT_EQ(RectOf(with->displayImage->gameObject())->sizeDelta, Vector2(128, 96));
    const Vector2 beside = RectOf(with->description->gameObject())->anchoredPosition;
    EXPECT_GT(beside.x, 0);

    DialogBox* without = ads().ShowDialogBox("WithoutPicture", "H", "D", "OK", "Back");
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->displayImage->gameObject()->activeSelf());
    const Vector2 middle = RectOf(without->description->gameObject())->anchoredPosition;
    // Only x changes: the description moves to 0 and keeps the height it has beside a picture.
    EXPECT_EQ(middle, Vector2(0, beside.y));
}

TEST_F(DialogBoxTest, KeysFollowThePlayersLanguageAndOtherTextsShowAsTheyAre) {
    DialogBox* box =
        ads().ShowDialogBox("Mixed", "rate.title", "Just a text", "common.yes", "Back");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->heading->text, "Enjoying it?");
    EXPECT_EQ(box->description->text, "Just a text");
    LocalizationManager& languages = *LocalizationManager::instance;
    // No frame runs after this call, so the open dialog's texts must change within it.
    languages.LoadLocalizedText("Korean", 1);
    EXPECT_EQ(box->heading->text, languages.GetLocalizedValue("rate.title"));
    // Without this check, the line above would also pass if both sides had stayed English.
    EXPECT_NE(box->heading->text, "Enjoying it?");
    EXPECT_EQ(Caption(box->positiveButton), "네");
    EXPECT_EQ(box->description->text, "Just a text");
    EXPECT_EQ(Caption(box->negativeButton), "Back");
}

TEST_F(DialogBoxTest, AnOpenDialogListensToTheRewardEventUntilItCloses) {
    // Others may listen to the event as well, so the test compares against a count taken
    // beforehand.
    const int before = ads().onRewardedVideoResult.Count();
    DialogBox* box = ads().ShowDialogBox("Consent", "H", "D", "OK", "Back");
    ASSERT_TRUE(box);
    EXPECT_EQ(ads().onRewardedVideoResult.Count(), before + 1);
    ads().onRewardedVideoResult.Raise(RewardType::gold, 1);  // heard, and nothing happens
    EXPECT_FALSE(box->closing());
    host.Seconds(0.6);
    Press(box->positiveButton);
    // The dialog stops listening when it starts to close, not when it is destroyed: it is still
    // sliding out at this point.
    EXPECT_EQ(ads().onRewardedVideoResult.Count(), before);
}

TEST_F(DialogBoxTest, DialogsGoUnderTheLastActiveCanvasOfOrderMinus999OrMore) {
    Kit::MakeCanvas("Front", 5);
    Kit::MakeCanvas("Later", -999);
    Kit::MakeCanvas("Behind", -1000);
    Kit::MakeCanvas("Hidden", 3)->SetActive(false);
    // Forgets the canvas in use, so the next dialog has to search again. Later wins although Front
    // has a higher order, because the last one that qualifies is taken; Behind fails on its order
    // and Hidden because it is inactive.
    ads().SetCanvas(nullptr);
    DialogBox* box = ads().ShowDialogBox("Consent", "H", "D", "OK", "Back");
    ASSERT_TRUE(box);
    EXPECT_EQ(ads().GetCanvas()->gameObject()->name, "Later");
    EXPECT_EQ(box->gameObject()->parent()->name, "Later");
    // A canvas that is set stays in use while it lives.
    GameObject* front = SceneManager::GetActiveScene().FindRoot("Front");
    ads().SetCanvas(front->GetComponent<Canvas>());
    EXPECT_EQ(ads().ShowDialogBox("Consent", "H", "D", "OK", "Back")->gameObject()->parent(),
              front);
}

TEST_F(DialogBoxTest, WithNoCanvasNoDialogIsPlaced) {
    Destroy(SceneManager::GetActiveScene().FindRoot("Canvas"));
    // Destroy takes effect at the end of a frame, so without this one the canvas could still be
    // found.
    host.Frame();
    ads().SetCanvas(nullptr);
    EXPECT_EQ(ads().ShowDialogBox("Consent", "H", "D", "OK", "Back"), nullptr);
    EXPECT_EQ(Log::Count(LogLevel::Warning,
                         "The dialog Consent has no canvas to open on; it is not shown"),
              1);
}

}  // namespace
