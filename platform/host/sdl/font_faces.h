// Finding the game's fonts through fontconfig: families by name, a face for a language or for
// one code point, and the face of a region inside a CJK collection.
#pragma once

#include <optional>
#include <string>

#include "platform/base/log.h"

// The library's log lines, held while a worker uses the fonts (FontLibrary::HoldLogLines).
void FontSay(LogLevel level, std::string text);
void HoldFontLogLines();
void ReleaseFontLogLines();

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

// Every face whose family list holds `family` (so a .ttc yields the face of that region),
// keeping the one nearest to upright bold of normal width; static and scalable faces only.
std::optional<FaceInfo> FindFamily(const char* family);
// fontconfig's first bold sans face that covers the language (an fontconfig language tag).
std::optional<FaceInfo> FindForLanguage(const char* lang);
// fontconfig's first bold sans face that has the code point.
std::optional<FaceInfo> FindForChar(char32_t cp);

const char* RegionSuffix(CjkRegion region);  // "SC", "TC", "JP", "KR"
const char* RegionLang(CjkRegion region);    // "zh-cn", "zh-tw", "ja", "ko"

// fontconfig's face index into a collection is trusted once FreeType reads the same family
// there; otherwise the collection's faces are walked for that family, bold preferred.
void CheckCollectionFace(FaceInfo& face, const std::string& family, int probeSize);
