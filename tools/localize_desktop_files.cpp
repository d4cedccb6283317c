// Fills the menu entry and the software centre's listing with the game's own translations, so
// the desktop shows them in the player's language. A template line whose value is a language
// key in braces becomes the English line followed by one line per other language:
//   Comment={desktop.summary}           ->  Comment=...  Comment[ko]=...  (.desktop)
//   <summary>{desktop.summary}</summary> ->  <summary>...</summary>  <summary xml:lang="ko">...
// Other lines pass through. The build runs it; a key missing from a language file stops it.
//   localize_desktop_files RESOURCES_DIR TEMPLATE OUT [TEMPLATE OUT...]
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "localization/language_file.h"
#include "localization/localization_manager.h"
#include "platform/base/resources.h"

namespace {
struct Language {
    std::string locale;  // "ko", "zh_TW": the form desktop entries and xml:lang use
    std::map<std::string, std::string> text;
};

bool Fail(const std::string& what) {
    std::fprintf(stderr, "localize_desktop_files: %s\n", what.c_str());
    return false;
}

bool ReadLanguages(std::vector<Language>& out) {
    for (const LanguageCode& lc : LocalizationManager::LanguageCodes) {
        const auto text = Resources::LoadText("Localization/" + lc.name);
        if (!text)
            return Fail("no language file Localization/" + lc.name + " in " + Resources::Root());
        LocalizationData data;
        std::string error;
        if (!ReadLanguageFile(*text, data, error)) return Fail(lc.name + ": " + error);
        Language language;
        language.locale = lc.code;
        for (char& c : language.locale)
            if (c == '-') c = '_';
        for (LocalizationItem& item : data.items) language.text[item.key] = std::move(item.value);
        // English is the untranslated line; it goes first.
        if (lc.name == "English")
            out.insert(out.begin(), std::move(language));
        else
            out.push_back(std::move(language));
    }
    if (out.empty() || out.front().locale != "en") return Fail("no English among the languages");
    return true;
}

std::string XmlEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool Localize(const std::vector<Language>& languages, const std::string& in,
              const std::string& out) {
    std::ifstream file(in, std::ios::binary);
    if (!file) return Fail(in + " cannot be read");
    const bool xml = in.find(".xml") != std::string::npos;
    // Field={key} in a desktop entry; <tag>{key}</tag> on a line of its own in XML.
    static const std::regex desktopLine(R"(^([A-Za-z]+)=\{([a-z0-9_.]+)\}$)");
    static const std::regex xmlLine(R"(^(\s*)<([a-z]+)>\{([a-z0-9_.]+)\}</\2>$)");
    std::ostringstream result;
    std::string line;
    int lineNo = 0;
    while (std::getline(file, line)) {
        ++lineNo;
        std::smatch m;
        const bool matched = std::regex_match(line, m, xml ? xmlLine : desktopLine);
        if (!matched) {
            static const std::regex strayKey(R"(\{[a-z0-9_]+\.[a-z0-9_.]+\})");
            if (std::regex_search(line, strayKey))
                return Fail(in + ":" + std::to_string(lineNo) +
                            ": a key in braces must be a line's whole value");
            result << line << '\n';
            continue;
        }
        const std::string key = m[xml ? 3 : 2];
        for (const Language& language : languages) {
            const auto found = language.text.find(key);
            if (found == language.text.end())
                return Fail(in + ":" + std::to_string(lineNo) + ": the " + language.locale +
                            " file has no " + key);
            const std::string& value = found->second;
            if (value.find_first_of("\n\r\t") != std::string::npos)
                return Fail(key + " (" + language.locale + ") holds a control character");
            const bool english = &language == &languages.front();
            if (!english && value == languages.front().text.at(key)) continue;
            if (xml) {
                result << m[1] << '<' << m[2];
                if (!english) result << " xml:lang=\"" << language.locale << '"';
                result << '>' << XmlEscaped(value) << "</" << m[2] << ">\n";
            } else {
                result << m[1];
                if (!english) result << '[' << language.locale << ']';
                result << '=';
                for (char c : value)
                    result << (c == '\\' ? std::string("\\\\") : std::string(1, c));
                result << '\n';
            }
        }
    }
    std::ofstream written(out, std::ios::binary);
    written << result.str();
    if (!written.flush()) return Fail(out + " cannot be written");
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(
            stderr, "usage: localize_desktop_files RESOURCES_DIR TEMPLATE OUT [TEMPLATE OUT...]\n");
        return 2;
    }
    Resources::SetRoot(argv[1]);
    std::vector<Language> languages;
    if (!ReadLanguages(languages)) return 1;
    for (int i = 2; i + 1 < argc; i += 2)
        if (!Localize(languages, argv[i], argv[i + 1])) return 1;
    return 0;
}
