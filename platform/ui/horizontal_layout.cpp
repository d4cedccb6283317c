// A row of children.
#include "platform/ui/horizontal_layout.h"

#include <vector>

#include "platform/game_object.h"
#include "platform/text_markup.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace {

// The width a one-line label needs at its own font size, in canvas units; a hair more than
// the glyphs so that rounding never makes it shrink to fit.
float TextWidth(const Text& label) {
    const std::string shown = label.richText ? StripColorMarkup(label.text) : label.text;
    return shown.empty() ? 0 : MeasureTextLine(shown, label.fontSize).width + 2;
}

}  // namespace

void HorizontalLayoutGroup::Arrange() {
    std::vector<RectTransform*> row;
    float width = 0;
    for (const auto& child : gameObject()->children()) {
        if (!child->activeSelf() || child->IsPendingDestroy()) continue;
        RectTransform* r = child->GetComponent<RectTransform>();
        if (!r) continue;
        if (fitTextWidths) {
            const Text* label = child->GetComponent<Text>();
            if (label && !label->wrap) r->sizeDelta.x = TextWidth(*label);
        }
        width += r->sizeDelta.x * child->transform.localScale.x + (row.empty() ? 0 : spacing);
        row.push_back(r);
    }
    float x = -width / 2;
    for (RectTransform* r : row) {
        const float w = r->sizeDelta.x * r->transform().localScale.x;
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->SetAnchoredPosition({x + w * r->pivot.x, r->anchoredPosition.y});
        x += w + spacing;
    }
}
