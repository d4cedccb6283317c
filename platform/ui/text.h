// A UI label: UTF-8 text in its rectangle, aligned, wrapped, with the colour mark-up and
// an optional outline. The SDL renderer draws it through the font layer.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/graphic.h"

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// Labels do not catch presses unless asked to (raycastTarget = true), so a score or hint
// drawn over the board never swallows a drop.
class Text : public Graphic {
  public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 48;  // em size in canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;      // wrap at the rectangle's width; else one line per line break
    bool richText = true;  // <color=#RGB>…</color> mark-up
    float lineSpacing = 1;
    float outlineWidth = 0;  // canvas units; 0 for none
    Color outlineColor = Color::FromHex(0x3A2A20);
    // A text too big for its rectangle is drawn smaller, down to minFontScale × fontSize,
    // rather than cut off: a long translation fits its label. A wrapping label wraps first
    // and shrinks only when the lines still do not fit (or a word would be cut in two).
    bool shrinkToFit = true;
    float minFontScale = 0.5f;

    // Set by an input field while it edits this text: a caret is drawn at caretPosition
    // (a byte offset into text; -1 or past the end: after the text).
    bool showCaret = false;
    int caretPosition = -1;

    // The language whose CJK faces the renderer uses ("Korean", "Japanese",
    // "ChineseSimplified", "ChineseTraditional"; anything else: simplified Chinese faces).
    static void SetLanguage(const std::string& languageName) {
        language_ = languageName;
        ++languageVersion_;
    }
    static const std::string& language() { return language_; }
    static int languageVersion() { return languageVersion_; }

  private:
    static inline std::string language_ = "English";
    static inline int languageVersion_ = 0;
};

// A line of text at an em size in screen pixels, as the host's font layer lays it out: the
// width it is drawn and aligned with (trailing spaces left out), and how far it reaches
// with them (where a caret after it stands).
struct TextLineMetrics {
    float width = 0;
    float advance = 0;
};
TextLineMetrics MeasureTextLine(std::string_view utf8, float pixelSize);
