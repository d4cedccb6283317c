// The language files: one JSON object per language whose "items" array holds "key"/"value"
// string pairs, read whole into plain records. Nothing here touches the disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct LocalizationItem {
    std::string key;
    std::string value;
};

struct LocalizationData {
    std::vector<LocalizationItem> items;
};

// Our largest file is a few kilobytes; anything this big is not a language file.
inline constexpr std::size_t kMaxLanguageFileBytes = 1 << 20;

// Reads a language file's text into out (replaced only on success). The text must be valid
// UTF-8 holding one JSON object whose "items" member is an array of objects, each with a
// string "key" and a string "value" (member names matched exactly; other members ignored);
// no key may appear twice. Values come back stream-safe (Utf8::StreamSafe: no run of more
// than 30 combining marks). Returns false with what is wrong in `error` otherwise; never
// throws.
bool ReadLanguageFile(std::string_view text, LocalizationData& out, std::string& error);
