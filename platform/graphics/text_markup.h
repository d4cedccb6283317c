// The colour mark-up of UI texts (<color=#RGB>…</color>), split into runs of one colour.
// Pure C++ so the headless host, the font layer and tests share one reading of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/color.h"

struct TextRun {
    std::string text;
    bool hasColor = false;  // false: the text keeps the component's own colour
    Color color;
};

// Accepted tags: <color=#RGB>, <color=#RGBA>, <color=#RRGGBB>, <color=#RRGGBBAA> (a quoted
// value and the usual colour names such as red or orange too), closed by </color>; tags nest.
// A tag that does not parse (bad hex, no '>', unknown tag, a </color> with nothing open) stays
// in the text as written, and an unclosed <color> colours to the end, so no text is ever lost.
// Neighbouring text of the same colour forms one run; empty input gives no runs.
std::vector<TextRun> ParseColorMarkup(std::string_view text);

// The text a player reads: the runs of ParseColorMarkup joined.
std::string StripColorMarkup(std::string_view text);
