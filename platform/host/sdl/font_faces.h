// Finding the game's fonts through fontconfig: families by name, a face for a language or for
// one code point, and the face of a region inside a CJK collection.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/log.h"

// The library's log lines, held while a worker uses the fonts (FontLibrary::HoldLogLines).
void FontSay(LogLevel level, std::string text);
void HoldFontLogLines();
void ReleaseFontLogLines();

typedef struct _TTF_Font TTF_Font;

// Opens the faces' files for SDL_ttf. FreeType reads a face in many small pieces, when it
// opens it and again for every glyph; where each read of a file is slow off the game
// thread (the browser, where a worker's file access waits for the page's main thread), a
// store that reads whole keeps each file's bytes after its first open and opens the faces
// from them (they stay until the store goes, after every font opened from them is closed).
// Otherwise the faces are opened from the files themselves.
class FaceFiles {
  public:
    explicit FaceFiles(bool readWhole) : readWhole_(readWhole) {}
    FaceFiles(const FaceFiles&) = delete;
    FaceFiles& operator=(const FaceFiles&) = delete;

    // The face at `index` of the file at that size, or null (SDL's error says why).
    TTF_Font* Open(const std::string& file, int size, long index);
    bool readsWhole() const { return readWhole_; }
    // The bytes kept of the files read whole.
    std::size_t BytesHeld() const;

  private:
    bool readWhole_;
    std::map<std::string, std::vector<unsigned char>> bytes_;
};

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
void CheckCollectionFace(FaceFiles& files, FaceInfo& face, const std::string& family,
                         int probeSize);
