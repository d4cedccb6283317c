// FontLibrary: the per-script fallback chain, choosing a face for each character, a cache of
// laid-out texts, and drawing a layout's runs of several fonts on one baseline. Finding the
// fonts is font_faces.*, breaking lines text_layout.*, drawing one run font_raster.*.
#include "platform/host/sdl/font_library.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <list>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/target.h"
#include "platform/base/text_boundaries.h"
#include "platform/base/utf8.h"
#include "platform/host/sdl/font_faces.h"
#include "platform/host/sdl/font_raster.h"
#include "platform/host/sdl/text_layout.h"
#include "platform/ui/text.h"

namespace {

constexpr int kProbeSize = 16;  // coverage does not depend on size
// Opened fonts (a face at a size and outline) kept at most, each a FreeType face and its
// shaping tables: a label that shrinks to fit or a number that grows opens a size a step.
// Over the limit, the longest unused are closed, down to kFontsKept, before the next text
// is laid out (closing them all made every text open its fonts again).
constexpr size_t kMaxOpenFonts = 48;
constexpr size_t kFontsKept = 32;
constexpr float kThaiSizeScale = 1.2f;  // Loma's letters against Comfortaa's x-height
constexpr int kMaxCharLookups = 256;    // fontconfig searches for stray code points, per run
constexpr size_t kMaxExtraFaces = 16;
// Laid-out texts kept: a label is laid out for its size, drawn, and measured again when it
// changes; a texts' total in bytes keeps a few huge ones from holding memory.
constexpr size_t kMaxCachedLayouts = 48;
constexpr size_t kMaxCachedBytes = 8 << 20;
#ifdef __EMSCRIPTEN__
constexpr const char* kOnDemandIndex = "/etc/fonts/on-demand.txt";  // tools/web/site.sh
#endif

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Emoji skin tones draw a swatch alone; after an emoji they modify it.
bool IsEmojiModifier(char32_t c) {
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

// Punctuation that CJK texts expect in full-width CJK form when the UI speaks a CJK language.
bool IsCjkStyledPunctuation(char32_t c) {
    return c == 0x00B7 || (c >= 0x2010 && c <= 0x206F);
}

struct LayoutKey {
    std::string text;
    int size, outline, boxW, maxHeight;
    bool wrap, richText;
    float lineSpacing;
    float r, g, b, a;
    bool operator==(const LayoutKey&) const = default;
};

// A face the program can fetch when it needs one (FontLibrary::OfferFaces).
struct OfferedFace {
    enum class State { Offered, Wanted, Arrived, Failed };
    std::string file, family;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // sorted, ends included
    State state = State::Offered;

    bool Has(char32_t cp) const {
        auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                   [](char32_t c, const auto& r) { return c < r.first; });
        return it != ranges.begin() && cp <= std::prev(it)->second;
    }
};

// One line of the index: file, family and the code point ranges, tab-separated.
std::optional<OfferedFace> ReadOfferLine(std::string_view line) {
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || tab1 == 0 || tab2 == tab1 + 1) return std::nullopt;
    OfferedFace face;
    face.file = std::string(line.substr(0, tab1));
    face.family = std::string(line.substr(tab1 + 1, tab2 - tab1 - 1));
    // A name, not a path: the host writes the face under a folder of its own.
    if (face.file.find('/') != std::string::npos || face.file.find("..") != std::string::npos)
        return std::nullopt;
    const auto hex = [](std::string_view t, char32_t* out) {
        if (t.empty() || t.size() > 6) return false;
        char32_t v = 0;
        for (char c : t) {
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<char32_t>(d);
        }
        *out = v;
        return v <= 0x10FFFF;
    };
    std::string_view rest = line.substr(tab2 + 1);
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        const std::string_view item = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (item.empty()) continue;
        const size_t dash = item.find('-');
        char32_t a = 0, b = 0;
        if (!hex(item.substr(0, dash), &a) ||
            !hex(dash == std::string_view::npos ? item : item.substr(dash + 1), &b) || b < a)
            return std::nullopt;
        face.ranges.emplace_back(a, b);
    }
    if (face.ranges.empty()) return std::nullopt;
    std::sort(face.ranges.begin(), face.ranges.end());
    return face;
}

LayoutKey KeyOf(std::string_view utf8, const TextStyle& style, int boxW, int maxHeight) {
    return {std::string(utf8), style.pixelSize, style.outlinePixels, boxW,
            maxHeight,         style.wrap,      style.richText,      style.lineSpacing,
            style.color.r,     style.color.g,   style.color.b,       style.color.a};
}

}  // namespace

struct FontLibrary::Impl : LayoutFonts {
    bool ttfReady = false;
    bool weInitedTtf = false;
    bool fontconfigReady = false;
    CjkRegion region = CjkRegion::SC;
    bool cjkLanguage = false;
    std::string languageName;
    std::string lineLocale;
    bool chainReady = false;
    std::vector<FaceInfo> faces;  // the chain, then faces found for stray code points
    size_t chainLength = 0;
    int cjkFace = -1;
    std::unordered_map<char32_t, int> faceForStray;  // -1: no font has it
    int strayLookups = 0;
    bool warnedNoFonts = false;
    bool warnedBoundaries = false;
    // Before the fonts, so the bytes they are read from outlive them.
    std::unique_ptr<FaceFiles> files = std::make_unique<FaceFiles>(WorkerFileReadsAreSlow());
    std::map<std::tuple<std::string, int, int, int>, FontEntry> fonts;
    std::vector<std::string> failedOpens;
    std::list<std::pair<LayoutKey, Layout>> layouts;  // most recent first
    size_t layoutBytes = 0;
    std::vector<OfferedFace> offered;  // the index's order: the cut faces, then the pieces
    std::vector<std::string> wanted;   // not yet taken by the host
    int facesVersion = 0;

    void BuildChain();
    FontEntry* Open(int face, int size, int outline);
    bool Provides(int face, char32_t cp);
    bool ProvidesAll(int face, const std::u32string& cps);
    int StrayFace(char32_t cp);
    int FaceForCodePoint(char32_t cp);
    std::string RegionFamily() const;
    void Want(OfferedFace& face);
    bool Pending(char32_t cp);
    void DrawPending(SDL_Surface* target, int x, int baseline, const PlacedRun& run,
                     const Layout& layout);
    const Layout& LaidOut(std::string_view utf8, const TextStyle& style, int boxW, int maxHeight);
    TextStyle Fitted(std::string_view utf8, const TextStyle& style, int boxW, int boxH, bool* fits);
    void ForgetLayouts();
    void CloseAll();
    void CloseUnused();
    long fontClock = 0;

    // LayoutFonts
    int FaceFor(std::string_view cluster, char32_t first, bool space, int previousFace) override;
    int Width(int face, int size, const std::string& text) override;
    bool Metrics(int face, int size, int* ascent, int* descent, int* lineSkip) override;
};

void FontLibrary::Impl::BuildChain() {
    chainReady = true;
    faces.clear();
    faceForStray.clear();
    cjkFace = -1;

    std::string summary;
    const auto add = [&](std::optional<FaceInfo> face, const char* script, const char* role) {
        if (!face) {
            FontSay(LogLevel::Warning,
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

    const std::string cjkFamily = RegionFamily();
    std::optional<FaceInfo> cjk = FindFamily(cjkFamily.c_str());
    if (cjk) cjk->checkFamily = cjkFamily;
    const bool onItsWay = std::any_of(offered.begin(), offered.end(), [&](const OfferedFace& f) {
        return f.family == cjkFamily && f.state != OfferedFace::State::Failed;
    });
    if (!cjk && !onItsWay) cjk = FindForLanguage(RegionLang(region));
    if (!cjk && onItsWay) {
        summary += (summary.empty() ? "" : ", ") + cjkFamily + " when needed";
    } else if (add(cjk, nullptr, "CJK")) {
        cjkFace = static_cast<int>(faces.size()) - 1;
    }
    // The browser packs the CJK characters of the language names alone; a region's face,
    // once here, draws them in its own forms first.
    if (std::optional<FaceInfo> names = FindFamily("Sugarfall CJK Names")) add(names, nullptr, "");

    std::optional<FaceInfo> thai = firstFamily({"Loma", "Garuda", "Laksaman", "Noto Sans Thai"});
    if (!thai) thai = FindForLanguage("th");
    if (thai) thai->sizeScale = kThaiSizeScale;
    add(thai, "Thai", "Thai");

    chainLength = faces.size();
    FontSay(LogLevel::Info, "Fonts: " + (summary.empty() ? std::string("none") : summary));
}

FontEntry* FontLibrary::Impl::Open(int face, int size, int outline) {
    if (!ttfReady || face < 0 || face >= static_cast<int>(faces.size())) return nullptr;
    if (!faces[face].checkFamily.empty()) {
        CheckCollectionFace(*files, faces[face], faces[face].checkFamily, kProbeSize);
        faces[face].checkFamily.clear();
    }
    const FaceInfo& info = faces[face];
    const int asked = size;
    if (size != kProbeSize && info.sizeScale != 1)
        size = std::max(1, static_cast<int>(std::lround(size * info.sizeScale)));
    const auto key = std::make_tuple(info.file, info.index, size, outline);
    if (auto it = fonts.find(key); it != fonts.end()) {
        it->second.used = ++fontClock;
        return &it->second;
    }

    TTF_Font* font = files->Open(info.file, size, info.index);
    if (!font) {
        if (std::find(failedOpens.begin(), failedOpens.end(), info.file) == failedOpens.end()) {
            failedOpens.push_back(info.file);
            FontSay(LogLevel::Warning, "Fonts: cannot open " + info.file + ": " + TTF_GetError());
        }
        return nullptr;
    }
    TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    if (info.script && TTF_SetFontScriptName(font, info.script) != 0 && size == kProbeSize &&
        outline == 0) {
        FontSay(LogLevel::Warning, std::string("Fonts: no shaping for ") + info.script + " (" +
                                       TTF_GetError() + "); marks may sit badly");
    }
    if (outline > 0) TTF_SetFontOutline(font, outline);
    FontEntry entry = MeasureFont(font, outline);
    if (size != asked) {
        entry.lineAscent = static_cast<int>(std::lround(entry.ascent / info.sizeScale));
        entry.lineDescent = static_cast<int>(std::lround(entry.descent / info.sizeScale));
        entry.lineLineSkip = static_cast<int>(std::lround(entry.lineSkip / info.sizeScale));
    }
    entry.used = ++fontClock;
    return &fonts.emplace(key, std::move(entry)).first->second;
}

// Before a text is laid out, never while one is drawn: an entry handed out stays open.
void FontLibrary::Impl::CloseUnused() {
    if (fonts.size() <= kMaxOpenFonts) return;
    std::vector<std::pair<long, decltype(fonts)::iterator>> byUse;
    for (auto it = fonts.begin(); it != fonts.end(); ++it) byUse.emplace_back(it->second.used, it);
    std::sort(byUse.begin(), byUse.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i + kFontsKept < byUse.size(); ++i) {
        TTF_CloseFont(byUse[i].second->second.font);
        fonts.erase(byUse[i].second);
    }
}

size_t FontLibrary::OpenFonts() const {
    return impl->fonts.size();
}

bool FontLibrary::Impl::Provides(int face, char32_t cp) {
    FontEntry* entry = Open(face, kProbeSize, 0);
    return entry && TTF_GlyphIsProvided32(entry->font, cp);
}

bool FontLibrary::Impl::ProvidesAll(int face, const std::u32string& cps) {
    for (char32_t cp : cps) {
        if (!TextBoundaries::IsInvisible(cp) && !Provides(face, cp)) return false;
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
                    FontSay(LogLevel::Info, "Fonts: " + face->name + " added for rare characters");
                } else {
                    faces.pop_back();
                }
            }
        }
    }
    faceForStray[cp] = result;
    return result;
}

// The face for a code point: -1 when no font has it, kPendingFace when an offered face that
// has it is on its way.
int FontLibrary::Impl::FaceForCodePoint(char32_t cp) {
    for (size_t i = 0; i < chainLength; ++i) {
        if (Provides(static_cast<int>(i), cp)) return static_cast<int>(i);
    }
    if (Pending(cp)) return kPendingFace;
    return StrayFace(cp);
}

std::string FontLibrary::Impl::RegionFamily() const {
    return std::string("Noto Sans CJK ") + RegionSuffix(region);
}

void FontLibrary::Impl::Want(OfferedFace& face) {
    if (face.state != OfferedFace::State::Offered) return;
    face.state = OfferedFace::State::Wanted;
    wanted.push_back(face.file);
    FontSay(LogLevel::Info, "Fonts: " + face.file + " (" + face.family + ") asked for");
}

// Whether an offered face that has the code point is wanted and not here yet (asking for
// it if need be). A face that came and lacks it, or one that failed, leaves it missing.
bool FontLibrary::Impl::Pending(char32_t cp) {
    if (offered.empty()) return false;
    OfferedFace* best = nullptr;
    const std::string family = RegionFamily();
    for (OfferedFace& face : offered) {
        if (face.state == OfferedFace::State::Failed || !face.Has(cp)) continue;
        if (face.state == OfferedFace::State::Arrived) return false;  // fontconfig knows it
        if (!best || (face.family == family && best->family != family)) best = &face;
    }
    if (!best) return false;
    Want(*best);
    return true;
}

int FontLibrary::Impl::FaceFor(std::string_view cluster, char32_t first, bool space,
                               int previousFace) {
    if (faces.empty()) return 0;
    if (previousFace == kPendingFace) previousFace = -1;
    const std::u32string cps = Utf8::Decode(cluster);
    // A space keeps the font around it, so a run (and its shaping) is not cut in two.
    if (space && previousFace >= 0 && ProvidesAll(previousFace, cps)) return previousFace;
    if (cjkLanguage && cjkFace >= 0 && IsCjkStyledPunctuation(first) && ProvidesAll(cjkFace, cps))
        return cjkFace;
    for (size_t i = 0; i < chainLength; ++i) {
        if (ProvidesAll(static_cast<int>(i), cps)) return static_cast<int>(i);
    }
    const int face = FaceForCodePoint(first);
    return face >= 0 ? face : 0;  // kPendingFace included
}

int FontLibrary::Impl::Width(int face, int size, const std::string& text) {
    if (face == kPendingFace) return static_cast<int>(Utf8::Decode(text).size()) * size;
    int w = 0, h = 0;
    FontEntry* entry = Open(face, size, 0);
    if (entry && TTF_SizeUTF8(entry->font, text.c_str(), &w, &h) == 0) return w;
    return 0;
}

bool FontLibrary::Impl::Metrics(int face, int size, int* ascent, int* descent, int* lineSkip) {
    if (face == kPendingFace) face = 0;  // lines keep the height of the first face's
    FontEntry* entry = Open(face, size, 0);
    if (!entry) return false;
    *ascent = entry->lineAscent;
    *descent = entry->lineDescent;
    *lineSkip = entry->lineLineSkip;
    return true;
}

const Layout& FontLibrary::Impl::LaidOut(std::string_view utf8, const TextStyle& style, int boxW,
                                         int maxHeight) {
    if (!chainReady) BuildChain();
    CloseUnused();
    TextStyle s = style;
    s.pixelSize = std::clamp(style.pixelSize, 1, 1024);
    s.outlinePixels = std::clamp(style.outlinePixels, 0, 64);
    if (!s.wrap || boxW <= 0) boxW = 0;  // the box's width does not matter then
    LayoutKey key = KeyOf(utf8, s, boxW, maxHeight);
    for (auto it = layouts.begin(); it != layouts.end(); ++it) {
        if (it->first == key) {
            layouts.splice(layouts.begin(), layouts, it);
            return layouts.front().second;
        }
    }
    Layout layout;
    if (faces.empty() || !ttfReady) {
        if (!warnedNoFonts) FontSay(LogLevel::Warning, "Fonts: no usable font; texts stay blank");
        warnedNoFonts = true;
        layout.size = s.pixelSize;
        layout.outline = s.outlinePixels;
    } else {
        layout = LayOutText(utf8, s, boxW, lineLocale, *this, maxHeight);
    }
    if (!warnedBoundaries && !TextBoundaries::SetupError().empty()) {
        warnedBoundaries = true;
        FontSay(LogLevel::Warning, "Text: break rules unavailable (" +
                                       TextBoundaries::SetupError() +
                                       "); lines break only where they must");
    }
    layoutBytes += key.text.size();
    layouts.emplace_front(std::move(key), std::move(layout));
    while (layouts.size() > 1 &&
           (layouts.size() > kMaxCachedLayouts || layoutBytes > kMaxCachedBytes)) {
        layoutBytes -= layouts.back().first.text.size();
        layouts.pop_back();
    }
    return layouts.front().second;
}

void FontLibrary::Impl::ForgetLayouts() {
    layouts.clear();
    layoutBytes = 0;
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
    // Lines past the box's height are not laid out: the text does not fit at that size.
    const auto fitsAt = [&](const TextStyle& s) {
        const Layout& layout = LaidOut(utf8, s, boxW, std::max(boxH, 0));
        return !layout.cutShort && layout.width <= boxW && layout.height <= boxH &&
               !layout.brokeWord;
    };
    const int largest = std::clamp(style.pixelSize, 1, 1024);
    const int smallest = std::clamp(style.minPixelSize, 1, largest);
    const TextStyle full = at(largest);
    const bool fullFits = fitsAt(full);
    if (fullFits || style.minPixelSize <= 0 || smallest == largest) {
        if (fits) *fits = fullFits;
        return full;
    }
    // Larger sizes almost never fit better, so the largest that fits is found by halving.
    // Almost: where the lines break moves with the size, so a size can miss a box by a pixel
    // that a larger one fits. When even the smallest misses, every size is tried from the
    // top before giving up.
    int lo = smallest, hi = largest - 1;
    if (!fitsAt(at(lo))) {
        for (int size = largest - 1; size > smallest; --size) {
            const TextStyle s = at(size);
            if (fitsAt(s)) {
                if (fits) *fits = true;
                return s;
            }
        }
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

// Characters whose face is on its way: a soft rounded bar where they will stand, about the
// height of a lower-case letter, in the run's colour at a third of its strength (the
// placeholder a page shows for text still loading), rather than the missing-glyph boxes.
void FontLibrary::Impl::DrawPending(SDL_Surface* target, int x, int baseline, const PlacedRun& run,
                                    const Layout& layout) {
    const int em = std::max(layout.size, 1);
    const int inset = std::max(1, em / 10);
    const int w = run.width - 2 * inset, h = std::max(2, em * 2 / 5);
    if (w <= 0) return;
    SDL_Surface* bar = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!bar) return;
    const float r = h / 2.0f;
    SDL_LockSurface(bar);
    for (int yy = 0; yy < h; ++yy) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(bar->pixels) + yy * bar->pitch);
        for (int xx = 0; xx < w; ++xx) {
            // Distance outside the rounded ends, for a soft edge one pixel wide.
            const float cx = std::clamp(xx + 0.5f, r, std::max(r, w - r));
            const float dx = xx + 0.5f - cx, dy = yy + 0.5f - r;
            const float edge = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            row[xx] = (static_cast<Uint32>(edge * 255.0f + 0.5f) << 24) | 0xFFFFFF;
        }
    }
    SDL_UnlockSurface(bar);
    const Color color = layout.colors.empty() ? Color::White() : layout.colors[run.color];
    const int middle = baseline - em * 7 / 20;  // CJK letters stand on the baseline, an em tall
    CompositeOver(bar, target, x + inset, middle - h / 2, color.WithAlpha(color.a / 3));
    SDL_FreeSurface(bar);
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
        FontSay(LogLevel::Error, std::string("Fonts: TTF_Init failed: ") + TTF_GetError());
    }
    impl->fontconfigReady = FcInit() == FcTrue;
    if (!impl->fontconfigReady)
        FontSay(LogLevel::Error, "Fonts: fontconfig did not start; no fonts to find");
#ifdef __EMSCRIPTEN__
    // The browser's package leaves the CJK faces out and carries their index: the page
    // fetches one when it is wanted (platform/host/web/web_host.cpp).
    if (std::FILE* f = std::fopen(kOnDemandIndex, "rb")) {
        std::string index;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) index.append(chunk, n);
        std::fclose(f);
        OfferFaces(index);
    }
#endif
}

FontLibrary::~FontLibrary() {
    impl->CloseAll();
    if (impl->weInitedTtf) TTF_Quit();
    // Every pattern and set is freed where it was made, so fontconfig can let go of its own.
    if (impl->fontconfigReady) FcFini();
}

void FontLibrary::HoldLogLines() {
    HoldFontLogLines();
}

void FontLibrary::ReleaseLogLines() {
    ReleaseFontLogLines();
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
    impl->languageName = languageName;
    if (impl->cjkLanguage) {
        const std::string family = std::string("Noto Sans CJK ") + RegionSuffix(region);
        for (OfferedFace& face : impl->offered) {
            if (face.family == family) {
                impl->Want(face);
                break;
            }
        }
    }
    const std::string lineLocale = TextBoundaries::LineLocaleFor(languageName);
    if (lineLocale != impl->lineLocale) {
        impl->lineLocale = lineLocale;
        impl->ForgetLayouts();
    }
    if (region == impl->region && impl->chainReady) return;
    impl->region = region;
    impl->chainReady = false;  // the next text looks the fonts up again
    impl->ForgetLayouts();
}

void FontLibrary::ForgetLayouts() {
    impl->ForgetLayouts();
}

int FontLibrary::OfferFaces(std::string_view index) {
    impl->offered.clear();
    impl->wanted.clear();
    while (!index.empty()) {
        const size_t end = index.find('\n');
        std::string_view line = index.substr(0, end);
        index = end == std::string_view::npos ? std::string_view() : index.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (std::optional<OfferedFace> face = ReadOfferLine(line)) {
            impl->offered.push_back(std::move(*face));
        } else {
            FontSay(LogLevel::Warning, "Fonts: a line of the faces' index cannot be read: " +
                                           std::string(line.substr(0, 80)));
        }
    }
    impl->chainReady = false;
    impl->ForgetLayouts();
    // The language set before the offer wants its face now.
    if (impl->cjkLanguage) SetLanguage(impl->languageName);
    return static_cast<int>(impl->offered.size());
}

std::vector<std::string> FontLibrary::TakeWantedFaces() {
    return std::exchange(impl->wanted, {});
}

bool FontLibrary::AddFace(const std::string& file, const std::string& path, std::string* error) {
    auto it = std::find_if(impl->offered.begin(), impl->offered.end(),
                           [&](const OfferedFace& f) { return f.file == file; });
    const auto refuse = [&](const std::string& why) {
        if (error) *error = why;
        if (it != impl->offered.end()) FaceFailed(file);
        return false;
    };
    if (it == impl->offered.end()) return refuse("no such face was offered");
    if (it->state == OfferedFace::State::Arrived) return true;
    // A face FreeType cannot open would sit in fontconfig's list and draw nothing.
    if (!impl->ttfReady) return refuse("the font renderer did not start");
    if (TTF_Font* probe = TTF_OpenFont(path.c_str(), kProbeSize)) {
        TTF_CloseFont(probe);
    } else {
        return refuse(std::string("not a face: ") + TTF_GetError());
    }
    if (!impl->fontconfigReady ||
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) != FcTrue)
        return refuse("fontconfig did not take it");
    it->state = OfferedFace::State::Arrived;
    ++impl->facesVersion;
    impl->chainReady = false;  // the next text finds the fonts again, this one among them
    impl->strayLookups = 0;
    impl->ForgetLayouts();
    FontSay(LogLevel::Info, "Fonts: " + file + " (" + it->family + ") added");
    return true;
}

void FontLibrary::FaceFailed(const std::string& file) {
    for (OfferedFace& face : impl->offered) {
        if (face.file != file || face.state == OfferedFace::State::Arrived) continue;
        face.state = OfferedFace::State::Failed;
        ++impl->facesVersion;
        impl->chainReady = false;
        impl->ForgetLayouts();
    }
}

int FontLibrary::FacesVersion() const {
    return impl->facesVersion;
}

SDL_Surface* FontLibrary::Render(std::string_view utf8, const TextStyle& style, int boxW,
                                 int boxH) {
    const int w = std::max(1, boxW), h = std::max(1, boxH);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) {
        FontSay(LogLevel::Error,
                std::string("Fonts: cannot create a text surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(target, nullptr, 0);
    const TextStyle fitted =
        style.minPixelSize > 0 ? impl->Fitted(utf8, style, boxW, boxH, nullptr) : style;
    // Laid out as far as the box shows, and as far again so an overflowing text still
    // centres as it did; a text longer than that starts at the box's top.
    const Layout* found = &impl->LaidOut(utf8, fitted, boxW, std::max(boxH, 0));
    if (found->cutShort) found = &impl->LaidOut(utf8, fitted, boxW, 2 * std::max(boxH, 1));
    const Layout layout = *found;  // a later look-up may drop it from the cache
    if (layout.lines.empty()) return target;

    int top = 0;
    if (!layout.cutShort && style.alignV == TextAlignV::Middle) top = (h - layout.height) / 2;
    if (!layout.cutShort && style.alignV == TextAlignV::Bottom) top = h - layout.height;
    const int n = layout.outline;

    SDL_LockSurface(target);
    // Every outline first, so no outline covers the fill of a neighbouring glyph.
    for (const bool outlinePass : {true, false}) {
        if (outlinePass && n == 0) continue;
        for (const Line& line : layout.lines) {
            const int baseline = top + n + line.baseline;
            // Only what the box shows is drawn: a huge text costs no more than its box.
            if (baseline - 2 * line.lineSkip - n > h) break;
            if (baseline + 2 * line.lineSkip + n < 0) continue;
            int left = n;
            if (style.alignH == TextAlignH::Center) left = (w - line.width) / 2;
            if (style.alignH == TextAlignH::Right) left = w - n - line.width;
            for (const PlacedRun& run : line.runs) {
                if (run.blank) continue;
                if (left + run.x - 2 * n > w) break;
                if (left + run.x + run.width + 2 * n + layout.size < 0) continue;
                if (run.face == kPendingFace) {
                    if (!outlinePass)
                        impl->DrawPending(target, left + run.x, baseline, run, layout);
                    continue;
                }
                FontEntry* fill = impl->Open(run.face, layout.size, 0);
                FontEntry* entry = outlinePass ? impl->Open(run.face, layout.size, n) : fill;
                if (!fill || !entry) continue;
                SDL_Surface* s = RenderWhite(entry->font, run.text);
                if (!s) continue;
                const int shift = TopOverflow(*entry, run.text, s);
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
    const Layout& layout = impl->LaidOut(utf8, style, boxW, INT_MAX);
    if (outW) *outW = layout.width;
    if (outH) *outH = layout.height;
}

std::vector<std::string> FontLibrary::Lines(std::string_view utf8, const TextStyle& style,
                                            int boxW) {
    std::vector<std::string> lines;
    for (const Line& line : impl->LaidOut(utf8, style, boxW, INT_MAX).lines) {
        std::string& text = lines.emplace_back();
        for (const PlacedRun& run : line.runs) text += run.text;
    }
    return lines;
}

int FontLibrary::FittedPixelSize(std::string_view utf8, const TextStyle& style, int boxW, int boxH,
                                 bool* fits) {
    return impl->Fitted(utf8, style, boxW, boxH, fits).pixelSize;
}

std::u32string FontLibrary::MissingGlyphs(std::string_view utf8) {
    if (!impl->chainReady) impl->BuildChain();
    std::u32string missing;
    for (char32_t cp : Utf8::Decode(utf8)) {
        if (IsControl(cp) || TextBoundaries::IsInvisible(cp) || IsEmojiModifier(cp)) continue;
        if (missing.find(cp) != std::u32string::npos) continue;
        const int face = impl->FaceForCodePoint(cp);
        if (face < 0 || face == kPendingFace) missing += cp;
    }
    return missing;
}

void FontLibrary::Clear() {
    impl->CloseAll();
}

void FontLibrary::ReadFacesWhole(bool whole) {
    impl->CloseAll();
    impl->files = std::make_unique<FaceFiles>(whole);
}

bool FontLibrary::ReadsFacesWhole() const {
    return impl->files->readsWhole();
}

std::size_t FontLibrary::FaceBytesHeld() const {
    return impl->files->BytesHeld();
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
