// Where text may be cut, by Unicode's rules through ICU: the characters a player sees
// (extended grapheme clusters) for the caret, Backspace and the renderer, and the places a
// line may break (in the loaded language's manner: strict for Japanese and Chinese, Thai by
// its dictionary). Offsets are bytes into UTF-8 text and always fall between code points.
// Each thread keeps its own break iterators, so any thread may ask.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace TextBoundaries {

// The start of every character of the text, in order, then its end: {0, ..., size} ({0} for
// empty text).
std::vector<std::size_t> Characters(std::string_view utf8);
// The boundary after (before) the character at offset; the end (0) at the end (start).
std::size_t NextCharacter(std::string_view utf8, std::size_t offset);
std::size_t PreviousCharacter(std::string_view utf8, std::size_t offset);
// The nearest boundary at or before offset.
std::size_t CharacterStart(std::string_view utf8, std::size_t offset);
std::size_t CharacterCount(std::string_view utf8);
// The first maxCharacters characters whole (all of it when maxCharacters <= 0).
std::string TruncateCharacters(std::string_view utf8, int maxCharacters);

struct LineBreak {
    std::size_t offset;  // a line may start here
    bool hard;           // it must: a line break character ends the line before
};
// Every place after the start where a line may break, in order; the text's end is the last.
// `locale` is one of LineLocaleFor's (empty: Unicode's default rules). In Japanese, by phrase,
// and never inside a run of kanji, of hiragana or of katakana.
std::vector<LineBreak> LineBreaks(std::string_view utf8, const std::string& locale = {});

// The line breaking manner for one of the game's text languages ("Japanese",
// "ChineseSimplified", "ChineseTraditional", "Korean", "Thailand", ...), as an ICU locale.
std::string LineLocaleFor(const std::string& language);

// Default-ignorable code points: formatting characters that draw nothing.
bool IsInvisible(char32_t cp);

// A build whose ICU data leaves out a dictionary (the browser's keeps the Chinese and
// Japanese one apart, fetched only when needed) asks for it through these. The name of a
// missing package a line breaking asked for since the last call ("cjdict"), once per
// package, or "": the host fetches it and hands it over.
std::string TakeWantedData();
// Hands ICU a further package of its data (the bytes are copied and kept for the run).
// Line breaking uses it from then on, on every thread; false (and nothing changes) when ICU
// refuses the bytes (*error, when given, says why).
bool AddData(const void* bytes, std::size_t size, std::string* error = nullptr);
// Goes up by one with each package added: what was laid out before may break otherwise now.
int DataVersion();

// The first problem ICU reported opening its break rules ("" when it had none): a build whose
// break data is missing still shows text, breaking only at the end.
std::string SetupError();

}  // namespace TextBoundaries
