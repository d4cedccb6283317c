// The one-line text field: a table of edits through the keys, typed text and paste (the
// caret in the middle, whole characters as a player sees them, the limit, what never gets
// in), keys faster than frames, the pointer placing the caret, and the composition of an
// input method shown at the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clipboard.h"
#include "platform/base/text_boundaries.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "scenes/scene_kit.h"

namespace {

// Builds a canvas with one input field and its label, then feeds it keys, text, presses and
// compositions through the headless host. Input is queued by the host and takes effect when a
// frame runs, so tests call Frame before they look at the field. Lengths are counted in two ways
// that must not be mixed: the character limit counts characters as a player sees them, while caret
// positions are byte offsets into UTF-8 text.
class InputFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* canvas = Kit::MakeCanvas("Canvas", 0);
        GameObject* box = Kit::MakeRect("Field", canvas, {0.5f, 0.5f}, {0, 0}, {900, 120});
        Kit::AddImage(box, nullptr);
        field = box->AddComponent<InputField>();
        // Sixteen visible characters, however many bytes they take: sixteen flags fill the field
        // with 128 bytes.
        field->characterLimit = 16;
        GameObject* label = Kit::MakeStretch("Text", box, 20);
        field->textComponent = Kit::AddText(label, "", 48, Color::Black(), TextAnchor::MiddleLeft);
        // Keeps the text on one line, which the pointer test relies on when it works out a caret
        // position from a single measured line.
        field->textComponent->wrap = false;
        host.Frame();
    }
    // The clipboard is static and outlives the fixture, so it is emptied to keep pasted text from
    // reaching the next test.
    void TearDown() override { Clipboard::SetText(""); }

    // Focuses the field with the text already in it and the caret at the end.
    void Focus(const std::string& text) {
        // SetText leaves the caret at the end, so cases that edit elsewhere begin with Home or an
        // arrow key.
        field->SetText(text);
        EventSystem::SetSelectedGameObject(field->gameObject());
        // Lets the field take the focus before the first key arrives.
        host.Frame();
    }

    HeadlessHost host;
    InputField* field = nullptr;
};

// One step of input. A Key step uses only the key, while Type and Paste use only the text.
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
    // The rows share one field, and each gives a starting text, the steps, and the text and caret
    // expected after them.
    const struct Case {
        const char* what;
        std::string start;
        std::vector<Op> ops;
        std::string text;
        // In bytes. In "가나다" each letter takes three, so the caret starts at 9, the left arrow
        // moves it to 6, and Backspace removes the middle letter and leaves it at 3. A flag is two
        // code points of four bytes, hence 8 after one flag, and 23 for fifteen letters and a
        // flag.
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
        {"paste with a line break and a tab", "", {P("Sweet\r\nTooth\t!")}, "Sweet Tooth !", 13},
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
         "a b c d",
         7},
        {"Backspace takes a thumb with its skin tone", "ok👍🏽", {K(KC::Backspace)}, "ok", 2},
        {"Backspace takes a whole flag", "🇯🇵🇫🇷", {K(KC::Backspace)}, "🇯🇵", 8},
        {"Backspace takes a family with its joiners",
         "a👨‍👩‍👧",
         {K(KC::Backspace)},
         "a",
         1},
        {"Backspace takes a letter with its accent", "cafe\u0301", {K(KC::Backspace)}, "caf", 3},
        {"Backspace takes a Thai letter with its vowel and tone",
         "ดื่มน้ำ",
         {K(KC::Backspace)},
         "ดื่ม",
         12},
        {"the arrows step over a flag",
         "a🇯🇵b",
         {K(KC::LeftArrow), K(KC::LeftArrow), T("x")},
         "ax🇯🇵b",
         2},
        {"Delete takes a family in the middle",
         "a👨‍👩‍👧b",
         {K(KC::Home), K(KC::RightArrow), K(KC::Delete)},
         "ab",
         1},
        {"sixteen flags fit, the seventeenth does not",
         "🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵",
         {T("🇫🇷"), T("🇧🇷")},
         "🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇫🇷",
         128},
        {"a paste stops before a character that does not fit, never inside it",
         "abcdefghijklmno",
         {P("🇫🇷🇧🇷")},
         "abcdefghijklmno🇫🇷",
         23},
        {"an accent joins the last letter even when the field is full",
         "abcdefghijklmnoe",
         {T("\u0301")},
         "abcdefghijklmnoe\u0301",
         18},
        {"a decomposed letter that does not fit is refused whole",
         "abcdefghijklmnop",
         {K(KC::Home), T("e\u0301")},
         "abcdefghijklmnop",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Focus(c.start);
        for (const Op& op : c.ops) {
            if (op.kind == Op::Key) host.Key(op.key);
            if (op.kind == Op::Type) host.Text(op.text);
            if (op.kind == Op::Paste) {
                // The Paste key carries no text of its own, so the clipboard has to be filled
                // before it is pressed.
                Clipboard::SetText(op.text);
                host.Key(KeyCode::Paste);
            }
            // One frame for each step here; several inputs within one frame have their own test
            // below.
            host.Frame();
        }
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->caretPosition(), c.caret);
        // Drops the focus so that the next row begins with a fresh one instead of carrying on this
        // edit.
        EventSystem::SetSelectedGameObject(nullptr);
    }
}

TEST_F(InputFieldTest, TheTextSetInCodeIsCleanedAndCut) {
    // The line break becomes a space and counts towards the limit: "Mochi", a space, "Pop", a
    // space, "and", a space and "mo" make sixteen.
    field->SetText("Mochi\nPop and more than sixteen");
    EXPECT_EQ(field->text(), "Mochi Pop and mo");
    EXPECT_EQ(field->caretPosition(), field->text().size());
    // Seventeen flags, of which the last must go.
    field->SetText("🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇫🇷");
    EXPECT_EQ(TextBoundaries::CharacterCount(field->text()), 16u);
    // Eight bytes are exactly one flag, so a whole one at the end shows that the cut fell between
    // two flags and not inside one.
    EXPECT_EQ(field->text().substr(field->text().size() - 8), "🇯🇵");
}

// A name of four flags and a family fits, and each Backspace takes one of them off.
TEST_F(InputFieldTest, EachBackspaceTakesOneCharacterOfFlagsAndAFamily) {
    // Five characters for the limit but 50 bytes: four flags of 8, and a family of three 4-byte
    // people held together by two 3-byte joiners.
    const std::vector<std::string> typed = {"🇯🇵", "🇫🇷", "🇧🇷", "🇹🇭", "👨‍👩‍👧"};
    Focus("");
    std::string all;
    for (const std::string& t : typed) all += t;
    host.Text(all);
    host.Frame();
    ASSERT_EQ(field->text(), all);
    for (std::size_t left = typed.size(); left > 0; --left) {
        host.Key(KeyCode::Backspace);
        host.Frame();
        std::string expected;
        // Joins the first left - 1 entries: four flags after the first Backspace, nothing after
        // the last. Writing i + 1 < left avoids subtracting from an unsigned number.
        for (std::size_t i = 0; i + 1 < left; ++i) expected += typed[i];
        EXPECT_EQ(field->text(), expected);
    }
}

// Keys and texts that come between two frames all count, in the order they came.
TEST_F(InputFieldTest, KeysFasterThanFramesAreEachTakenInOrder) {
    // Zero means no limit; with the fixture's 16, the forty letters below would be cut before the
    // test began. The change ends with this test, since GoogleTest builds a new fixture for each.
    field->characterLimit = 0;
    Focus(std::string(40, 'x'));
    // All thirty presses wait for a single frame, and 40 - 30 leaves ten. A field that took one
    // key per frame would still hold 39.
    for (int i = 0; i < 30; ++i) host.Key(KeyCode::Backspace);
    host.Frame();
    EXPECT_EQ(field->text(), std::string(10, 'x'));

    Focus("");
    host.Text("ab");
    host.Key(KeyCode::Backspace);
    host.Text("c");
    host.Key(KeyCode::Home);
    host.Text("<");
    host.Frame();
    // Step by step: "ab", "a", "ac", caret to the start, then "<" before it, which leaves the
    // caret at 1. Handling the texts and the keys in separate passes would give another result.
    EXPECT_EQ(field->text(), "<ac");
    EXPECT_EQ(field->caretPosition(), 1u);

    // Return ends the edit: what came after it in the same frame does not go in.
    std::vector<std::string> submitted;
    field->onSubmit.AddListener([&](const std::string& t) { submitted.push_back(t); });
    // The caret still stands after "<", so the "d" lands there and the submitted text is "<dac".
    host.Text("d");
    host.Key(KeyCode::Return);
    host.Text("e");
    host.Frame();
    EXPECT_EQ(submitted, std::vector<std::string>{"<dac"});
    EXPECT_EQ(field->text(), "<dac");
}

TEST_F(InputFieldTest, APressPlacesTheCaretAtTheNearestCharacterBoundary) {
    Focus("abcdef");
    const RectTransform* label = field->textComponent->GetComponent<RectTransform>();
    const Rect r = label->ScreenRect();
    // The label's font size is 48 canvas units; the vertical scale of its placement turns that
    // into the pixel size that matches the screen rectangle.
    const float px = 48 * label->ComputePlacement().scale.y;
    // The boundary between "c" and "d". The text is left-aligned, so it starts at the label's left
    // edge, and the advance, unlike the visible width, ends where the next letter begins.
    const float afterC = r.x + MeasureTextLine("abc", px).advance;
    const float y = r.y + r.height / 2;
    const struct {
        float x;
        size_t caret;
    } presses[] = {{r.x - 12, 0}, {afterC + 2, 3}, {afterC - 2, 3}, {r.x + r.width - 5, 6}};
    // A press left of the label gives 0 and one near its right edge gives 6, the end of the text.
    // Two pixels to either side of the boundary both give 3, so the nearer edge wins whichever
    // letter was hit.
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
    // Sent in the same frame as the release, so the caret set by the press must already hold when
    // the text is taken.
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
    // The caret is drawn after the composition: one byte for "a" and three for each of the two
    // kana make 7. The field's own text does not contain these bytes yet.
    EXPECT_EQ(field->textComponent->caretPosition, 7);
    // The composition is cleared before the final text arrives, so the kana do not stay on show
    // beside the characters that replace them.
    Input::FeedComposition("");
    host.Text("日本");
    host.Frame();
    EXPECT_EQ(field->text(), "a日本b");
    // Again 7, but now in the field's own text: "a" and two committed characters of three bytes
    // each.
    EXPECT_EQ(field->caretPosition(), 7u);
}

}  // namespace
