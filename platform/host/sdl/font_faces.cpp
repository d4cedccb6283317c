// fontconfig look-ups for the font chain.
#include "platform/host/sdl/font_faces.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

// Finds faces through fontconfig and opens them for SDL_ttf. A family look-up scores the faces
// that match by name, while the language and character look-ups build one bold sans pattern and
// take the first acceptable face in fontconfig's order; both hand back a FaceInfo with its strings
// copied out. CheckCollectionFace then opens that face through FaceFiles and may correct its
// index. Log lines go through FontSay, which queues them in two file-wide variables between
// HoldFontLogLines and ReleaseFontLogLines.
TTF_Font* FaceFiles::Open(const std::string& file, int size, long index) {
    if (!readWhole_) return TTF_OpenFontIndex(file.c_str(), size, index);
    auto it = bytes_.find(file);
    const bool fresh = it == bytes_.end();
    if (fresh) {
        std::size_t length = 0;
        void* data = SDL_LoadFile(file.c_str(), &length);
        if (!data) return nullptr;
        const auto* begin = static_cast<const unsigned char*>(data);
        // Inserting another file does not move a std::map's existing vectors, so fonts already
        // reading from them stay valid.
        it = bytes_.emplace(file, std::vector<unsigned char>(begin, begin + length)).first;
        SDL_free(data);
    }
    const std::vector<unsigned char>& bytes = it->second;
    SDL_RWops* rw =
        bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // Set here because SDL is not called for an empty file, and callers read SDL's error after a
    // null result.
    if (bytes.empty()) SDL_SetError("%s is empty", file.c_str());
    // freesrc makes SDL_ttf close the RWops, even on failure. The bytes are not copied, so they
    // must outlive the font.
    TTF_Font* font = rw ? TTF_OpenFontIndexRW(rw, /*freesrc=*/1, size, index) : nullptr;
    // A file that opens no face at all is not kept.
    if (!font && fresh) bytes_.erase(it);
    return font;
}

// Stays 0 for a store that does not read whole, since Open returns before touching the map.
std::size_t FaceFiles::BytesHeld() const {
    std::size_t total = 0;
    for (const auto& [file, bytes] : bytes_) total += bytes.size();
    return total;
}

namespace {
bool holdingLines = false;
std::vector<std::pair<LogLevel, std::string>> heldLines;

// Bytes of multi-byte UTF-8 characters pass through unchanged, and the locale plays no part.
std::string LowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Reads only the first value of the property. The string belongs to the pattern, so it is copied
// before the pattern can be destroyed.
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
    // A missing property counts as scalable and not variable, so a sparse pattern is not thrown
    // out.
    if (!PatternBool(p, FC_SCALABLE, true) || PatternBool(p, FC_VARIABLE, false)) {
        return std::nullopt;
    }
    const int weight = PatternInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    const int width = PatternInt(p, FC_WIDTH, FC_WIDTH_NORMAL);
    const int slant = PatternInt(p, FC_SLANT, FC_SLANT_ROMAN);
    // With fontconfig's constants, upright demibold (180 against bold's 200) scores 80 and upright
    // regular (80) scores 480. Bold italic scores 10000, so an upright face of the wrong weight
    // still wins over a slanted one.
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

}  // namespace

// Every face whose family list holds `family` (so a .ttc yields the face of that region),
// keeping the one nearest to bold.
std::optional<FaceInfo> FindFamily(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // FcFontList returns only the properties named here; one left out would make FaceScore use its
    // fallback. The typed null ends the variadic list.
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_WIDTH, FC_SLANT,
                         FC_SCALABLE, FC_VARIABLE, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::optional<FaceInfo> best;
    int bestScore = INT_MAX;
    for (int i = 0; set && i < set->nfont; ++i) {
        const std::optional<int> score = FaceScore(set->fonts[i]);
        // On equal scores the earlier face stays.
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

namespace {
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
    // SortedFirst takes over the pattern and destroys it. FcFontSort expects both substitutions to
    // have been applied first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so faces that add no new characters stay in the list for accept
    // to judge.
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

}  // namespace

std::optional<FaceInfo> FindForLanguage(const char* lang) {
    FcPattern* pattern = BoldSansPattern();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    return SortedFirst(pattern, [lang](FcPattern* font) {
        FcLangSet* have = nullptr;
        // Sorting only ranks faces, so coverage is checked here. A face that lists the language
        // for another territory passes too.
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

void FontSay(LogLevel level, std::string text) {
    if (holdingLines)
        heldLines.emplace_back(level, std::move(text));
    else
        Log::Write(level, text);
}

void HoldFontLogLines() {
    holdingLines = true;
}

void ReleaseFontLogLines() {
    holdingLines = false;
    // Held lines come out in the order they were said, each at its own level.
    for (auto& [level, text] : heldLines) Log::Write(level, text);
    heldLines.clear();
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

void CheckCollectionFace(FaceFiles& files, FaceInfo& face, const std::string& family,
                         int probeSize) {
    // No value means the face could not be opened; false means it opened under another family.
    const auto familyAt = [&](int index, bool* bold) -> std::optional<bool> {
        TTF_Font* font = files.Open(face.file, probeSize, index);
        if (!font) return std::nullopt;
        const char* name = TTF_FontFaceFamilyName(font);
        const char* style = TTF_FontFaceStyleName(font);
        // rfind from position 0 is a prefix test, so a family name with a weight appended still
        // matches.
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
        // The first match is kept until a bold one replaces it. If faces 2 (regular) and 7 (bold)
        // match, found goes from 2 to 7 and the walk stops. An index that does not open ends it
        // earlier.
        if (*same && (found < 0 || bold)) found = index;
        if (*same && bold) break;
    }
    // With no match the index fontconfig gave is left as it was.
    if (found >= 0) {
        FontSay(LogLevel::Warning, "Fonts: " + family + " found at face " + std::to_string(found) +
                                       " of " + face.file + ", not " + std::to_string(face.index));
        face.index = found;
    }
}
