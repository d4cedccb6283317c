// FontLibrary: fontconfig look-ups, the per-script fallback chain, line breaking, and drawing
// runs of several fonts on one baseline (SDL2_ttf shapes each run with HarfBuzz).
#include "platform/host/sdl/font_library.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"
#include "platform/graphics/text_markup.h"
#include "platform/ui/text.h"

namespace {
// The library's log lines, held while a worker uses the library (see HoldLogLines).
bool holdingLines = false;
std::vector<std::pair<LogLevel, std::string>> heldLines;

void Say(LogLevel level, std::string text) {
    if (holdingLines)
        heldLines.emplace_back(level, std::move(text));
    else
        Log::Write(level, text);
}
}  // namespace

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr int kProbeSize = 16;          // coverage does not depend on size
constexpr float kThaiSizeScale = 1.2f;  // Loma's letters against Comfortaa's x-height
constexpr size_t kMaxOpenFonts = 96;    // tweened sizes open a font per size; start over past this
constexpr int kMaxCharLookups = 256;    // fontconfig searches for stray code points, per run
constexpr size_t kMaxExtraFaces = 16;

// ---- UTF-8 ----

// Bad bytes become U+FFFD, one per broken sequence, so the rest of the text still shows.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += c;
            ++i;
            continue;
        }
        size_t len;
        char32_t cp;
        char32_t minCp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F, minCp = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F, minCp = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07, minCp = 0x10000;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < len && i + k < s.size(); ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (k < len) {
            out += kReplacement;
            i += k;
            continue;
        }
        const bool bad = cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
        out += bad ? kReplacement : cp;
        i += len;
    }
    return out;
}

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ---- Character classes (only as fine as line breaking and font choice need) ----

struct Range {
    char32_t lo, hi;
};

template <size_t N>
bool InRanges(char32_t c, const Range (&ranges)[N]) {
    for (const Range& r : ranges) {
        if (c >= r.lo && c <= r.hi) return true;
    }
    return false;
}

// Combining marks: they stay in the cluster of the character before them.
bool IsMark(char32_t c) {
    static constexpr Range kMarks[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05C7}, {0x0610, 0x061A},
        {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F},
        {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},
        {0x0EB1, 0x0EB1}, {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECD}, {0x1160, 0x11FF}, {0x1AB0, 0x1AFF},
        {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE20, 0xFE2F},
    };
    return c >= 0x0300 && InRanges(c, kMarks);
}

// Joiners and selectors that shape with their neighbours (emoji sequences, variants).
bool IsJoiner(char32_t c) {
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Invisible formatting characters: no font needs them, nothing is drawn for them.
bool IsIgnorable(char32_t c) {
    return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) ||
           c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool IsBreakSpace(char32_t c) {
    return c == ' ' || c == 0x3000;
}

// Scripts written without spaces between words: a line may break between any two characters.
bool IsCjk(char32_t c) {
    static constexpr Range kCjk[] = {
        {0x1100, 0x115F}, {0x2E80, 0x2FDF}, {0x3000, 0x303F}, {0x3040, 0x30FF},
        {0x3100, 0x312F}, {0x3130, 0x318F}, {0x31A0, 0x31FF}, {0x3200, 0x33FF},
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA960, 0xA97F}, {0xAC00, 0xD7AF},
        {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x3FFFF},
    };
    return c >= 0x1100 && InRanges(c, kCjk);
}

bool IsThai(char32_t c) {
    return c >= 0x0E00 && c <= 0x0E7F;
}
bool IsThaiConsonant(char32_t c) {
    return c >= 0x0E01 && c <= 0x0E2E;
}
bool IsThaiLeadingVowel(char32_t c) {
    return c >= 0x0E40 && c <= 0x0E44;
}

// Closing punctuation and small kana never start a line; opening brackets never end one.
bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view kSet =
        U"!%),.:;?]}\u00BB\u2019\u201D\u2026\u203A\u3001\u3002\u3005\u3009\u300B\u300D\u300F"
        U"\u3011\u3015\u3017\u3019\u301C\u301F\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085"
        U"\u3087\u308E\u309D\u309E\u30A0\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7"
        U"\u30EE\u30F5\u30F6\u30FB\u30FC\u30FD\u30FE\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F"
        U"\uFF3D\uFF5D\uFF5E\u0E46\u0E2F";
    return kSet.find(c) != std::u32string_view::npos;
}

bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kSet =
        U"([{\u00AB\u2018\u201C\u2039\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301D"
        U"\uFF08\uFF3B\uFF5B";
    return kSet.find(c) != std::u32string_view::npos;
}

bool IsThaiFollowingVowel(char32_t c) {
    return c == 0x0E30 || c == 0x0E32 || c == 0x0E33 || c == 0x0E45;
}

// Thai has no spaces between words and we carry no dictionary, so breaks go where a syllable
// surely starts: at a leading vowel, or at a consonant that carries a vowel or tone mark or is
// followed by a spacing vowel. Not inside an initial cluster (kr, pl, khw...) nor in the silent
// o-y of "อย่า"; a bare consonant is most often a final and keeps its syllable.
bool ThaiBreakBefore(const std::u32string& before, const std::u32string& at,
                     const std::u32string* after) {
    const char32_t a = before.front(), b = at.front();
    if (IsThaiLeadingVowel(a)) return false;
    if (IsThaiLeadingVowel(b)) return true;
    if (!IsThaiConsonant(b)) return false;
    if (IsThaiConsonant(a) && before.size() == 1) {
        static constexpr std::u32string_view kClusterFirst =
            U"\u0E01\u0E02\u0E04\u0E15\u0E17\u0E1A\u0E1B\u0E1C\u0E1E\u0E1F";
        const bool secondOfCluster = b == 0x0E23 || b == 0x0E25 || b == 0x0E27;
        if (secondOfCluster && kClusterFirst.find(a) != std::u32string_view::npos) return false;
        if (a == 0x0E2D && b == 0x0E22) return false;
    }
    return at.size() > 1 || (after && IsThaiFollowingVowel(after->front()));
}

// Punctuation that CJK texts expect in full-width CJK form when the UI speaks a CJK language.
bool IsCjkStyledPunctuation(char32_t c) {
    return c == 0x00B7 || (c >= 0x2010 && c <= 0x206F);
}

// ---- fontconfig ----

enum class CjkRegion { SC, TC, JP, KR };

struct FaceInfo {
    std::string file;
    int index = 0;
    std::string name;              // family and style, for log lines
    const char* script = nullptr;  // ISO 15924 tag to shape with, or null to let HarfBuzz guess
    // A collection whose face index is checked against this family when it is first opened
    // (empty: nothing to check). Opening a CJK collection costs a frame; most texts never
    // need it.
    std::string checkFamily;
    // The face is opened this much larger than asked, so that its letters stand as tall as
    // the rest of the chain's at the same size (Thai faces draw small beside Comfortaa).
    float sizeScale = 1;
};

std::string LowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string PatternString(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

int PatternInt(FcPattern* p, const char* object, int fallback) {
    int value = fallback;
    if (FcPatternGetInteger(p, object, 0, &value) != FcResultMatch) return fallback;
    return value;
}

bool PatternBool(FcPattern* p, const char* object, bool fallback) {
    FcBool value = fallback;
    if (FcPatternGetBool(p, object, 0, &value) != FcResultMatch) return fallback;
    return value != FcFalse;
}

// A static (not variable), scalable face; the closer to upright bold of normal width, the
// lower the score.
std::optional<int> FaceScore(FcPattern* p) {
    if (!PatternBool(p, FC_SCALABLE, true) || PatternBool(p, FC_VARIABLE, false)) {
        return std::nullopt;
    }
    const int weight = PatternInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    const int width = PatternInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
    const int slant = PatternInt(p, FC_SLANT, FC_SLANT_ROMAN);
    return std::abs(weight - FC_WEIGHT_BOLD) * 4 + std::abs(width - FC_WIDTH_NORMAL) * 8 +
           (slant != FC_SLANT_ROMAN ? 10000 : 0);
}

FaceInfo FaceFromPattern(FcPattern* p) {
    FaceInfo face;
    face.file = PatternString(p, FC_FILE);
    face.index = PatternInt(p, FC_INDEX, 0);
    face.name = PatternString(p, FC_FAMILY) + " " + PatternString(p, FC_STYLE);
    return face;
}

// Every face whose family list holds `family` (so a .ttc yields the face of that region),
// keeping the one nearest to bold.
std::optional<FaceInfo> FindFamily(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_WIDTH, FC_SLANT,
                         FC_SCALABLE, FC_VARIABLE, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::optional<FaceInfo> best;
    int bestScore = INT_MAX;
    for (int i = 0; set && i < set->nfont; ++i) {
        const std::optional<int> score = FaceScore(set->fonts[i]);
        if (!score || *score >= bestScore || PatternString(set->fonts[i], FC_FILE).empty()) {
            continue;
        }
        bestScore = *score;
        best = FaceFromPattern(set->fonts[i]);
        best->name = std::string(family) + " " + PatternString(set->fonts[i], FC_STYLE);
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

FcPattern* BoldSansPattern() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    return pattern;
}

// The first face of fontconfig's preference order that passes `accept`.
template <typename Accept>
std::optional<FaceInfo> SortedFirst(FcPattern* pattern, Accept accept) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    std::optional<FaceInfo> found;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcPattern* font = set->fonts[i];
        if (PatternBool(font, FC_SCALABLE, true) && !PatternString(font, FC_FILE).empty() &&
            accept(font)) {
            found = FaceFromPattern(font);
        }
    }
    if (set) FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    return found;
}

std::optional<FaceInfo> FindForLanguage(const char* lang) {
    FcPattern* pattern = BoldSansPattern();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    return SortedFirst(pattern, [lang](FcPattern* font) {
        FcLangSet* have = nullptr;
        return FcPatternGetLangSet(font, FC_LANG, 0, &have) == FcResultMatch &&
               FcLangSetHasLang(have, reinterpret_cast<const FcChar8*>(lang)) !=
                   FcLangDifferentLang;
    });
}

std::optional<FaceInfo> FindForChar(char32_t cp) {
    FcPattern* pattern = BoldSansPattern();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcCharSetDestroy(chars);
    return SortedFirst(pattern, [cp](FcPattern* font) {
        FcCharSet* have = nullptr;
        return FcPatternGetCharSet(font, FC_CHARSET, 0, &have) == FcResultMatch &&
               FcCharSetHasChar(have, cp);
    });
}

const char* RegionSuffix(CjkRegion region) {
    switch (region) {
        case CjkRegion::KR:
            return "KR";
        case CjkRegion::JP:
            return "JP";
        case CjkRegion::TC:
            return "TC";
        case CjkRegion::SC:
            break;
    }
    return "SC";
}

const char* RegionLang(CjkRegion region) {
    switch (region) {
        case CjkRegion::KR:
            return "ko";
        case CjkRegion::JP:
            return "ja";
        case CjkRegion::TC:
            return "zh-tw";
        case CjkRegion::SC:
            break;
    }
    return "zh-cn";
}

// fontconfig's face index into a collection is trusted once FreeType reads the same family
// there; otherwise the collection's faces are walked for that family, bold preferred.
void CheckCollectionFace(FaceInfo& face, const std::string& family) {
    const auto familyAt = [&](int index, bool* bold) -> std::optional<bool> {
        TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), kProbeSize, index);
        if (!font) return std::nullopt;
        const char* name = TTF_FontFaceFamilyName(font);
        const char* style = TTF_FontFaceStyleName(font);
        const bool same = name && LowerAscii(name).rfind(LowerAscii(family), 0) == 0;
        if (bold) *bold = style && LowerAscii(style).find("bold") != std::string::npos;
        TTF_CloseFont(font);
        return same;
    };
    if (familyAt(face.index, nullptr).value_or(false)) return;
    int found = -1;
    for (int index = 0; index < 64; ++index) {
        bool bold = false;
        const std::optional<bool> same = familyAt(index, &bold);
        if (!same) break;
        if (*same && (found < 0 || bold)) found = index;
        if (*same && bold) break;
    }
    if (found >= 0) {
        Say(LogLevel::Warning, "Fonts: " + family + " found at face " + std::to_string(found) +
                                   " of " + face.file + ", not " + std::to_string(face.index));
        face.index = found;
    }
}

// ---- drawing ----

struct FontEntry {
    TTF_Font* font = nullptr;
    int outline = 0;
    int ascent = 0;
    int descent = 0;  // positive, below the baseline
    int lineSkip = 0;
    // What a line gives this face: its metrics at the size asked for. A face opened larger
    // (sizeScale) draws taller letters without making the lines it is in taller.
    int lineAscent = 0, lineDescent = 0, lineLineSkip = 0;
    int plainHeight = 0;   // rendered height of a line whose glyphs stay inside the font's box
    std::string sentinel;  // a glyph inside that box, to find where the baseline went
    int sentinelTop = 0;
    int sentinelInkWidth = 0;
};

Uint32* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

struct InkBox {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

InkBox FindInk(SDL_Surface* s, int x0, int x1) {
    InkBox box;
    for (int y = 0; y < s->h; ++y) {
        const Uint32* row = Row(s, y);
        for (int x = std::max(0, x0); x < std::min(s->w, x1); ++x) {
            if ((row[x] >> 24) < 128) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

SDL_Surface* RenderWhite(TTF_Font* font, const std::string& text) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    return s;
}

// Straight (not premultiplied) alpha "over", so soft edges on a clear surface keep their
// colour instead of darkening the way SDL's blit would make them.
void CompositeOver(SDL_Surface* src, SDL_Surface* dst, int dx, int dy, const Color& tint) {
    const int x0 = std::max(0, -dx), y0 = std::max(0, -dy);
    const int x1 = std::min(src->w, dst->w - dx), y1 = std::min(src->h, dst->h - dy);
    const float tr = tint.r * 255.0f, tg = tint.g * 255.0f, tb = tint.b * 255.0f;
    const float ta = std::clamp(tint.a, 0.0f, 1.0f) / 255.0f;
    for (int y = y0; y < y1; ++y) {
        const Uint32* s = Row(src, y);
        Uint32* d = Row(dst, y + dy) + dx;
        for (int x = x0; x < x1; ++x) {
            const float a = static_cast<float>(s[x] >> 24) * ta;
            if (a <= 0.0f) continue;
            const Uint32 dp = d[x];
            const float da = static_cast<float>(dp >> 24) / 255.0f;
            const float keep = da * (1.0f - a);
            const float outA = a + keep;
            const auto mix = [&](float sc, int shift) {
                const float dc = static_cast<float>((dp >> shift) & 0xFF);
                return static_cast<Uint32>(
                           std::clamp((sc * a + dc * keep) / outA + 0.5f, 0.0f, 255.0f))
                       << shift;
            };
            const auto alpha = static_cast<Uint32>(std::clamp(outA * 255.0f + 0.5f, 0.0f, 255.0f));
            d[x] = (alpha << 24) | mix(tr, 16) | mix(tg, 8) | mix(tb, 0);
        }
    }
}

// ---- layout ----

struct Cluster {
    std::u32string cps;  // a base and the marks that sit on it
    int face = 0;
    int color = 0;
    bool space = false;
    bool newline = false;
    bool invisible = false;
    bool breakBefore = false;
};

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
};

}  // namespace

struct FontLibrary::Impl {
    bool ttfReady = false;
    bool weInitedTtf = false;
    bool fontconfigReady = false;
    CjkRegion region = CjkRegion::SC;
    bool cjkLanguage = false;
    bool chainReady = false;
    std::vector<FaceInfo> faces;  // the chain, then faces found for stray code points
    size_t chainLength = 0;
    int cjkFace = -1;
    std::unordered_map<char32_t, int> faceForStray;  // -1: no font has it
    int strayLookups = 0;
    bool warnedNoFonts = false;
    std::map<std::tuple<std::string, int, int, int>, FontEntry> fonts;
    std::vector<std::string> failedOpens;

    void BuildChain();
    FontEntry* Open(int face, int size, int outline);
    bool Provides(int face, char32_t cp);
    bool ProvidesAll(int face, const std::u32string& cps);
    int StrayFace(char32_t cp);
    int FaceFor(const Cluster& cluster, int previousFace);
    int FaceForCodePoint(char32_t cp);
    Layout DoLayout(std::string_view utf8, const TextStyle& style, int boxW);
    TextStyle Fitted(std::string_view utf8, const TextStyle& style, int boxW, int boxH, bool* fits);
    int TopOverflow(FontEntry& entry, const std::string& text, SDL_Surface* rendered);
    void CloseAll();
};

void FontLibrary::Impl::BuildChain() {
    chainReady = true;
    faces.clear();
    faceForStray.clear();
    cjkFace = -1;

    std::string summary;
    const auto add = [&](std::optional<FaceInfo> face, const char* script, const char* role) {
        if (!face) {
            Say(LogLevel::Warning,
                std::string("Fonts: no ") + role + " font found; its text may show boxes");
            return false;
        }
        face->script = script;
        summary += (summary.empty() ? "" : ", ") + face->name;
        faces.push_back(std::move(*face));
        return true;
    };
    const auto firstFamily = [](std::initializer_list<const char*> families) {
        for (const char* family : families) {
            if (auto face = FindFamily(family)) return face;
        }
        return std::optional<FaceInfo>();
    };

    add(firstFamily({"Comfortaa", "Quicksand"}), nullptr, "Latin");
    std::optional<FaceInfo> general = firstFamily({"DejaVu Sans", "Noto Sans", "Liberation Sans"});
    if (!general) general = FindForLanguage("ru");
    add(general, nullptr, "Greek and Cyrillic");

    const std::string cjkFamily = std::string("Noto Sans CJK ") + RegionSuffix(region);
    std::optional<FaceInfo> cjk = FindFamily(cjkFamily.c_str());
    if (cjk) cjk->checkFamily = cjkFamily;
    if (!cjk) cjk = FindForLanguage(RegionLang(region));
    if (add(cjk, nullptr, "CJK")) cjkFace = static_cast<int>(faces.size()) - 1;

    std::optional<FaceInfo> thai = firstFamily({"Loma", "Garuda", "Laksaman", "Noto Sans Thai"});
    if (!thai) thai = FindForLanguage("th");
    if (thai) thai->sizeScale = kThaiSizeScale;
    add(thai, "Thai", "Thai");

    chainLength = faces.size();
    Say(LogLevel::Info, "Fonts: " + (summary.empty() ? std::string("none") : summary));
}

FontEntry* FontLibrary::Impl::Open(int face, int size, int outline) {
    if (!ttfReady || face < 0 || face >= static_cast<int>(faces.size())) return nullptr;
    if (!faces[face].checkFamily.empty()) {
        CheckCollectionFace(faces[face], faces[face].checkFamily);
        faces[face].checkFamily.clear();
    }
    const FaceInfo& info = faces[face];
    if (size != kProbeSize && info.sizeScale != 1)
        size = std::max(1, static_cast<int>(std::lround(size * info.sizeScale)));
    const auto key = std::make_tuple(info.file, info.index, size, outline);
    if (auto it = fonts.find(key); it != fonts.end()) return &it->second;

    TTF_Font* font = TTF_OpenFontIndex(info.file.c_str(), size, info.index);
    if (!font) {
        if (std::find(failedOpens.begin(), failedOpens.end(), info.file) == failedOpens.end()) {
            failedOpens.push_back(info.file);
            Say(LogLevel::Warning, "Fonts: cannot open " + info.file + ": " + TTF_GetError());
        }
        return nullptr;
    }
    TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    if (info.script && TTF_SetFontScriptName(font, info.script) != 0 && size == kProbeSize &&
        outline == 0) {
        Say(LogLevel::Warning, std::string("Fonts: no shaping for ") + info.script + " (" +
                                   TTF_GetError() + "); marks may sit badly");
    }
    if (outline > 0) TTF_SetFontOutline(font, outline);

    FontEntry entry;
    entry.font = font;
    entry.outline = outline;
    entry.ascent = TTF_FontAscent(font);
    entry.descent = -TTF_FontDescent(font);
    entry.lineSkip = TTF_FontLineSkip(font);
    entry.lineAscent = static_cast<int>(std::lround(entry.ascent / info.sizeScale));
    entry.lineDescent = static_cast<int>(std::lround(entry.descent / info.sizeScale));
    entry.lineLineSkip = static_cast<int>(std::lround(entry.lineSkip / info.sizeScale));
    entry.plainHeight = TTF_FontHeight(font) + 2 * outline;
    for (const char* candidate : {"|", "H", "l", "1"}) {
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(candidate[0]))) continue;
        SDL_Surface* s = RenderWhite(font, candidate);
        if (!s) continue;
        const InkBox ink = FindInk(s, 0, s->w);
        const bool fits = s->h == entry.plainHeight && !ink.Empty();
        SDL_FreeSurface(s);
        if (!fits) continue;
        entry.sentinel = candidate;
        entry.sentinelTop = ink.top;
        entry.sentinelInkWidth = ink.right - ink.left + 1;
        break;
    }
    return &fonts.emplace(key, std::move(entry)).first->second;
}

bool FontLibrary::Impl::Provides(int face, char32_t cp) {
    FontEntry* entry = Open(face, kProbeSize, 0);
    return entry && TTF_GlyphIsProvided32(entry->font, cp);
}

bool FontLibrary::Impl::ProvidesAll(int face, const std::u32string& cps) {
    for (char32_t cp : cps) {
        if (!IsIgnorable(cp) && !Provides(face, cp)) return false;
    }
    return true;
}

int FontLibrary::Impl::StrayFace(char32_t cp) {
    if (auto it = faceForStray.find(cp); it != faceForStray.end()) return it->second;
    // Private-use code points mean nothing to other fonts; stop searching after a while so a
    // garbled text cannot stall a frame.
    const bool privateUse = (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000;
    if (privateUse || strayLookups >= kMaxCharLookups) return -1;
    ++strayLookups;
    int result = -1;
    for (size_t i = chainLength; i < faces.size() && result < 0; ++i) {
        if (Provides(static_cast<int>(i), cp)) result = static_cast<int>(i);
    }
    if (result < 0 && faces.size() - chainLength < kMaxExtraFaces) {
        if (std::optional<FaceInfo> face = FindForChar(cp)) {
            const bool known = std::any_of(faces.begin(), faces.end(), [&](const FaceInfo& f) {
                return f.file == face->file && f.index == face->index;
            });
            if (!known) {
                faces.push_back(*face);
                const int index = static_cast<int>(faces.size()) - 1;
                if (Provides(index, cp)) {
                    result = index;
                    Say(LogLevel::Info, "Fonts: " + face->name + " added for rare characters");
                } else {
                    faces.pop_back();
                }
            }
        }
    }
    faceForStray[cp] = result;
    return result;
}

int FontLibrary::Impl::FaceForCodePoint(char32_t cp) {
    for (size_t i = 0; i < chainLength; ++i) {
        if (Provides(static_cast<int>(i), cp)) return static_cast<int>(i);
    }
    return StrayFace(cp);
}

int FontLibrary::Impl::FaceFor(const Cluster& cluster, int previousFace) {
    if (faces.empty()) return 0;
    if (cluster.invisible) return std::max(previousFace, 0);
    // A space keeps the font around it, so a run (and its shaping) is not cut in two.
    if (cluster.space && previousFace >= 0 && ProvidesAll(previousFace, cluster.cps)) {
        return previousFace;
    }
    const char32_t base = cluster.cps.front();
    if (cjkLanguage && cjkFace >= 0 && IsCjkStyledPunctuation(base) &&
        ProvidesAll(cjkFace, cluster.cps)) {
        return cjkFace;
    }
    for (size_t i = 0; i < chainLength; ++i) {
        if (ProvidesAll(static_cast<int>(i), cluster.cps)) return static_cast<int>(i);
    }
    const int face = FaceForCodePoint(base);
    return face >= 0 ? face : 0;
}

int FontLibrary::Impl::TopOverflow(FontEntry& entry, const std::string& text,
                                   SDL_Surface* rendered) {
    const int extra = rendered->h - entry.plainHeight;
    if (extra <= 0) return 0;
    if (entry.sentinel.empty()) return extra;
    // Tall stacks of marks grow the surface above and/or below; a sentinel glyph drawn after
    // the text shows how far the baseline moved down.
    SDL_Surface* probe = RenderWhite(entry.font, text + "  " + entry.sentinel);
    if (!probe) return extra;
    int shift = extra;
    const InkBox all = FindInk(probe, 0, probe->w);
    if (!all.Empty()) {
        const InkBox bar = FindInk(probe, all.right - entry.sentinelInkWidth + 1, all.right + 1);
        if (!bar.Empty()) shift = std::clamp(bar.top - entry.sentinelTop, 0, extra);
    }
    SDL_FreeSurface(probe);
    return shift;
}

Layout FontLibrary::Impl::DoLayout(std::string_view utf8, const TextStyle& style, int boxW) {
    if (!chainReady) BuildChain();
    if (fonts.size() > kMaxOpenFonts) CloseAll();

    Layout layout;
    layout.size = std::clamp(style.pixelSize, 1, 1024);
    layout.outline = std::clamp(style.outlinePixels, 0, 64);
    if (faces.empty() || !ttfReady) {
        if (!warnedNoFonts) Say(LogLevel::Warning, "Fonts: no usable font; texts stay blank");
        warnedNoFonts = true;
        return layout;
    }

    std::vector<TextRun> parts;
    if (style.richText) {
        parts = ParseColorMarkup(utf8);
    } else {
        parts.emplace_back().text = std::string(utf8);
    }
    std::vector<Cluster> clusters;
    for (const TextRun& part : parts) {
        layout.colors.push_back(part.hasColor ? part.color.WithAlpha(part.color.a * style.color.a)
                                              : style.color);
        const int color = static_cast<int>(layout.colors.size()) - 1;
        for (char32_t cp : DecodeUtf8(part.text)) {
            if (cp == '\t') cp = ' ';
            if (cp == '\n') {
                Cluster& breakHere = clusters.emplace_back();
                breakHere.color = color;
                breakHere.newline = true;
                continue;
            }
            if (IsControl(cp) || cp == 0xFEFF) continue;
            Cluster* last = clusters.empty() ? nullptr : &clusters.back();
            const bool joins = last && !last->newline && !last->invisible &&
                               (IsMark(cp) || IsJoiner(cp) || last->cps.back() == 0x200D);
            if (joins) {
                last->cps += cp;
            } else {
                Cluster& cluster = clusters.emplace_back();
                cluster.cps = std::u32string(1, cp);
                cluster.color = color;
                cluster.space = IsBreakSpace(cp);
                cluster.invisible = IsIgnorable(cp) && !IsJoiner(cp);
            }
        }
    }

    int previousFace = -1;
    for (size_t i = 0; i < clusters.size(); ++i) {
        Cluster& c = clusters[i];
        if (c.newline) {
            previousFace = -1;
            continue;
        }
        c.face = FaceFor(c, previousFace);
        previousFace = c.face;
    }
    for (size_t i = 1; i < clusters.size(); ++i) {
        Cluster& c = clusters[i];
        const Cluster& prev = clusters[i - 1];
        if (c.newline || c.space || prev.newline) continue;
        const char32_t a = prev.cps.front(), b = c.cps.front();
        if (NoBreakBefore(b) || NoBreakAfter(a)) continue;
        const bool haveNext = i + 1 < clusters.size() && !clusters[i + 1].newline;
        const Cluster* next = haveNext ? &clusters[i + 1] : nullptr;
        c.breakBefore = prev.space || prev.invisible || IsCjk(a) || IsCjk(b) ||
                        (IsThai(a) && IsThai(b) &&
                         ThaiBreakBefore(prev.cps, c.cps, next ? &next->cps : nullptr));
    }

    std::map<std::pair<int, std::string>, int> widthMemo;
    const auto runWidth = [&](int face, const std::string& text) {
        auto [it, inserted] = widthMemo.try_emplace({face, text}, 0);
        if (inserted) {
            int w = 0, h = 0;
            FontEntry* entry = Open(face, layout.size, 0);
            if (entry && TTF_SizeUTF8(entry->font, text.c_str(), &w, &h) == 0) it->second = w;
        }
        return it->second;
    };
    // Runs of one font and colour over clusters [a, b), trailing spaces left out.
    const auto buildRuns = [&](size_t a, size_t b) {
        while (b > a && clusters[b - 1].space) --b;
        std::vector<PlacedRun> runs;
        int x = 0;
        for (size_t i = a; i < b; ++i) {
            const Cluster& c = clusters[i];
            if (c.invisible) continue;
            if (runs.empty() || runs.back().face != c.face || runs.back().color != c.color) {
                if (!runs.empty())
                    x += runs.back().width = runWidth(runs.back().face, runs.back().text);
                PlacedRun& run = runs.emplace_back();
                run.face = c.face;
                run.color = c.color;
                run.blank = true;
                run.x = x;
            }
            for (char32_t cp : c.cps) AppendUtf8(cp, runs.back().text);
            runs.back().blank = runs.back().blank && c.space;
        }
        if (!runs.empty()) runs.back().width = runWidth(runs.back().face, runs.back().text);
        return runs;
    };
    const auto rangeWidth = [&](size_t a, size_t b) {
        const std::vector<PlacedRun> runs = buildRuns(a, b);
        return runs.empty() ? 0 : runs.back().x + runs.back().width;
    };
    const auto emitLine = [&](size_t a, size_t b) {
        Line line;
        line.runs = buildRuns(a, b);
        if (!line.runs.empty()) line.width = line.runs.back().x + line.runs.back().width;
        std::vector<int> used;
        for (const PlacedRun& run : line.runs) used.push_back(run.face);
        if (used.empty()) used.push_back(a < b ? clusters[a].face : 0);
        for (int face : used) {
            if (FontEntry* entry = Open(face, layout.size, 0)) {
                line.ascent = std::max(line.ascent, entry->lineAscent);
                line.descent = std::max(line.descent, entry->lineDescent);
                line.lineSkip = std::max(line.lineSkip, entry->lineLineSkip);
            }
        }
        layout.lines.push_back(std::move(line));
    };

    const bool wrapping = style.wrap && boxW > 0;
    const int maxWidth = wrapping ? std::max(1, boxW - 2 * layout.outline) : INT_MAX;
    size_t paragraph = 0;
    while (paragraph <= clusters.size() && !clusters.empty()) {
        size_t end = paragraph;
        while (end < clusters.size() && !clusters[end].newline) ++end;
        size_t start = paragraph, j = paragraph, candidate = 0;
        bool haveCandidate = false;
        while (wrapping && j < end) {
            if (j > start && clusters[j].breakBefore) candidate = j, haveCandidate = true;
            if (j > start && rangeWidth(start, j + 1) > maxWidth) {
                const size_t cut = haveCandidate ? candidate : j;
                layout.brokeWord = layout.brokeWord || !haveCandidate;
                emitLine(start, cut);
                start = cut;
                while (start < end && clusters[start].space) ++start;
                j = start;
                haveCandidate = false;
                continue;
            }
            ++j;
        }
        if (start < end || start == paragraph) emitLine(start, end);
        paragraph = end + 1;
    }

    int baseline = 0;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        Line& line = layout.lines[i];
        if (i == 0) {
            baseline = line.ascent;
        } else {
            const int skip = std::max(layout.lines[i - 1].lineSkip, line.lineSkip);
            baseline += static_cast<int>(std::lround(skip * style.lineSpacing));
        }
        line.baseline = baseline;
        layout.width = std::max(layout.width, line.width);
    }
    if (!layout.lines.empty()) {
        layout.height = std::max(0, baseline + layout.lines.back().descent);
        layout.width += 2 * layout.outline;
        layout.height += 2 * layout.outline;
    }
    return layout;
}

// The style at the largest size, from pixelSize down to minPixelSize, at which the text fits
// the box whole: no wider, no taller, no word cut in two. The outline shrinks with the text.
TextStyle FontLibrary::Impl::Fitted(std::string_view utf8, const TextStyle& style, int boxW,
                                    int boxH, bool* fits) {
    const auto at = [&](int size) {
        TextStyle s = style;
        s.pixelSize = size;
        if (style.outlinePixels > 0) {
            s.outlinePixels =
                std::max(1, static_cast<int>(std::lround(style.outlinePixels * size /
                                                         static_cast<double>(style.pixelSize))));
        }
        return s;
    };
    const auto fitsAt = [&](const TextStyle& s) {
        const Layout layout = DoLayout(utf8, s, boxW);
        return layout.width <= boxW && layout.height <= boxH && !layout.brokeWord;
    };
    const int largest = std::clamp(style.pixelSize, 1, 1024);
    const int smallest = std::clamp(style.minPixelSize, 1, largest);
    const TextStyle full = at(largest);
    const bool fullFits = fitsAt(full);
    if (fullFits || style.minPixelSize <= 0 || smallest == largest) {
        if (fits) *fits = fullFits;
        return full;
    }
    // Larger sizes never fit better, so the largest that fits is found by halving.
    int lo = smallest, hi = largest - 1;
    if (!fitsAt(at(lo))) {
        if (fits) *fits = false;
        return at(lo);
    }
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fitsAt(at(mid))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    if (fits) *fits = true;
    return at(lo);
}

void FontLibrary::Impl::CloseAll() {
    for (auto& [key, entry] : fonts) TTF_CloseFont(entry.font);
    fonts.clear();
}

FontLibrary& FontLibrary::Get() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() : impl(std::make_unique<Impl>()) {
    if (TTF_WasInit()) {
        impl->ttfReady = true;
    } else if (TTF_Init() == 0) {
        impl->ttfReady = impl->weInitedTtf = true;
    } else {
        Say(LogLevel::Error, std::string("Fonts: TTF_Init failed: ") + TTF_GetError());
    }
    impl->fontconfigReady = FcInit() == FcTrue;
    if (!impl->fontconfigReady)
        Say(LogLevel::Error, "Fonts: fontconfig did not start; no fonts to find");
}

FontLibrary::~FontLibrary() {
    impl->CloseAll();
    if (impl->weInitedTtf) TTF_Quit();
    // Every pattern and set is freed where it was made, so fontconfig can let go of its own.
    if (impl->fontconfigReady) FcFini();
}

void FontLibrary::HoldLogLines() {
    holdingLines = true;
}

void FontLibrary::ReleaseLogLines() {
    holdingLines = false;
    for (auto& [level, text] : heldLines) Log::Write(level, text);
    heldLines.clear();
}

void FontLibrary::SetLanguage(const std::string& languageName) {
    CjkRegion region = CjkRegion::SC;
    if (languageName == "Korean") {
        region = CjkRegion::KR;
    } else if (languageName == "Japanese") {
        region = CjkRegion::JP;
    } else if (languageName == "ChineseTraditional") {
        region = CjkRegion::TC;
    }
    impl->cjkLanguage = region != CjkRegion::SC || languageName == "ChineseSimplified";
    if (region == impl->region && impl->chainReady) return;
    impl->region = region;
    impl->chainReady = false;  // the next text looks the fonts up again
}

SDL_Surface* FontLibrary::Render(std::string_view utf8, const TextStyle& style, int boxW,
                                 int boxH) {
    const int w = std::max(1, boxW), h = std::max(1, boxH);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) {
        Say(LogLevel::Error, std::string("Fonts: cannot create a text surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(target, nullptr, 0);
    const TextStyle fitted =
        style.minPixelSize > 0 ? impl->Fitted(utf8, style, boxW, boxH, nullptr) : style;
    const Layout layout = impl->DoLayout(utf8, fitted, boxW);
    if (layout.lines.empty()) return target;

    int top = 0;
    if (style.alignV == TextAlignV::Middle) top = (h - layout.height) / 2;
    if (style.alignV == TextAlignV::Bottom) top = h - layout.height;
    const int n = layout.outline;

    SDL_LockSurface(target);
    // Every outline first, so no outline covers the fill of a neighbouring glyph.
    for (const bool outlinePass : {true, false}) {
        if (outlinePass && n == 0) continue;
        for (const Line& line : layout.lines) {
            int left = n;
            if (style.alignH == TextAlignH::Center) left = (w - line.width) / 2;
            if (style.alignH == TextAlignH::Right) left = w - n - line.width;
            const int baseline = top + n + line.baseline;
            for (const PlacedRun& run : line.runs) {
                if (run.blank) continue;
                FontEntry* fill = impl->Open(run.face, layout.size, 0);
                FontEntry* entry = outlinePass ? impl->Open(run.face, layout.size, n) : fill;
                if (!fill || !entry) continue;
                SDL_Surface* s = RenderWhite(entry->font, run.text);
                if (!s) continue;
                const int shift = impl->TopOverflow(*entry, run.text, s);
                // SDL_ttf draws an outlined glyph `n` pixels right and down of the plain one.
                const int pad = outlinePass ? n : 0;
                const Color tint =
                    outlinePass ? style.outlineColor.WithAlpha(style.outlineColor.a * style.color.a)
                                : layout.colors[run.color];
                CompositeOver(s, target, left + run.x - pad, baseline - fill->ascent - pad - shift,
                              tint);
                SDL_FreeSurface(s);
            }
        }
    }
    SDL_UnlockSurface(target);
    return target;
}

void FontLibrary::Measure(std::string_view utf8, const TextStyle& style, int boxW, int* outW,
                          int* outH) {
    const Layout layout = impl->DoLayout(utf8, style, boxW);
    if (outW) *outW = layout.width;
    if (outH) *outH = layout.height;
}

int FontLibrary::FittedPixelSize(std::string_view utf8, const TextStyle& style, int boxW, int boxH,
                                 bool* fits) {
    return impl->Fitted(utf8, style, boxW, boxH, fits).pixelSize;
}

std::u32string FontLibrary::MissingGlyphs(std::string_view utf8) {
    if (!impl->chainReady) impl->BuildChain();
    std::u32string missing;
    for (char32_t cp : DecodeUtf8(utf8)) {
        if (IsControl(cp) || IsIgnorable(cp) || IsJoiner(cp)) continue;
        if (missing.find(cp) != std::u32string::npos) continue;
        if (impl->FaceForCodePoint(cp) < 0) missing += cp;
    }
    return missing;
}

void FontLibrary::Clear() {
    impl->CloseAll();
}

TextLineMetrics MeasureTextLine(std::string_view utf8, float pixelSize) {
    TextLineMetrics m;
    if (utf8.empty()) return m;
    TextStyle style;
    style.pixelSize = std::max(1, static_cast<int>(std::lround(pixelSize)));
    style.wrap = false;
    style.richText = false;
    FontLibrary& fonts = FontLibrary::Get();
    int w = 0, h = 0;
    fonts.Measure(utf8, style, 0, &w, &h);
    m.width = static_cast<float>(w);
    // Trailing spaces count once something follows them: a bar's width is taken back off.
    int bar = 0, withBar = 0;
    fonts.Measure("|", style, 0, &bar, &h);
    fonts.Measure(std::string(utf8) + "|", style, 0, &withBar, &h);
    m.advance = static_cast<float>(withBar - bar);
    return m;
}
