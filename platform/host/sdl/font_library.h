// Text to pixels for every script the game ships: fonts found through fontconfig, a fallback
// chain per script (Latin, Greek, Cyrillic, CJK by region, Thai), wrapping and alignment.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/color.h"

struct SDL_Surface;

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextStyle {
    int pixelSize = 32;  // em size in pixels
    Color color = Color::White();
    TextAlignH alignH = TextAlignH::Center;
    TextAlignV alignV = TextAlignV::Middle;
    bool wrap = true;
    float lineSpacing = 1.0f;  // times the font's own line distance
    int outlinePixels = 0;     // thin dark outline for candy numbers
    Color outlineColor = Color::Black();
    bool richText = true;  // parse <color> mark-up; a tag's colour keeps this style's alpha
    // Above 0: a text that does not fit its box is drawn at the largest size down to this
    // one that fits it (see FittedPixelSize), rather than cut off.
    int minPixelSize = 0;
};

// One per run, used from the game thread only (or from one worker while the game thread
// keeps off it, as a window's first texts are made while it opens). The fonts of the chain, in
// order: Comfortaa Bold (Latin, Greek, Cyrillic, digits), DejaVu Sans Bold (what Comfortaa lacks),
// Noto Sans CJK Bold in the face of the language's region, a Thai font (Loma, Garuda or Laksaman
// Bold); a code point none of them has is looked up through fontconfig once. Missing fonts are
// logged once and skipped. Invalid UTF-8 shows as U+FFFD.
class FontLibrary {
  public:
    static FontLibrary& Get();  // TTF_Init on first use

    // While held, the library's log lines wait instead of going to the log, which is the
    // game thread's; Release writes them there. For a worker that uses the library.
    static void HoldLogLines();
    static void ReleaseLogLines();

    // "Korean", "Japanese", "ChineseSimplified", "ChineseTraditional"; any other name uses the
    // simplified Chinese face for Han characters. Lines break in the language's manner
    // (TextBoundaries::LineLocaleFor).
    void SetLanguage(const std::string& languageName);

    // Lays out and draws the text into a new ARGB8888 surface (not premultiplied) of exactly
    // boxW × boxH (at least 1 × 1); the caller frees it with SDL_FreeSurface. Wraps where
    // Unicode's line breaking allows in the language set (Japanese by phrase, Thai by word)
    // when style.wrap, breaks a word only when it alone is wider than the box, aligns inside
    // the box and clips what does not fit (a style with minPixelSize shrinks the text to fit
    // first; a text more than twice its box's height starts at the box's top). Hard breaks
    // are line feeds, carriage returns, NEL and the line and paragraph separators.
    // Returns null only if the surface cannot be created.
    SDL_Surface* Render(std::string_view utf8, const TextStyle& style, int boxW, int boxH);

    // Size in pixels of the laid-out text, by the same rules (outline included); a boxW of 0
    // or less means no wrapping. Empty text measures 0 × 0.
    void Measure(std::string_view utf8, const TextStyle& style, int boxW, int* outW, int* outH);

    // The em size Render draws at: style.pixelSize when the text fits the box (no wider, no
    // taller, no word cut across lines), else the largest size down to style.minPixelSize
    // that fits, else minPixelSize; the outline shrinks in proportion. *fits (when given)
    // tells whether the text fits at the size returned. A minPixelSize of 0 never shrinks.
    int FittedPixelSize(std::string_view utf8, const TextStyle& style, int boxW, int boxH,
                        bool* fits = nullptr);

    // The text of each line as Measure lays it out (mark-up removed, spaces that end a line
    // left out), for tests and tools that look at where lines break.
    std::vector<std::string> Lines(std::string_view utf8, const TextStyle& style, int boxW);

    // Code points that no font provides, each once, in order of appearance (empty = full
    // coverage). Line breaks, tabs and invisible formatting characters are not counted.
    std::u32string MissingGlyphs(std::string_view utf8);

    // Drops the laid-out texts kept for reuse (where lines break may have changed).
    void ForgetLayouts();

    // Faces that can be fetched when needed (the browser's CJK faces, which its first
    // download leaves out): an index of one face a line, "file<TAB>family<TAB>code points"
    // with the code points as hex ranges ("4e00-4fff 3007"). A language of a CJK region
    // wants its region's face; a character no loaded face has wants the first offered face
    // that has it (the region's first). Until a wanted face comes, its characters are laid
    // out one em wide each and drawn as a soft bar. Replaces any earlier offer (an empty
    // index offers nothing); returns the faces read (lines that cannot be read are skipped).
    int OfferFaces(std::string_view index);
    // The offered faces wanted since the last call, by file name, each once.
    std::vector<std::string> TakeWantedFaces();
    // An offered face has come to `path`: fontconfig adds it, the fonts are looked up
    // again and the texts laid out anew. False, with the reason, when it cannot be read
    // (its characters then show as missing, as do those of a face that never came).
    bool AddFace(const std::string& file, const std::string& path, std::string* error);
    void FaceFailed(const std::string& file);
    // Goes up each time an offered face comes or fails: texts drawn before are out of date.
    int FacesVersion() const;

    // Closes every opened font (when a render target is reset); they reopen on demand.
    void Clear();
    // How many fonts (a face at a size and outline) are open now, at most a few dozen.
    size_t OpenFonts() const;

    // Whether each face's file is read whole once and its fonts opened from those bytes
    // (FaceFiles), rather than read piece by piece from the file. The browser reads whole
    // (WorkerFileReadsAreSlow); the desktop reads from the files. Changing it closes every
    // font. FaceBytesHeld: what the files read whole keep.
    void ReadFacesWhole(bool whole);
    bool ReadsFacesWhole() const;
    std::size_t FaceBytesHeld() const;

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

  private:
    FontLibrary();
    ~FontLibrary();

    struct Impl;
    std::unique_ptr<Impl> impl;
};
