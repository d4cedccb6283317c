// Laying a text out in lines: the characters a player sees (grapheme clusters), where lines
// may break (by the language's rules, see platform/base/text_boundaries.h), a face for each
// character, and runs of one face and colour placed on each line. The fonts are asked
// through LayoutFonts, so the layout knows nothing of SDL. Its cost is linear in the text's
// length: every piece of text between two break opportunities is measured once, and every
// line once more when it is placed.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/color.h"
#include "platform/host/sdl/font_library.h"

struct PlacedRun {
    int face = 0;
    int color = 0;
    std::string text;
    bool blank = false;
    int x = 0;
    int width = 0;
};

struct Line {
    std::vector<PlacedRun> runs;
    int width = 0;
    int ascent = 0, descent = 0, lineSkip = 0;
    int baseline = 0;  // from the top of the text block
};

struct Layout {
    std::vector<Line> lines;
    std::vector<Color> colors;
    int width = 0, height = 0;  // outline included
    int size = 0, outline = 0;
    bool brokeWord = false;  // a word wider than the box was cut across lines
    bool cutShort = false;   // lines past the height asked for were left out
};

// A character as the layout sees it (bytes [begin, end) of the laid-out text).
struct LayoutCluster {
    std::uint32_t begin = 0, end = 0;
    int face = -1;
    int color = 0;
    bool space = false;
    bool newline = false;      // a hard line break
    bool invisible = false;    // formatting characters only: nothing drawn
    bool breakBefore = false;  // a line may start here
};

// The face of characters whose font is still on its way (FontLibrary::OfferFaces): laid out
// one em wide each and drawn as a placeholder until it comes.
inline constexpr int kPendingFace = 120;

class LayoutFonts {
  public:
    virtual ~LayoutFonts() = default;
    // The face for a character (its text, first code point), given the face before it
    // (-1 at a line's start).
    virtual int FaceFor(std::string_view cluster, char32_t first, bool space, int previousFace) = 0;
    // The advance of a run of one face at an em size (0 when the face cannot open).
    virtual int Width(int face, int size, const std::string& text) = 0;
    // The face's ascent, descent (positive) and line distance at the size; false when it
    // cannot open.
    virtual bool Metrics(int face, int size, int* ascent, int* descent, int* lineSkip) = 0;
};

// A run is cut after this many bytes, so no call to the shaper grows with the text (a cut
// loses kerning between two glyphs once in a long run, which shows nowhere).
inline constexpr std::size_t kMaxRunBytes = 256;

// Lays the text out at style.pixelSize: wrapped to boxW when style.wrap and boxW > 0, lines
// beyond maxHeight (pixels, outline included) left out (cutShort tells).
Layout LayOutText(std::string_view utf8, const TextStyle& style, int boxW,
                  const std::string& lineLocale, LayoutFonts& fonts, int maxHeight = INT_MAX);

// The laid-out text's characters, for tests: the text as the layout reads it (mark-up
// removed, tabs as spaces, control characters other than line breaks dropped) and its
// clusters with their break opportunities (faces left unset).
std::vector<LayoutCluster> LayoutClusters(std::string_view utf8, bool richText,
                                          const std::string& lineLocale, std::string* plain);
