// A row of children.
#include "platform/ui/horizontal_layout.h"

#include <vector>

#include "platform/game_object.h"
#include "platform/ui/rect_transform.h"

void HorizontalLayoutGroup::Arrange() {
    std::vector<RectTransform*> row;
    float width = 0;
    for (const auto& child : gameObject()->children()) {
        if (!child->activeSelf() || child->IsPendingDestroy()) continue;
        RectTransform* r = child->GetComponent<RectTransform>();
        if (!r) continue;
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
