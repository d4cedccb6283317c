// Reading a language file: size, encoding, JSON shape and unique keys, each fault named.
#include "localization/language_file.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <unordered_map>

#include "platform/base/json_read.h"
#include "platform/base/utf8.h"

namespace {
using Json = nlohmann::json;

// The format nests three deep (object, items array, item); a little room, no more, so a
// hostile file cannot make the parser build a deep tree.
constexpr int kMaxDepth = 8;

}  // namespace

bool ReadLanguageFile(std::string_view text, LocalizationData& out, std::string& error) {
    if (text.size() > kMaxLanguageFileBytes) {
        error = "larger than " + std::to_string(kMaxLanguageFileBytes / 1024) + " KiB (" +
                std::to_string(text.size()) + " bytes)";
        return false;
    }
    if (std::size_t bad = Utf8::FirstInvalid(text); bad != std::string_view::npos) {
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
        // A value is shown as it is: runs of marks are bounded first, so no value costs
        // the layout more than its length.
        data.items.push_back({k, Utf8::StreamSafe(value->get_ref<const std::string&>())});
    }
    out = std::move(data);
    return true;
}
