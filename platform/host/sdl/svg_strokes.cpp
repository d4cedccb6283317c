/*
 * Draws an SVG at a given pixel size after widening the strokes that would come out too thin
 * there. LoadSizedSvg reads the file, divides the pixel width by what SvgUnitsWide finds, and
 * gives that scale to WithStrokesAtLeast, which turns least widths in pixels into the picture's
 * units. The SVG is edited as plain text by string searches, with no XML parser. A file without
 * the marker goes to SDL_image byte for byte.
 */
#include "platform/host/sdl/svg_strokes.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr std::string_view kMarker = "data-min-pixels=\"";

// The value of attribute name inside one element's text, or npos when it has none: the
// value's start and length.
std::pair<size_t, size_t> Attribute(std::string_view element, std::string_view name) {
    // A search for width also hits the end of stroke-width; the '-' before it rules that hit out
    // and the search goes on. In the text a width="10" the name is at 2 and quote at 7, so the
    // result is {9, 2}.
    for (size_t at = element.find(name); at != std::string_view::npos;
         at = element.find(name, at + 1)) {
        // A whole attribute name: after a space, followed by ="
        const bool starts = at > 0 && (element[at - 1] == ' ' || element[at - 1] == '\n' ||
                                       element[at - 1] == '\t');
        const size_t quote = at + name.size();
        if (!starts || element.substr(quote, 2) != "=\"") continue;
        const size_t end = element.find('"', quote + 2);
        if (end == std::string_view::npos) return {std::string_view::npos, 0};
        return {quote + 2, end - quote - 2};
    }
    return {std::string_view::npos, 0};
}

// strtof stops at the first character that is not part of the number, so "12px" gives 12. Text
// without a number, a negative number and NaN give otherwise; the test is !(v >= 0) because NaN
// fails any comparison.
float Number(std::string_view text, float otherwise) {
    const std::string s(text);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    return end == s.c_str() || !(v >= 0) ? otherwise : v;
}

std::string Format(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}
}  // namespace

float SvgUnitsWide(std::string_view svg) {
    const size_t open = svg.find("<svg");
    if (open == std::string_view::npos) return 0;
    const size_t close = svg.find('>', open);
    const std::string_view element = svg.substr(open, close - open);
    if (const auto [at, length] = Attribute(element, "viewBox"); at != std::string_view::npos) {
        // "min-x min-y width height", spaces or commas between.
        std::string box(element.substr(at, length));
        std::replace(box.begin(), box.end(), ',', ' ');
        float minX = 0, minY = 0, width = 0, height = 0;
        // "0 0 48 48" gives 48. Fewer than four numbers, or a width that is not positive, falls
        // through to the width attribute.
        if (std::sscanf(box.c_str(), "%f %f %f %f", &minX, &minY, &width, &height) == 4 &&
            width > 0)
            return width;
    }
    if (const auto [at, length] = Attribute(element, "width"); at != std::string_view::npos)
        return Number(element.substr(at, length), 0);
    return 0;
}

std::string WithStrokesAtLeast(std::string_view svg, float pixelsPerUnit) {
    std::string out;
    out.reserve(svg.size() + 64);
    size_t done = 0;
    for (size_t marker = svg.find(kMarker); marker != std::string_view::npos && pixelsPerUnit > 0;
         marker = svg.find(kMarker, marker + 1)) {
        // A second marker in an element already rewritten finds an open before done, and is
        // skipped so that the element is not written twice.
        const size_t open = svg.rfind('<', marker), close = svg.find('>', marker);
        if (open == std::string_view::npos || close == std::string_view::npos || open < done)
            continue;
        // The element's tag and attributes, without the "/" that closes an empty element.
        std::string_view element = svg.substr(open, close - open);
        while (!element.empty() && (element.back() == '/' || element.back() == ' '))
            element.remove_suffix(1);
        const auto [minAt, minLength] = Attribute(element, "data-min-pixels");
        if (minAt == std::string_view::npos) continue;
        // With data-min-pixels="2" at 0.5 pixels per unit, least is 4 units: a stroke of 3 becomes
        // 4.000 and one of 5 stays. The loop's condition keeps the divisor above 0.
        const float least = Number(element.substr(minAt, minLength), 0) / pixelsPerUnit;
        const auto [widthAt, widthLength] = Attribute(element, "stroke-width");
        // SVG's own default stroke width is 1.
        const float own =
            widthAt == std::string_view::npos ? 1 : Number(element.substr(widthAt, widthLength), 1);
        if (least <= own) continue;
        out.append(svg.substr(done, open - done));
        if (widthAt == std::string_view::npos) {
            out.append(element).append(" stroke-width=\"").append(Format(least)).append("\"");
        } else {
            out.append(element.substr(0, widthAt)).append(Format(least));
            out.append(element.substr(widthAt + widthLength));
        }
        // The "/" cut off above lies after done, so the next copy brings it along and the element
        // stays closed.
        done = open + element.size();
    }
    out.append(svg.substr(done));
    return out;
}

SDL_Surface* LoadSizedSvg(const std::string& file, int width, int height) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return nullptr;
    size_t size = 0;
    void* data = SDL_LoadFile_RW(rw, &size, /*freesrc=*/1);
    if (!data) return nullptr;
    const std::string_view text(static_cast<const char*>(data), size);
    std::string drawn;
    if (text.find(kMarker) != std::string_view::npos) {
        const float units = SvgUnitsWide(text);
        drawn = WithStrokesAtLeast(text, units > 0 ? width / units : 0);
    }
    // SDL_RWFromConstMem reads the bytes in place, so data and drawn must both live until the
    // surface is made; data is freed only after that.
    SDL_RWops* memory = drawn.empty()
                            ? SDL_RWFromConstMem(data, static_cast<int>(size))
                            : SDL_RWFromConstMem(drawn.data(), static_cast<int>(drawn.size()));
    SDL_Surface* surface = memory ? IMG_LoadSizedSVG_RW(memory, width, height) : nullptr;
    if (memory) SDL_RWclose(memory);
    SDL_free(data);
    return surface;
}
