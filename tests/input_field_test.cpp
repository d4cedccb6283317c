// The one-line text field: a table of edits through the keys, typed text and paste (the
// caret in the middle, whole code points, the limit, what never gets in), the pointer
// placing the caret, and the composition of an input method shown at the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clipboard.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "scenes/scene_kit.h"

namespace {

class InputFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
        GameObject* box = Kit::MakeRect("Field", canvas, {0.5f, 0.5f}, {0, 0}, {900, 120});
        Kit::AddImage(box, nullptr);
        field = box->AddComponent<InputField>();
        field->characterLimit = 16;
        GameObject* label = Kit::MakeStretch("Text", box, 20);
        field->textComponent = Kit::AddText(label, "", 48, Color::Black(), TextAnchor::MiddleLeft);
        field->textComponent->wrap = false;
        host.Frame();
    }
    void TearDown() override { Clipboard::SetText(""); }

    // Focuses the field with the text already in it and the caret at the end.
    void Focus(const std::string& text) {
        field->SetText(text);
        EventSystem::SetSelectedGameObject(field->gameObject());
        host.Frame();
    }

    HeadlessHost host;
    InputField* field = nullptr;
};

struct Op {
    enum Kind { Key, Type, Paste } kind;
    KeyCode key = KeyCode::None;
    std::string text;
};
Op K(KeyCode k) {
    return {Op::Key, k, ""};
}
Op T(std::string s) {
    return {Op::Type, KeyCode::None, std::move(s)};
}
Op P(std::string s) {
    return {Op::Paste, KeyCode::None, std::move(s)};
}

TEST_F(InputFieldTest, EditsMoveTheCaretAndChangeWholeCharacters) {
    using KC = KeyCode;
    const struct Case {
        const char* what;
        std::string start;
        std::vector<Op> ops;
        std::string text;
        size_t caret;
    } cases[] = {
        {"insert in the middle",
         "Hello",
         {K(KC::Home), K(KC::RightArrow), K(KC::RightArrow), T("XY")},
         "HeXYllo",
         4},
        {"Backspace over a two-byte letter", "Zoë", {K(KC::Backspace)}, "Zo", 2},
        {"Backspace in the middle of Hangul",
         "가나다",
         {K(KC::LeftArrow), K(KC::Backspace)},
         "가다",
         3},
        {"Delete at the end does nothing", "abc", {K(KC::Delete)}, "abc", 3},
        {"Delete takes a whole emoji",
         "a😀b",
         {K(KC::Home), K(KC::RightArrow), K(KC::Delete)},
         "ab",
         1},
        {"Home and End", "abc", {K(KC::Home), T("x"), K(KC::End), T("y")}, "xabcy", 5},
        {"arrows stop at both ends",
         "ab",
         {K(KC::RightArrow), K(KC::Home), K(KC::LeftArrow), T("<")},
         "<ab",
         1},
        {"paste with a line break and a tab", "", {P("Sweet\r\nTooth\t!")}, "SweetTooth!", 11},
        {"the 17th character is refused",
         "abcdefghijklmnop",
         {T("q"), K(KC::Home), T("z")},
         "abcdefghijklmnop",
         0},
        {"a paste keeps what fits",
         "abcdefghijklmn",
         {K(KC::Home), P("xyz")},
         "xyabcdefghijklmn",
         2},
        {"control characters and bad bytes never get in",
         "",
         {T("\a\x1b[bell\x7f\xff\xc3")},
         "[bell",
         5},
        {"line and paragraph separators are line breaks too",
         "",
         {P("a\u2028b\u2029c\u0085d")},
         "abcd",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Focus(c.start);
        for (const Op& op : c.ops) {
            if (op.kind == Op::Key) host.Key(op.key);
            if (op.kind == Op::Type) host.Text(op.text);
            if (op.kind == Op::Paste) {
                Clipboard::SetText(op.text);
                host.Key(KeyCode::Paste);
            }
            host.Frame();
        }
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->caretPosition(), c.caret);
        EventSystem::SetSelectedGameObject(nullptr);
    }
}

TEST_F(InputFieldTest, TheTextSetInCodeIsCleanedAndCut) {
    field->SetText("Mochi\nPop and more than sixteen");
    EXPECT_EQ(field->text(), "MochiPop and mor");
    EXPECT_EQ(field->caretPosition(), field->text().size());
}

TEST_F(InputFieldTest, APressPlacesTheCaretAtTheNearestCharacterBoundary) {
    Focus("abcdef");
    const RectTransform* label = field->textComponent->GetComponent<RectTransform>();
    const Rect r = label->ScreenRect();
    const float px = 48 * label->ComputePlacement().scale.y;
    const float afterC = r.x + MeasureTextLine("abc", px).advance;
    const float y = r.y + r.height / 2;
    const struct {
        float x;
        size_t caret;
    } presses[] = {{r.x - 12, 0}, {afterC + 2, 3}, {afterC - 2, 3}, {r.x + r.width - 5, 6}};
    for (const auto& p : presses) {
        host.Press({p.x, y});
        host.Frame();
        host.Release();
        host.Frame();
        EXPECT_EQ(field->caretPosition(), p.caret) << p.x;
    }
    // Typing goes in where the pointer put the caret.
    host.Press({afterC, y});
    host.Frame();
    host.Release();
    host.Text("-");
    host.Frame();
    EXPECT_EQ(field->text(), "abc-def");
}

TEST_F(InputFieldTest, AnInputMethodsCompositionShowsAtTheCaret) {
    Focus("ab");
    host.Key(KeyCode::LeftArrow);
    host.Frame();
    Input::FeedComposition("にほ");
    host.Frame();
    EXPECT_EQ(field->text(), "ab");  // nothing is typed until the method commits
    EXPECT_EQ(field->textComponent->text, "aにほb");
    EXPECT_EQ(field->textComponent->caretPosition, 7);
    Input::FeedComposition("");
    host.Text("日本");
    host.Frame();
    EXPECT_EQ(field->text(), "a日本b");
    EXPECT_EQ(field->caretPosition(), 7u);
}

}  // namespace
