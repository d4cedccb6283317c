// Reading a language file: size, encoding, JSON shape and unique keys, each fault named.
#include "localization/language_file.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <unordered_map>

#include "platform/base/json_read.h"

namespace {
using Json = nlohmann::json;

// The format nests three deep (object, items array, item); a little room, no more, so a
// hostile file cannot make the parser build a deep tree.
constexpr int kMaxDepth = 8;

// The byte offset of the first ill-formed UTF-8 sequence, or npos.
std::size_t FirstBadUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        char32_t cp = c, min = 0;
        if (c >= 0x80) {
            if (c >= 0xC2 && c <= 0xDF) {
                len = 2, cp = c & 0x1F, min = 0x80;
            } else if (c >= 0xE0 && c <= 0xEF) {
                len = 3, cp = c & 0x0F, min = 0x800;
            } else if (c >= 0xF0 && c <= 0xF4) {
                len = 4, cp = c & 0x07, min = 0x10000;
            } else {
                return i;
            }
            if (i + len > s.size()) return i;
            for (std::size_t k = 1; k < len; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) return i;
                cp = (cp << 6) | (cc & 0x3F);
            }
            if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace

bool ReadLanguageFile(std::string_view text, LocalizationData& out, std::string& error) {
    if (text.size() > kMaxLanguageFileBytes) {
        error = "larger than " + std::to_string(kMaxLanguageFileBytes / 1024) + " KiB (" +
                std::to_string(text.size()) + " bytes)";
        return false;
    }
    if (std::size_t bad = FirstBadUtf8(text); bad != std::string_view::npos) {
        error = "not valid UTF-8 (byte " + std::to_string(bad) + ")";
        return false;
    }
    std::optional<Json> parsed = ParseJson(text, kMaxDepth, error);
    if (!parsed) return false;
    const Json& doc = *parsed;
    if (!doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    const auto items = doc.find("items");
    if (items == doc.end()) {
        error = "no \"items\" array";
        return false;
    }
    if (!items->is_array()) {
        error = "\"items\" is not an array";
        return false;
    }
    LocalizationData data;
    data.items.reserve(items->size());
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Json& item = (*items)[i];
        const std::string where = "item " + std::to_string(i);
        if (!item.is_object()) {
            error = where + " is not an object";
            return false;
        }
        const auto key = item.find("key");
        const auto value = item.find("value");
        if (key == item.end() || !key->is_string()) {
            error = where + " has no string \"key\"";
            return false;
        }
        if (value == item.end() || !value->is_string()) {
            error = where + " (\"" + key->get<std::string>() + "\") has no string \"value\"";
            return false;
        }
        const std::string& k = key->get_ref<const std::string&>();
        if (auto [it, fresh] = seen.emplace(k, i); !fresh) {
            error = "the key \"" + k + "\" repeats (items " + std::to_string(it->second) + " and " +
                    std::to_string(i) + ")";
            return false;
        }
        data.items.push_back({k, value->get<std::string>()});
    }
    out = std::move(data);
    return true;
}
