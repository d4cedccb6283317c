// The UI event system on the headless host: what a press selects, what it clears, that
// presses on UI never reach world code, button clicks, slider drags and the input field's
// editing rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace {

// World code as the dropper would read the pointer.
class PointerWatcher : public Component {
  public:
    int downs = 0, helds = 0, ups = 0;
    void Update() override {
        downs += Input::GetMouseButtonDown(0) ? 1 : 0;
        helds += Input::GetMouseButton(0) ? 1 : 0;
        ups += Input::GetMouseButtonUp(0) ? 1 : 0;
    }
};

RectTransform* Box(const std::string& name, GameObject* parent, Vector2 center, Vector2 size) {
    GameObject* o = GameObject::Create(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = center;
    rt->sizeDelta = size;
    return rt;
}

// A 1080×1920 screen and canvas (one canvas unit = one pixel) with a button, a slider,
// an input field and a plain panel; pixel positions are easy to read.
class UiEventSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneManager::RegisterScene("UiEventSystemTest", [this](Scene&) { Build(); });
        host_.LoadScene("UiEventSystemTest");
        host_.Frame();
    }

    void Build() {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();

        RectTransform* b = Box("Button", canvas, {300, 1500}, {200, 100});
        b->gameObject()->AddComponent<Image>();
        button_ = b->gameObject()->AddComponent<Button>();
        button_->onClick.AddListener([this] { ++clicks_; });
        Box("Label", b->gameObject(), {100, 50}, {200, 100})
            ->gameObject()
            ->AddComponent<Text>()
            ->text = "Go";

        panel_ = Box("Panel", canvas, {800, 1500}, {300, 300})->gameObject();
        panel_->AddComponent<Image>();

        RectTransform* s = Box("Slider", canvas, {540, 1000}, {800, 60});
        s->gameObject()->AddComponent<Image>();
        slider_ = s->gameObject()->AddComponent<Slider>();
        slider_->onValueChanged.AddListener([this](float v) { values_.push_back(v); });

        RectTransform* f = Box("Field", canvas, {540, 700}, {800, 100});
        f->gameObject()->AddComponent<Image>();
        field_ = f->gameObject()->AddComponent<InputField>();
        field_->textComponent =
            Box("Text", f->gameObject(), {400, 50}, {760, 100})->gameObject()->AddComponent<Text>();
        field_->onSubmit.AddListener([this](const std::string& t) { submitted_.push_back(t); });

        watcher_ = GameObject::Create("World")->AddComponent<PointerWatcher>();
    }

    void Tap(Vector2 p) {
        host_.Press(p);
        host_.Frame();
        host_.Release();
        host_.Frame();
    }

    HeadlessHost host_;
    Button* button_ = nullptr;
    GameObject* panel_ = nullptr;
    Slider* slider_ = nullptr;
    InputField* field_ = nullptr;
    PointerWatcher* watcher_ = nullptr;
    int clicks_ = 0;
    std::vector<float> values_;
    std::vector<std::string> submitted_;
};

TEST_F(UiEventSystemTest, PressOnAControlSelectsItAndAnywhereElseClearsIt) {
    host_.Press({300, 1500});
    host_.Frame();
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), button_->gameObject());
    EXPECT_TRUE(button_->isPressed());
    host_.Release();
    host_.Frame();
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), button_->gameObject())
        << "stays selected after release";

    // A press on a panel that is no control: the selection goes, the press stays UI's.
    Tap({800, 1500});
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);

    Tap({300, 1500});
    ASSERT_EQ(EventSystem::currentSelectedGameObject(), button_->gameObject());
    // A press on the world clears it before world code runs in that frame.
    host_.Press({540, 300});
    host_.Frame();
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);
    EXPECT_EQ(watcher_->downs, 1);
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
}

TEST_F(UiEventSystemTest, PressesOnUiNeverReachWorldCode) {
    // On the button's label (not a raycast target itself), on the panel, on the slider.
    for (Vector2 p : {Vector2(300, 1500), Vector2(800, 1500), Vector2(540, 1000)}) {
        host_.Press(p);
        host_.Frame();
        EXPECT_TRUE(EventSystem::IsPointerOverUI());
        host_.Frames(3);
        host_.Release();
        host_.Frame();
    }
    EXPECT_EQ(watcher_->downs, 0);
    EXPECT_EQ(watcher_->helds, 0);
    EXPECT_EQ(watcher_->ups, 0);

    // The next press on the world is the world's again, press, hold and release.
    Tap({540, 300});
    EXPECT_EQ(watcher_->downs, 1);
    EXPECT_EQ(watcher_->helds, 1);
    EXPECT_EQ(watcher_->ups, 1);
}

TEST_F(UiEventSystemTest, ButtonFiresOnReleaseOverItselfOnlyAndNotWhenDisabled) {
    host_.Press({300, 1500});
    host_.Frame();
    EXPECT_EQ(clicks_, 0) << "nothing on the press itself";
    host_.Release();
    host_.Frame();
    EXPECT_EQ(clicks_, 1);

    // Dragged off before the release: no click.
    host_.Press({300, 1500});
    host_.Frame();
    host_.Move({600, 1500});
    host_.Frame();
    host_.Release();
    host_.Frame();
    EXPECT_EQ(clicks_, 1);

    // A press that began elsewhere and ends on the button: no click either.
    host_.Press({540, 300});
    host_.Frame();
    host_.Move({300, 1500});
    host_.Frame();
    host_.Release();
    host_.Frame();
    EXPECT_EQ(clicks_, 1);

    button_->interactable = false;
    Tap({300, 1500});
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);
    EXPECT_EQ(watcher_->downs, 1) << "a disabled button still keeps its press from the world";
}

TEST_F(UiEventSystemTest, SliderFollowsPressAndDragAndTellsItsListeners) {
    // The slider spans x 140..940.
    host_.Press({340, 1000});
    host_.Frame();
    EXPECT_NEAR(slider_->value(), 0.25f, 1e-4f);
    host_.Move({740, 1010});
    host_.Frame();
    EXPECT_NEAR(slider_->value(), 0.75f, 1e-4f);
    host_.Move({2000, 1000});  // past the end: clamped
    host_.Frame();
    host_.Release();
    host_.Frame();
    EXPECT_FLOAT_EQ(slider_->value(), 1.0f);
    ASSERT_EQ(values_.size(), 3u);
    EXPECT_NEAR(values_[1], 0.75f, 1e-4f);

    slider_->SetValueWithoutNotify(0.1f);
    EXPECT_FLOAT_EQ(slider_->value(), 0.1f);
    slider_->SetValue(0.1f);  // no change, no call
    EXPECT_EQ(values_.size(), 3u);
    slider_->SetValue(-3);
    EXPECT_FLOAT_EQ(slider_->value(), 0.0f);
    EXPECT_EQ(values_.size(), 4u);
}

TEST_F(UiEventSystemTest, InputFieldCountsCodePointsAndDeletesWholeOnes) {
    bool textInputOn = false;
    Input::textInputListener = [&](bool on, float, float, float, float) { textInputOn = on; };
    field_->characterLimit = 5;
    Tap({540, 700});
    ASSERT_TRUE(field_->isFocused());
    EXPECT_TRUE(textInputOn);

    host_.Text("가나");  // two code points, six bytes
    host_.Frame();
    host_.Text("é😀xyz");  // only three more fit
    host_.Frame();
    EXPECT_EQ(field_->text(), "가나é😀x");
    EXPECT_EQ(field_->textComponent->text, "가나é😀x");

    host_.Key(KeyCode::Backspace);
    host_.Frame();
    EXPECT_EQ(field_->text(), "가나é😀");
    host_.Key(KeyCode::Backspace);
    host_.Frame();
    EXPECT_EQ(field_->text(), "가나é");
    host_.Key(KeyCode::Backspace);
    host_.Frame();
    EXPECT_EQ(field_->text(), "가나");
    host_.Key(KeyCode::Backspace);
    host_.Frame();
    EXPECT_EQ(field_->text(), "가");

    host_.Key(KeyCode::Return);
    host_.Frame();
    EXPECT_EQ(submitted_, std::vector<std::string>{"가"});
    EXPECT_FALSE(field_->isFocused());
    EXPECT_FALSE(textInputOn);
    Input::textInputListener = nullptr;
}

}  // namespace
