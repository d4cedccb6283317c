// A row of children.
#include "platform/ui/horizontal_layout.h"

#include <algorithm>

#include "platform/graphics/text_markup.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace {

// The width a one-line label needs at its own font size, in canvas units; a hair more than
// the glyphs so that rounding never makes it shrink to fit.
float TextWidth(const Text& label) {
    const std::string shown = label.richText ? StripColorMarkup(label.text) : label.text;
    // Colour tags are stripped first because they take no room on screen. An empty label gets
    // width 0 without the 2 extra units, yet Arrange still puts spacing around it.
    return shown.empty() ? 0 : MeasureTextLine(shown, label.fontSize).width + 2;
}

}  // namespace

float HorizontalLayoutGroup::WidthOf(const Text& label) {
    const auto seen = std::find_if(measured_.begin(), measured_.end(), [&](const Measured& m) {
        return m.label == &label && m.text == label.text && m.fontSize == label.fontSize;
    });
    const float width = seen != measured_.end() ? seen->width : TextWidth(label);
    // Recorded on a cache hit too, because only what this pass collects is kept for the next one.
    measuring_.push_back({&label, label.text, label.fontSize, width});
    return width;
}

void HorizontalLayoutGroup::Arrange() {
    measuring_.clear();
    std::vector<RectTransform*> row;
    float width = 0;
    for (const auto& child : gameObject()->children()) {
        if (!child->activeSelf() || child->IsPendingDestroy()) continue;
        RectTransform* r = child->GetComponent<RectTransform>();
        if (!r) continue;
        if (fitTextWidths) {
            const Text* label = child->GetComponent<Text>();
            if (label && !label->wrap) r->sizeDelta.x = WidthOf(*label);
        }
        width += r->sizeDelta.x * child->transform.localScale.x + (row.empty() ? 0 : spacing);
        row.push_back(r);
    }
    // This pass's widths become the cache; entries for labels that left the row drop out here.
    measured_.swap(measuring_);
    // Widths 100 and 50 with spacing 10 make 160, so x starts at -80. With pivots of 0.5 the
    // children land at -30 and 55, and the row ends at 80.
    float x = -width / 2;
    for (RectTransform* r : row) {
        const float w = r->sizeDelta.x * r->transform().localScale.x;
        // Both anchors go to the parent's centre, from which x is counted; the child's own y
        // stays.
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->SetAnchoredPosition({x + w * r->pivot.x, r->anchoredPosition.y});
        x += w + spacing;
    }
}
