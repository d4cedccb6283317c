// ICU's break iterators over UTF-8 text (UText reads the bytes where they are; its indexes
// are byte offsets).
#include "platform/base/text_boundaries.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/udata.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/utf8.h"

namespace TextBoundaries {
namespace {

std::mutex errorMutex;
std::string firstError;  // guarded by errorMutex

void NoteError(const char* what, UErrorCode status) {
    const std::lock_guard<std::mutex> lock(errorMutex);
    if (firstError.empty()) firstError = std::string(what) + ": " + u_errorName(status);
}

// Packages of data added at run time: ICU reads them where they are, so they stay.
std::mutex dataMutex;
std::vector<std::unique_ptr<unsigned char[]>> addedData;  // guarded by dataMutex
std::atomic<int> dataVersion{0};
// The phrase dictionary: 0 not looked for, 1 missing and not yet reported, 2 reported.
std::atomic<int> phraseDictionaryWanted{0};

// Phrase breaking (lw=phrase) needs the Chinese and Japanese dictionary; without it ICU
// breaks those texts by the plain rules, as between any two ideographs.
void NotePhraseDictionaryNeed(const std::string& locale) {
    if (locale.find("lw=phrase") == std::string::npos) return;
    if (phraseDictionaryWanted.load() != 0) return;
    UErrorCode status = U_ZERO_ERROR;
    UDataMemory* dict =
        udata_open(U_ICUDATA_NAME U_TREE_SEPARATOR_STRING "brkitr", "dict", "cjdict", &status);
    if (U_SUCCESS(status) && dict) {
        udata_close(dict);
        return;
    }
    int expected = 0;
    phraseDictionaryWanted.compare_exchange_strong(expected, 1);
}

// One iterator per kind and locale for each thread, made on first use (a fresh one costs
// tens of microseconds; a clone of the first is cheaper but still not free). The line
// iterators are made again after data was added: one keeps the engines it found at first.
struct Iterators {
    std::unique_ptr<icu::BreakIterator> characters;
    std::map<std::string, std::unique_ptr<icu::BreakIterator>> lines;
    int linesDataVersion = 0;
    bool charactersFailed = false;
};

Iterators& ThreadIterators() {
    thread_local Iterators iterators;
    return iterators;
}

icu::BreakIterator* CharacterIterator() {
    Iterators& it = ThreadIterators();
    if (!it.characters && !it.charactersFailed) {
        UErrorCode status = U_ZERO_ERROR;
        it.characters.reset(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            NoteError("character rules", status);
            it.characters.reset();
            it.charactersFailed = true;
        }
    }
    return it.characters.get();
}

icu::BreakIterator* LineIterator(const std::string& locale) {
    Iterators& it = ThreadIterators();
    if (it.linesDataVersion != dataVersion.load()) {
        it.lines.clear();
        it.linesDataVersion = dataVersion.load();
    }
    auto found = it.lines.find(locale);
    if (found != it.lines.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str());
    NotePhraseDictionaryNeed(locale);
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(where, status));
    if (U_FAILURE(status)) {
        NoteError("line rules", status);
        made.reset();
    }
    return it.lines.emplace(locale, std::move(made)).first->second.get();
}

// The text set on the iterator for the life of this object.
class OnText {
  public:
    OnText(icu::BreakIterator* iterator, std::string_view utf8) : iterator_(iterator) {
        if (!iterator_) return;
        UErrorCode status = U_ZERO_ERROR;
        text_ = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (U_SUCCESS(status)) iterator_->setText(text_, status);
        if (U_FAILURE(status)) {
            NoteError("text", status);
            iterator_ = nullptr;
        }
    }
    ~OnText() {
        if (text_) utext_close(text_);
    }
    OnText(const OnText&) = delete;
    OnText& operator=(const OnText&) = delete;
    icu::BreakIterator* operator->() const { return iterator_; }
    explicit operator bool() const { return iterator_ != nullptr; }

  private:
    icu::BreakIterator* iterator_;
    UText* text_ = nullptr;
};

// The script of the code point that ends (begins) at offset, for the letters Japanese words
// are written in; anything else is USCRIPT_COMMON.
UScriptCode ScriptBefore(std::string_view utf8, std::size_t offset) {
    if (offset == 0) return USCRIPT_COMMON;
    const std::size_t start = Utf8::CodePointStart(utf8, offset - 1);
    char32_t cp = 0;
    if (Utf8::DecodeAt(utf8, start, cp) == 0) return USCRIPT_COMMON;
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(cp), &status);
}

UScriptCode ScriptAfter(std::string_view utf8, std::size_t offset) {
    char32_t cp = 0;
    if (offset >= utf8.size() || Utf8::DecodeAt(utf8, offset, cp) == 0) return USCRIPT_COMMON;
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(cp), &status);
}

// ICU's Japanese phrases come from its dictionary's words, and where that splits a compound
// (障害|物) or reads kana as two words (か|わして), a break would cut what a reader sees as one
// word. Inside a run of kanji, of hiragana or of katakana a line never breaks; it still may
// where the script changes, at punctuation and at spaces.
bool InsideJapaneseWord(std::string_view utf8, std::size_t offset) {
    const UScriptCode before = ScriptBefore(utf8, offset);
    if (before != USCRIPT_HAN && before != USCRIPT_HIRAGANA && before != USCRIPT_KATAKANA)
        return false;
    return ScriptAfter(utf8, offset) == before;
}

std::size_t Clamp(std::string_view utf8, int32_t at) {
    return at < 0 ? utf8.size() : std::min(static_cast<std::size_t>(at), utf8.size());
}

}  // namespace

std::vector<std::size_t> Characters(std::string_view utf8) {
    std::vector<std::size_t> out{0};
    if (utf8.empty()) return out;
    OnText it(CharacterIterator(), utf8);
    if (!it) {
        out.push_back(utf8.size());
        return out;
    }
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next())
        out.push_back(Clamp(utf8, at));
    if (out.back() != utf8.size()) out.push_back(utf8.size());
    return out;
}

std::size_t NextCharacter(std::string_view utf8, std::size_t offset) {
    if (offset >= utf8.size()) return utf8.size();
    OnText it(CharacterIterator(), utf8);
    if (!it) return utf8.size();
    const int32_t at = it->following(static_cast<int32_t>(offset));
    return at == icu::BreakIterator::DONE ? utf8.size() : Clamp(utf8, at);
}

std::size_t PreviousCharacter(std::string_view utf8, std::size_t offset) {
    if (offset == 0 || utf8.empty()) return 0;
    OnText it(CharacterIterator(), utf8);
    if (!it) return 0;
    const int32_t at = it->preceding(static_cast<int32_t>(std::min(offset, utf8.size())));
    return at == icu::BreakIterator::DONE ? 0 : Clamp(utf8, at);
}

std::size_t CharacterStart(std::string_view utf8, std::size_t offset) {
    if (offset >= utf8.size()) return utf8.size();
    if (offset == 0) return 0;
    OnText it(CharacterIterator(), utf8);
    if (!it) return 0;
    if (it->isBoundary(static_cast<int32_t>(offset))) return offset;
    const int32_t at = it->preceding(static_cast<int32_t>(offset));
    return at == icu::BreakIterator::DONE ? 0 : Clamp(utf8, at);
}

std::size_t CharacterCount(std::string_view utf8) {
    return Characters(utf8).size() - 1;
}

std::string TruncateCharacters(std::string_view utf8, int maxCharacters) {
    if (maxCharacters <= 0) return std::string(utf8);
    const std::vector<std::size_t> starts = Characters(utf8);
    if (starts.size() - 1 <= static_cast<std::size_t>(maxCharacters)) return std::string(utf8);
    return std::string(utf8.substr(0, starts[maxCharacters]));
}

std::vector<LineBreak> LineBreaks(std::string_view utf8, const std::string& locale) {
    std::vector<LineBreak> out;
    if (utf8.empty()) return out;
    OnText it(LineIterator(locale), utf8);
    if (!it) {
        out.push_back({utf8.size(), false});
        return out;
    }
    const bool japanese = locale.rfind("ja", 0) == 0;
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) {
        const bool hard = it->getRuleStatus() >= UBRK_LINE_HARD;
        const std::size_t offset = Clamp(utf8, at);
        if (!hard && japanese && offset < utf8.size() && InsideJapaneseWord(utf8, offset)) continue;
        out.push_back({offset, hard});
    }
    if (out.empty() || out.back().offset != utf8.size()) out.push_back({utf8.size(), false});
    return out;
}

std::string LineLocaleFor(const std::string& language) {
    // Strict: small kana, iteration marks and prolonged sound marks never start a line, as
    // Japanese and Chinese typesetting (kinsoku) asks. Japanese breaks between phrases
    // (through ICU's dictionary of words), so no word is cut across two lines.
    if (language == "Japanese") return "ja@lb=strict;lw=phrase";
    if (language == "ChineseSimplified") return "zh@lb=strict";
    if (language == "ChineseTraditional") return "zh_Hant@lb=strict";
    if (language == "Korean") return "ko";
    if (language == "Thailand") return "th";
    return {};
}

std::string TakeWantedData() {
    int expected = 1;
    return phraseDictionaryWanted.compare_exchange_strong(expected, 2) ? "cjdict" : "";
}

bool AddData(const void* bytes, std::size_t size, std::string* error) {
    // ICU reads a package's header before it knows its size: anything shorter is no package.
    constexpr std::size_t kHeaderBytes = 64;
    if (!bytes || size < kHeaderBytes) {
        if (error) *error = "too short for a package of ICU's data";
        return false;
    }
    // ICU's packages are read in place as aligned tables; new[] aligns for any scalar.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size]);
    std::memcpy(copy.get(), bytes, size);
    const std::lock_guard<std::mutex> lock(dataMutex);
    UErrorCode status = U_ZERO_ERROR;
    udata_setCommonData(copy.get(), &status);
    if (U_FAILURE(status)) {
        if (error) *error = u_errorName(status);
        return false;
    }
    addedData.push_back(std::move(copy));
    phraseDictionaryWanted.store(0);  // looked for again by the next iterator
    dataVersion.fetch_add(1);
    return true;
}

int DataVersion() {
    return dataVersion.load();
}

bool IsInvisible(char32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::string SetupError() {
    const std::lock_guard<std::mutex> lock(errorMutex);
    return firstError;
}

}  // namespace TextBoundaries
