// Line breaking and placement of runs; see text_layout.h.
#include "platform/host/sdl/text_layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/base/text_boundaries.h"
#include "platform/base/utf8.h"
#include "platform/graphics/text_markup.h"

namespace {

// A character longer than this (a letter under a pile of marks) is laid out in pieces, so
// the shaper never sees more of it at once; stream-safe text splits there at a U+034F.
constexpr std::size_t kMaxPieceBytes = 128;

// Clusters asks this of a character's first code point alone, so a CR LF pair held in one
// character is one break.
bool IsHardBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Tab and several line breaks are in these ranges too, which is why Prepare tests for those before
// it drops controls.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Spaces that may hang past the edge of a wrapped line and are trimmed from its end. A no-break
// space is not one of them and keeps its width.
bool IsBreakSpace(char32_t c) {
    return c == ' ' || c == 0x3000;
}

// The text as laid out: mark-up gone, tabs as spaces, controls other than line breaks and
// byte order marks dropped, ill-formed UTF-8 as U+FFFD; where each colour starts.
struct Prepared {
    std::string plain;
    std::vector<std::pair<std::uint32_t, int>> colorStarts;  // byte offset, colour index
};

// The colour pushed for part p has index p, the same number stored in colorStarts, so the two must
// grow together. A part's own alpha is multiplied by the base's, so a faded text fades its
// coloured parts as well.
Prepared Prepare(std::string_view utf8, bool richText, const Color& base,
                 std::vector<Color>* colors) {
    std::vector<TextRun> parts;
    if (richText) {
        parts = ParseColorMarkup(utf8);
    } else {
        parts.emplace_back().text = std::string(utf8);
    }
    Prepared out;
    out.plain.reserve(utf8.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const TextRun& part = parts[p];
        if (colors)
            colors->push_back(part.hasColor ? part.color.WithAlpha(part.color.a * base.a) : base);
        // The offset is taken before the part's text is added. An empty part shares its offset
        // with the next one, and Clusters then keeps the later colour.
        out.colorStarts.emplace_back(static_cast<std::uint32_t>(out.plain.size()),
                                     static_cast<int>(p));
        const std::string_view text = part.text;
        for (std::size_t i = 0; i < text.size();) {
            char32_t cp = 0;
            std::size_t n = Utf8::DecodeAt(text, i, cp);
            const bool bad = n == 0;
            if (bad) {
                n = Utf8::IllFormedLength(text, i);
                cp = Utf8::kReplacement;
            }
            if (cp == '\t') {
                out.plain += ' ';
            } else if (bad) {
                Utf8::Append(cp, out.plain);
            } else if (IsHardBreak(cp) || (!IsControl(cp) && cp != 0xFEFF)) {
                // Well-formed text is copied as its original bytes; i moves on by n whether or not
                // anything was written.
                out.plain.append(text, i, n);
            }
            i += n;
        }
    }
    return out;
}

// Walks characters, line breaks and colour starts side by side, each with an index that only moves
// forward. The last entry of starts closes the last character, hence k + 1 in the loop.
std::vector<LayoutCluster> Clusters(const Prepared& prepared, const std::string& lineLocale) {
    const std::string& plain = prepared.plain;
    std::vector<LayoutCluster> clusters;
    if (plain.empty()) return clusters;
    const std::vector<std::size_t> starts = TextBoundaries::Characters(plain);
    const std::vector<TextBoundaries::LineBreak> breaks =
        TextBoundaries::LineBreaks(plain, lineLocale);
    clusters.reserve(starts.size());
    std::size_t nextBreak = 0, nextColor = 0;
    int color = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const std::size_t begin = starts[k], end = starts[k + 1];
        while (nextColor < prepared.colorStarts.size() &&
               prepared.colorStarts[nextColor].first <= begin)
            color = prepared.colorStarts[nextColor++].second;
        while (nextBreak < breaks.size() && breaks[nextBreak].offset < begin) ++nextBreak;
        // Hard breaks are left out here because Run splits paragraphs at newline clusters;
        // breakBefore marks just the places where wrapping may choose to break.
        const bool mayBreak = k > 0 && nextBreak < breaks.size() &&
                              breaks[nextBreak].offset == begin && !breaks[nextBreak].hard;
        char32_t first = 0;
        std::size_t firstLength = Utf8::DecodeAt(plain, begin, first);
        if (firstLength == 0) firstLength = 1, first = Utf8::kReplacement;
        bool invisible = true;
        for (std::size_t i = begin; i < end && invisible;) {
            char32_t cp = 0;
            const std::size_t n = std::max<std::size_t>(1, Utf8::DecodeAt(plain, i, cp));
            invisible = TextBoundaries::IsInvisible(cp);
            i += n;
        }
        LayoutCluster c;
        c.color = color;
        c.newline = IsHardBreak(first);
        // A space carrying a combining mark is longer than its first code point, so it counts as
        // visible text and is not trimmed.
        c.space = IsBreakSpace(first) && end - begin == firstLength;
        c.invisible = invisible && !c.newline;
        c.breakBefore = mayBreak;
        // A long character goes in pieces of whole code points, cut before a U+034F when
        // there is one in reach.
        std::size_t from = begin;
        // A character of 300 bytes in two-byte code points, with no U+034F, becomes pieces of 128,
        // 128 and 44 bytes. The last U+034F in reach wins over the furthest cut and begins the
        // next piece.
        while (end - from > kMaxPieceBytes) {
            std::size_t cut = from, cgj = 0;
            for (std::size_t i = from; i < end && i - from <= kMaxPieceBytes;) {
                char32_t cp = 0;
                const std::size_t n = std::max<std::size_t>(1, Utf8::DecodeAt(plain, i, cp));
                if (i > from && cp == Utf8::kGraphemeJoiner) cgj = i;
                cut = i;
                i += n;
            }
            if (cgj > from) cut = cgj;
            if (cut <= from) break;
            LayoutCluster piece = c;
            piece.begin = static_cast<std::uint32_t>(from);
            piece.end = static_cast<std::uint32_t>(cut);
            clusters.push_back(piece);
            // Only the first piece keeps the break opportunity; the later ones are the inside of a
            // character.
            c.breakBefore = false;
            from = cut;
        }
        c.begin = static_cast<std::uint32_t>(from);
        c.end = static_cast<std::uint32_t>(end);
        clusters.push_back(c);
    }
    return clusters;
}

// Fills in the clusters' faces and the layout's lines through references, so text, clusters,
// layout and fonts must outlive it. The layout's size and outline must be set before Run.
class Layouter {
  public:
    Layouter(const std::string& text, std::vector<LayoutCluster>& clusters, Layout& layout,
             LayoutFonts& fonts)
        : text_(text), clusters_(clusters), layout_(layout), fonts_(fonts) {}

    // Takes one paragraph at a time and fills lines greedily: each stretch between two break
    // opportunities is measured and joins the current line if it fits, else starts the next.
    // Without wrapping a paragraph is one line.
    void Run(const TextStyle& style, int boxW, int maxHeight) {
        lineSpacing_ = style.lineSpacing;
        maxHeight_ = maxHeight;
        const bool wrapping = style.wrap && boxW > 0;
        // The outline takes room on both sides: a box of 100 with an outline of 3 leaves 94 for
        // the text. At least 1 is kept for very narrow boxes.
        const int maxWidth = wrapping ? std::max(1, boxW - 2 * layout_.outline) : INT_MAX;
        const std::size_t n = clusters_.size();
        std::size_t paragraph = 0;
        // paragraph may equal n, so a text that ends in a line break gets a last empty line: "a\n"
        // gives two lines. An empty text gives none.
        while (paragraph <= n && n > 0 && !layout_.cutShort) {
            std::size_t end = paragraph;
            while (end < n && !clusters_[end].newline) ++end;
            std::size_t lineStart = paragraph;
            if (wrapping) {
                long long x = 0;  // the advance of [lineStart, seg), spaces included
                std::size_t seg = paragraph;
                while (seg < end && !layout_.cutShort) {
                    std::size_t segEnd = seg + 1;
                    while (segEnd < end && !clusters_[segEnd].breakBefore) ++segEnd;
                    // Trailing spaces are measured apart, as they must not push a word to the next
                    // line. With 100 available and x at 70, a word of 25 fits at 95; a following
                    // space of 10 takes x to 105, and just the next word wraps.
                    std::size_t contentEnd = segEnd;
                    while (contentEnd > seg && clusters_[contentEnd - 1].space) --contentEnd;
                    const int w = RangeWidth(seg, contentEnd);
                    const int spaces = RangeWidth(contentEnd, segEnd);
                    if (lineStart < seg && x + w > maxWidth) {
                        EmitLine(lineStart, seg);
                        lineStart = seg;
                        x = 0;
                    }
                    if (lineStart == seg && w > maxWidth) {
                        // One word wider than the box: cut between its characters.
                        layout_.brokeWord = true;
                        long long acc = 0;
                        for (std::size_t k = seg; k < contentEnd && !layout_.cutShort; ++k) {
                            const int cw = RangeWidth(k, k + 1);
                            // k > lineStart leaves at least one cluster on each line, even one
                            // wider than the box, so the cutting always moves on. With 100
                            // available and clusters 30 wide, three fit and the fourth starts a
                            // new line.
                            if (k > lineStart && acc + cw > maxWidth) {
                                EmitLine(lineStart, k);
                                lineStart = k;
                                acc = 0;
                            }
                            acc += cw;
                        }
                        // The tail of the cut word stays open as the current line, and the words
                        // after it may join it.
                        x = acc + spaces;
                    } else {
                        x += w + spaces;
                    }
                    seg = segEnd;
                }
            }
            // An empty paragraph has lineStart equal to end and still gets its line, so blank
            // lines keep their height.
            if (!layout_.cutShort && (lineStart < end || lineStart == paragraph))
                EmitLine(lineStart, end);
            paragraph = end + 1;
        }
        Finish();
    }

  private:
    // Picks faces strictly from left to right and once per cluster, because FaceFor depends on the
    // face before. It goes no further than upTo, so text left out by cutShort may never ask for a
    // font.
    void EnsureFaces(std::size_t upTo) {
        for (; faced_ < std::min(upTo, clusters_.size()); ++faced_) {
            LayoutCluster& c = clusters_[faced_];
            if (c.newline) {
                previousFace_ = -1;
                c.face = 0;
                continue;
            }
            const std::string_view piece(text_.data() + c.begin, c.end - c.begin);
            char32_t first = 0;
            if (Utf8::DecodeAt(piece, 0, first) == 0) first = Utf8::kReplacement;
            if (c.invisible) {
                // Takes the neighbour's face without changing previousFace_, so the next visible
                // character still sees the last visible one's face.
                c.face = std::max(previousFace_, 0);  // drawn by nothing
                continue;
            }
            c.face = std::max(fonts_.FaceFor(piece, first, c.space, previousFace_), 0);
            previousFace_ = c.face;
        }
    }

    // Remembers widths by the run's text with the face added as a last byte, so face numbers must
    // differ in their low byte to stay apart. The size is not in the key because one Layouter
    // serves one size.
    int Width(int face, const std::string& run) {
        std::string key = run;
        key += static_cast<char>(face);
        auto [it, inserted] = widths_.try_emplace(std::move(key), 0);
        if (inserted) it->second = fonts_.Width(face, layout_.size, run);
        return it->second;
    }

    // Runs of one face and colour over clusters [a, b), trailing spaces left out when trim.
    std::vector<PlacedRun> BuildRuns(std::size_t a, std::size_t b, bool trim) {
        EnsureFaces(b);
        if (trim)
            while (b > a && clusters_[b - 1].space) --b;
        std::vector<PlacedRun> runs;
        int x = 0;
        for (std::size_t i = a; i < b; ++i) {
            const LayoutCluster& c = clusters_[i];
            if (c.invisible || c.newline) continue;
            // The length is tested before the cluster is added, so a run may pass kMaxRunBytes by
            // part of its last cluster.
            if (runs.empty() || runs.back().face != c.face || runs.back().color != c.color ||
                runs.back().text.size() >= kMaxRunBytes) {
                // A finished run must be measured before the next is placed: after widths of 40
                // and 25, the third run starts at 65.
                if (!runs.empty())
                    x += runs.back().width = Width(runs.back().face, runs.back().text);
                PlacedRun& run = runs.emplace_back();
                run.face = c.face;
                run.color = c.color;
                run.blank = true;
                run.x = x;
            }
            runs.back().text.append(text_, c.begin, c.end - c.begin);
            runs.back().blank = runs.back().blank && c.space;
        }
        if (!runs.empty()) runs.back().width = Width(runs.back().face, runs.back().text);
        return runs;
    }

    // Measures whole runs rather than adding up characters, so kerning inside a run counts as it
    // will when the line is placed. Spaces at the end are included.
    int RangeWidth(std::size_t a, std::size_t b) {
        if (a >= b) return 0;
        const std::vector<PlacedRun> runs = BuildRuns(a, b, false);
        return runs.empty() ? 0 : runs.back().x + runs.back().width;
    }

    void EmitLine(std::size_t a, std::size_t b) {
        Line line;
        line.runs = BuildRuns(a, b, true);
        if (!line.runs.empty()) line.width = line.runs.back().x + line.runs.back().width;
        std::vector<int> used;
        for (const PlacedRun& run : line.runs)
            if (std::find(used.begin(), used.end(), run.face) == used.end())
                used.push_back(run.face);
        // A line with nothing left after trimming still needs a height: it takes the face of its
        // first cluster, already set by BuildRuns, or face 0 when it has no clusters.
        if (used.empty()) used.push_back(a < b ? clusters_[a].face : 0);
        for (int face : used) {
            int ascent = 0, descent = 0, skip = 0;
            if (fonts_.Metrics(face, layout_.size, &ascent, &descent, &skip)) {
                line.ascent = std::max(line.ascent, ascent);
                line.descent = std::max(line.descent, descent);
                line.lineSkip = std::max(line.lineSkip, skip);
            }
        }
        if (layout_.lines.empty()) {
            line.baseline = line.ascent;
        } else {
            // The larger line distance of the two neighbours counts, so a tall face has room on
            // either line. With distances of 20 and 24, a spacing of 1.5 and a previous baseline
            // at 16, this one lies at 16 + 36 = 52.
            const int skip = std::max(layout_.lines.back().lineSkip, line.lineSkip);
            line.baseline =
                layout_.lines.back().baseline + static_cast<int>(std::lround(skip * lineSpacing_));
        }
        const long long bottom =
            static_cast<long long>(line.baseline) + line.descent + 2LL * layout_.outline;
        // Added before the height is checked, so the line that crosses maxHeight_ is kept and
        // those after it are dropped.
        layout_.lines.push_back(std::move(line));
        // Past the height asked for, the rest of the text is left out.
        if (bottom > maxHeight_ && b < clusters_.size()) layout_.cutShort = true;
    }

    // The height reaches from the top to the last line's descent: a baseline at 52, a descent of 5
    // and an outline of 2 give 61. Without lines the size stays 0 by 0, with no outline added.
    void Finish() {
        for (const Line& line : layout_.lines) layout_.width = std::max(layout_.width, line.width);
        if (!layout_.lines.empty()) {
            layout_.height =
                std::max(0, layout_.lines.back().baseline + layout_.lines.back().descent);
            layout_.width += 2 * layout_.outline;
            layout_.height += 2 * layout_.outline;
        }
    }

    const std::string& text_;
    std::vector<LayoutCluster>& clusters_;
    Layout& layout_;
    LayoutFonts& fonts_;
    float lineSpacing_ = 1;
    int maxHeight_ = INT_MAX;
    // Clusters before this index have their face; it only grows.
    std::size_t faced_ = 0;
    int previousFace_ = -1;
    std::unordered_map<std::string, int> widths_;
};

}  // namespace

std::vector<LayoutCluster> LayoutClusters(std::string_view utf8, bool richText,
                                          const std::string& lineLocale, std::string* plain) {
    Prepared prepared = Prepare(utf8, richText, Color::White(), nullptr);
    std::vector<LayoutCluster> clusters = Clusters(prepared, lineLocale);
    // The clusters hold byte offsets rather than views, so the text can be moved out once they are
    // built.
    if (plain) *plain = std::move(prepared.plain);
    return clusters;
}

Layout LayOutText(std::string_view utf8, const TextStyle& style, int boxW,
                  const std::string& lineLocale, LayoutFonts& fonts, int maxHeight) {
    Layout layout;
    layout.size = std::clamp(style.pixelSize, 1, 1024);
    layout.outline = std::clamp(style.outlinePixels, 0, 64);
    // Layouter keeps a reference to prepared.plain, so prepared has to stay alive through Run. The
    // layout owns the colours, which the runs name by index.
    const Prepared prepared = Prepare(utf8, style.richText, style.color, &layout.colors);
    std::vector<LayoutCluster> clusters = Clusters(prepared, lineLocale);
    Layouter(prepared.plain, clusters, layout, fonts).Run(style, boxW, maxHeight);
    return layout;
}
