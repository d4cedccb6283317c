// Growing a panel's card with the interface size, and laying it out narrower where needed.
#include "frontend/panel_growth.h"

#include <algorithm>
#include <cmath>

#include "platform/base/trace.h"
#include "platform/graphics/tween_animation.h"
#include "platform/scene/game_object.h"
#include "platform/scene/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace {
// Canvas units kept between a grown card and the screen's sides, and between a narrowed
// element and its parent's sides.
constexpr float kSide = 30;
// For both sides together, so 40 a side; kSide is for one side and is doubled where it is used.
constexpr float kInner = 80;
// Taken off a slider's width in a row, for both ends of the track together.
constexpr float kKnob = 84;

// Narrow handles just such elements: their x counts from the parent's middle. One anchored at a
// side follows that side by itself.
bool Centred(const RectTransform* rt) {
    return rt->anchorMin.x == 0.5f && rt->anchorMax.x == 0.5f;
}
}  // namespace

// Looked up among the card's direct children by Apply, so a row nested deeper is not reflowed.
void PanelGrowth::AddRow(GameObject* row) {
    rows_.emplace_back(row);
}

void PanelGrowth::AddGrid(GameObject* grid, float gap) {
    grids_.push_back({Ref<GameObject>(grid), gap});
}

// The order given is the order from top to bottom when they are stacked; the first one keeps its
// place.
void PanelGrowth::AddGroup(std::vector<GameObject*> members, float gap) {
    Group g{{}, gap};
    for (GameObject* m : members) g.members.emplace_back(m);
    groups_.push_back(std::move(g));
}

// Walks the card and everything under it with a stack instead of recursion. Apply calls it once,
// before the first change, so saved_ holds the layout as it was made; a second capture would take
// a grown layout for the original.
void PanelGrowth::Capture() {
    saved_.clear();
    std::vector<GameObject*> todo{card->gameObject()};
    while (!todo.empty()) {
        GameObject* o = todo.back();
        todo.pop_back();
        if (RectTransform* rt = RectOf(o))
            saved_.push_back({Ref<RectTransform>(rt), rt->anchoredPosition, rt->sizeDelta});
        for (const auto& child : o->children()) todo.push_back(child.get());
    }
    if (auto* slide = card->GetComponent<TweenAnimation>()) {
        slideFrom_ = slide->from;
        slideTo_ = slide->to;
    }
    captured_ = true;
}

// Apply starts from here on each run after the capture, so changes never add up: going from 150 %
// to 120 % narrows the made layout, not the narrowed one.
void PanelGrowth::Restore() {
    for (const Saved& s : saved_) {
        if (!s.rt) continue;
        s.rt->sizeDelta = s.size;
        s.rt->SetAnchoredPosition(s.anchored);
    }
    card->transform().localScale = Vector3::One();
    if (auto* scope = card->GetComponent<SizeScope>()) scope->grownBy = 1;
    if (auto* slide = card->GetComponent<TweenAnimation>()) {
        slide->from = slideFrom_;
        slide->to = slideTo_;
    }
}

// The parent must already have its new width, with lessWidth being what it lost. Card 900 to 700,
// so lessWidth 200: a child 800 wide becomes max(600, 620) = 620 and its own children are narrowed
// by 180; a child 400 wide at x = -200 is under half of 900, so it keeps its width and moves in by
// 100 to x = -100.
void PanelGrowth::Narrow(GameObject* o, float lessWidth, bool onCard) {
    // A child keeps its distance to the side it sits at; one spanning its parent narrows
    // with it, and so on down.
    RectTransform* rt = RectOf(o);
    const RectTransform* up = RectOf(o->parent());
    if (!rt || !up || !Centred(rt)) return;
    const float parentWas = up->sizeDelta.x + lessWidth;
    const float w = rt->sizeDelta.x;
    if (w >= 0.5f * parentWas) {
        // On the card it keeps a margin; inside it, what is beside it (a button's icon)
        // moves by as much as its side does.
        const float now = onCard ? std::min(w, std::max(w - lessWidth, up->sizeDelta.x - kInner))
                                 : std::max(0.0f, w - lessWidth);
        // Nothing lost here, so nothing inside has to move either.
        if (now >= w) return;
        rt->sizeDelta.x = now;
        if (Text* t = o->GetComponent<Text>(); t && t->wrap && now > 0)
            rt->sizeDelta.y *= w / now;  // the lines it wraps into need the room
        // Pass on what this element lost, which on the card can be less than lessWidth.
        for (const auto& child : o->children()) Narrow(child.get(), w - now);
    } else if (std::fabs(rt->anchoredPosition.x) > 1) {
        const float x = rt->anchoredPosition.x;
        // Half the loss, since each side moves in by half, and never past the parent's middle.
        const float shift = std::min(lessWidth * 0.5f, std::fabs(x));
        rt->SetAnchoredPosition({x - std::copysign(shift, x), rt->anchoredPosition.y});
    }
}

// Expects the row's new width to be set already and returns the height gained, 0 when everything
// still fits on one line. Children anchored neither at the left nor at the right edge are left as
// they are.
float PanelGrowth::ReflowRow(GameObject* row) {
    RectTransform* rrt = RectOf(row);
    const float width = rrt->sizeDelta.x, height = rrt->sizeDelta.y;
    std::vector<RectTransform*> lefts, rights;
    float leftEnd = 0, rightSpan = 0;
    for (const auto& child : row->children()) {
        RectTransform* rt = RectOf(child.get());
        if (!rt || rt->anchorMin.x != rt->anchorMax.x) continue;
        if (rt->anchorMin.x == 0) {
            lefts.push_back(rt);
            leftEnd = std::max(leftEnd, rt->anchoredPosition.x + rt->sizeDelta.x * 0.5f);
        } else if (rt->anchorMin.x == 1) {
            rights.push_back(rt);
            // Positions at the right edge are negative: a control 100 wide at x = -60 reaches 110
            // into the row.
            rightSpan = std::max(rightSpan, -(rt->anchoredPosition.x - rt->sizeDelta.x * 0.5f));
        }
    }
    // At least 20 units must stay free between the two sides: 350 + 20 + 240 does not fit a row of
    // 600.
    if (rights.empty() || leftEnd + 20 + rightSpan <= width) return 0;
    // The controls go under the caption, in as many lines as they need, centred.
    std::sort(rights.begin(), rights.end(), [](const RectTransform* a, const RectTransform* b) {
        // Child order need not be the order on screen; sorting by x keeps the controls reading
        // from left to right.
        return a->anchoredPosition.x < b->anchoredPosition.x;
    });
    constexpr float kGap = 10;
    std::vector<std::vector<RectTransform*>> lines(1);
    float used = 0;
    for (RectTransform* rt : rights) {
        // One too wide for the row on its own (a slider) narrows to it.
        // A slider keeps room for its knob past either end of its track.
        const float fits = width - 20 - (rt->GetComponent<Slider>() ? kKnob : 0);
        if (rt->sizeDelta.x > fits) {
            const float was = rt->sizeDelta.x;
            rt->sizeDelta.x = fits;
            for (const auto& child : rt->gameObject()->children())
                Narrow(child.get(), was - rt->sizeDelta.x);
        }
        const float w = rt->sizeDelta.x;
        // A line still empty takes its control whatever the width, so no blank line arises. In a
        // row of 500 (480 usable), controls of 200, 200 and 150 give 410 on the first line, and
        // the third starts a new one.
        if (!lines.back().empty() && used + kGap + w > width - 20) {
            lines.emplace_back();
            used = 0;
        }
        used += (lines.back().empty() ? 0 : kGap) + w;
        lines.back().push_back(rt);
    }
    // The caption takes the row's whole width above them, and the height its lines need.
    float band = height;
    for (RectTransform* rt : lefts)
        if (const Text* t = rt->GetComponent<Text>()) {
            const float left = rt->anchoredPosition.x - rt->sizeDelta.x * 0.5f;
            // From the caption's left edge to 20 short of the row's right side: left 80 in a row
            // of 600 gives 500, centred at x = 330.
            const float was = rt->sizeDelta.x, now = width - left - 20;
            rt->sizeDelta.x = now;
            if (t->wrap && now < was) rt->sizeDelta.y *= was / now;
            rt->SetAnchoredPosition({left + now * 0.5f, rt->anchoredPosition.y});
            band = std::max(band, rt->sizeDelta.y);
        }
    std::vector<float> lineHeights;
    float below = 0;
    for (const auto& line : lines) {
        float h = 0;
        for (const RectTransform* rt : line) h = std::max(h, rt->sizeDelta.y);
        // The controls are centred in their line, so the 16 extra units leave 8 above and 8 below
        // the tallest.
        lineHeights.push_back(h + 16);
        below += h + 16;
    }
    const float grown = band + below;
    rrt->sizeDelta.y = grown;
    // The row grows about its middle, so the captions move up to stay in the middle of their band:
    // with a band of 100 and lines of 100 the row is 200 high and they rise by 50.
    const float up = grown * 0.5f - band * 0.5f;
    for (RectTransform* rt : lefts)
        rt->SetAnchoredPosition({rt->anchoredPosition.x, rt->anchoredPosition.y + up});
    float y = grown * 0.5f - band;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Starts at minus one gap, so that n controls count n - 1 gaps.
        float total = -kGap;
        for (const RectTransform* rt : lines[i]) total += rt->sizeDelta.x + kGap;
        float x = -total * 0.5f;
        const float cy = y - lineHeights[i] * 0.5f;
        for (RectTransform* rt : lines[i]) {
            const float cx = x + rt->sizeDelta.x * 0.5f;
            // cx counts from the row's middle, but these controls are anchored at its right edge,
            // half a width further on.
            rt->SetAnchoredPosition({cx - width * 0.5f, cy});
            x += rt->sizeDelta.x + kGap;
        }
        y -= lineHeights[i];
    }
    return grown - height;
}

// Like ReflowRow, expects the new width to be set and returns the change in height. The first
// cell's size stands for all of them.
float PanelGrowth::ReflowGrid(const Grid& g) {
    RectTransform* grt = RectOf(g.grid.get());
    std::vector<RectTransform*> cells;
    for (const auto& child : g.grid->children())
        if (RectTransform* rt = RectOf(child.get())) cells.push_back(rt);
    if (cells.empty()) return 0;
    const Vector2 cell = cells.front()->sizeDelta;
    // The last column needs no gap after it, hence the gap added to the width: 600 wide with cells
    // of 140 and gaps of 20 gives 620 / 160, so 3 columns.
    const int columns =
        std::max(1, static_cast<int>(std::floor((grt->sizeDelta.x + g.gap) / (cell.x + g.gap))));
    float widest = 0;
    for (const RectTransform* rt : cells)
        widest = std::max(widest, std::fabs(rt->anchoredPosition.x));
    // The outermost cell still lies inside the grid (with a unit to spare for rounding), so the
    // made arrangement stays.
    if (2 * widest + cell.x <= grt->sizeDelta.x + 1) return 0;
    const int count = static_cast<int>(cells.size());
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        // Counted from the grid's middle: three columns of 140 with gaps of 20 stand at -160, 0
        // and 160. A last row that is not full begins at the left.
        const float x = (i % columns - (columns - 1) * 0.5f) * (cell.x + g.gap);
        const float y = -(i / columns) * (cell.y + g.gap) - cell.y / 2;
        cells[static_cast<std::size_t>(i)]->SetAnchoredPosition({x, y});
    }
    const float was = grt->sizeDelta.y;
    grt->sizeDelta.y = rows * (cell.y + g.gap) - g.gap;
    return grt->sizeDelta.y - was;
}

// Fills offsets with how far each member goes down and returns the height the stack adds below the
// first member, which must be set. Two buttons 120 high with a gap of 20 give offsets 0 and 140
// and return 140.
float PanelGrowth::ReflowGroup(const Group& g, std::vector<float>& offsets) {
    offsets.assign(g.members.size(), 0);
    float total = -g.gap;
    for (const auto& m : g.members)
        if (m) total += RectOf(m.get())->sizeDelta.x + g.gap;
    const float room = card->sizeDelta.x - kInner;
    if (total <= room) {
        // Still side by side: the pair moves in to stay centred on the card.
        return 0;
    }
    float down = 0;
    for (std::size_t i = 0; i < g.members.size(); ++i) {
        if (!g.members[i]) continue;
        RectTransform* rt = RectOf(g.members[i].get());
        offsets[i] = down;
        const float w = rt->sizeDelta.x, now = std::min(w, room);
        rt->sizeDelta.x = now;
        // Just x and width change here; Apply moves the members down by their offsets together
        // with the rest of the card.
        rt->SetAnchoredPosition({0, rt->anchoredPosition.y});
        for (const auto& child : g.members[i]->children()) Narrow(child.get(), w - now);
        down += rt->sizeDelta.y + g.gap;
    }
    return down - RectOf(g.members.front().get())->sizeDelta.y - g.gap;
}

void PanelGrowth::Apply() {
    const Canvas* canvas = card->canvas();
    const float size = canvas ? canvas->textScale : 1;
    grown_ = 1;
    width_ = card->sizeDelta.x;
    // Nothing was ever changed, so there is nothing to restore. Once captured, a return to 100 %
    // has to go through Restore first.
    if (size <= 1.001f && !captured_) return;  // 100 %: the layout as it was made
    if (!captured_) Capture();
    Restore();
    width_ = card->sizeDelta.x;
    if (size <= 1.001f) return;
    const RectTransform* root = GetComponent<RectTransform>();
    // Screen pixels per canvas unit; dividing by it brings the safe area into the card's units.
    const float scale = std::fabs(root->ComputePlacement().scale.y);
    if (scale <= 0) return;
    const Rect safe = Screen::safeArea();
    const float room = safe.width / scale - 2 * kSide;
    const float wide = card->sizeDelta.x;
    float grow = size, width = wide;
    // With room 1020, a card 900 wide and size 1.5, the card would be 1350 wide. One that reflows
    // is laid out 680 wide and drawn at 1.5; another keeps 900 and grows by 1.13. Growth never
    // falls below 1.
    if (wide * grow > room) {
        if (reflows)
            width = room / grow;
        else
            grow = std::max(1.0f, room / wide);
    }
    if (width < wide) {
        const float less = wide - width;
        card->sizeDelta.x = width;
        // Something on the card that needs more height: by how much, where its centre was, and how
        // far down each of its members goes for it.
        struct Block {
            std::vector<const GameObject*> members;
            std::vector<float> offsets;
            float centre, extra;
        };
        std::vector<Block> blocks;
        // The made height, kept because the centres below are measured with it; the card's own
        // height changes only at the end.
        const float height = card->sizeDelta.y;
        // Height above the card's middle, so that elements with different anchors can be compared:
        // on a card 1000 high, one at -100 from the top edge is at 400.
        auto centreOf = [&](const RectTransform* rt) {
            return (rt->anchorMin.y - 0.5f) * height + rt->anchoredPosition.y;
        };
        auto inGroup = [&](const GameObject* o) {
            for (const Group& g : groups_)
                for (const auto& m : g.members)
                    if (m.get() == o) return true;
            return false;
        };
        for (const auto& child : card->gameObject()->children()) {
            GameObject* o = child.get();
            RectTransform* rt = RectOf(o);
            if (!rt || inGroup(o)) continue;
            const float centre = centreOf(rt), tall = rt->sizeDelta.y;
            const bool row = std::any_of(rows_.begin(), rows_.end(),
                                         [o](const Ref<GameObject>& r) { return r.get() == o; });
            const Grid* grid = nullptr;
            for (const Grid& g : grids_)
                if (g.grid.get() == o) grid = &g;
            // Only the width is set for these; their reflow places the children itself, and Narrow
            // would move them as well.
            if (row || grid) {
                const float w = rt->sizeDelta.x;
                rt->sizeDelta.x = std::min(w, std::max(w - less, width - kInner));
            } else {
                Narrow(o, less, true);
            }
            // Read before the reflows, which return their own gain; at this point it holds just
            // the height a wrapped text got from Narrow.
            float extra = rt->sizeDelta.y - tall;
            if (row) extra += ReflowRow(o);
            if (grid) extra += ReflowGrid(*grid);
            // An element grows about its centre, so going down by half the extra keeps its top
            // edge in place.
            if (extra > 0) blocks.push_back({{o}, {extra * 0.5f}, centre, extra});
        }
        for (const Group& g : groups_) {
            if (g.members.empty() || !g.members.front()) continue;
            Block b;
            b.centre = centreOf(RectOf(g.members.front().get()));
            b.extra = ReflowGroup(g, b.offsets);
            for (const auto& m : g.members) b.members.push_back(m.get());
            if (b.extra > 0) blocks.push_back(std::move(b));
        }
        float total = 0;
        for (const Block& b : blocks) total += b.extra;
        for (const auto& child : card->gameObject()->children()) {
            RectTransform* rt = RectOf(child.get());
            // One stretched between two vertical anchors follows the card's height by itself.
            if (!rt || rt->anchorMin.y != rt->anchorMax.y) continue;
            // Anchors move apart as the card gets taller. This first keeps the distance to the
            // card's top, 0 for a top anchor and the whole total for a bottom one; the blocks
            // above then push it down. With one block of 100, a bottom button under it gets 100 -
            // 100 = 0 and stays at the bottom.
            float shift = (1 - rt->anchorMin.y) * total;
            // Saved centres: every block keeps its place in the order it was made in.
            float centre = 0;
            for (const Saved& s : saved_)
                if (s.rt.get() == rt) centre = (rt->anchorMin.y - 0.5f) * height + s.anchored.y;
            for (const Block& b : blocks) {
                const auto at = std::find(b.members.begin(), b.members.end(), child.get());
                if (at != b.members.end())
                    shift -= b.offsets[static_cast<std::size_t>(at - b.members.begin())];
                else if (b.centre > centre + 1)
                    shift -= b.extra;
            }
            if (shift != 0)
                rt->SetAnchoredPosition({rt->anchoredPosition.x, rt->anchoredPosition.y + shift});
        }
        card->sizeDelta.y = height + total;
    }
    card->transform().localScale = {grow, grow, 1};
    if (auto* scope = card->GetComponent<SizeScope>()) scope->grownBy = grow;
    grown_ = grow;
    width_ = width;
    Trace::Emit("panelGrowth", {{"panel", gameObject()->name},
                                {"grownBy", std::lround(grow * 100) / 100.0},
                                {"width", std::lround(width)},
                                {"height", std::lround(card->sizeDelta.y)}});
    // A card taller than the screen opens with its top (its ribbon's) at the top of what
    // shows.
    float over = 0;
    // How far the ribbon, or another visible child anchored at the top, reaches above the card's
    // edge: 120 high with a middle pivot at y = 20 gives 80.
    for (const auto& child : card->gameObject()->children())
        if (const RectTransform* rt = RectOf(child.get());
            rt && child->activeSelf() && rt->anchorMin.y == 1 && rt->anchorMax.y == 1)
            over = std::max(over, rt->anchoredPosition.y + rt->sizeDelta.y * (1 - rt->pivot.y));
    const float tall = (card->sizeDelta.y + over) * grow;
    const float seen = safe.height / scale - 2 * (view ? view->margin : 0);
    if (tall <= seen) {
        // A card placed off the middle (above the jar) stays whole on the screen.
        const Rect box = root->ScreenRect();
        const float middle = box.y + box.height * 0.5f;
        // Distances from the root's middle to the safe area's edges in canvas units; bottom is
        // negative when that edge lies below the middle.
        const float top = (safe.y + safe.height - middle) / scale,
                    bottom = (safe.y - middle) / scale;
        const float y = card->anchoredPosition.y, half = card->sizeDelta.y * grow * 0.5f;
        // Moves the card only as far as needed. With top 900, bottom -900, half 500 and 60 of
        // ribbon, y may lie from -400 to 340, so 450 becomes 340.
        const float moved = std::max(std::min(y, top - half - over * grow), bottom + half);
        if (moved != y) {
            card->SetAnchoredPosition({card->anchoredPosition.x, moved});
            if (auto* slide = card->GetComponent<TweenAnimation>()) {
                // The slide must end at the new place, and starts as far from it as it was made
                // to: from -1200 to 0 becomes from -860 to 340.
                slide->from = {slideFrom_.x, moved + (slideFrom_.y - slideTo_.y), 0};
                slide->to = {slideTo_.x, moved, 0};
            }
        }
    } else {
        const Rect box = root->ScreenRect();
        const float top = safe.y + safe.height - (view ? view->margin * scale : 0);
        const float y = (top - (box.y + box.height * 0.5f)) / scale - over * grow -
                        card->sizeDelta.y * grow * 0.5f;
        card->SetAnchoredPosition({card->anchoredPosition.x, y});
        if (auto* slide = card->GetComponent<TweenAnimation>()) {
            slide->from = {slideFrom_.x, y + (slideFrom_.y - slideTo_.y), 0};
            slide->to = {slideTo_.x, y, 0};
        }
    }
}

void PanelGrowth::OnEnable() {
    if (!card) return;
    // No real scale equals -1, so the comparison in Update fails and the card is laid out anew
    // each time the panel is enabled, a tall one back at its top.
    madeFor_[0] = -1;
    Update();
}

void PanelGrowth::Update() {
    if (!card) return;
    const Canvas* canvas = card->canvas();
    const Rect safe = Screen::safeArea();
    const float now[5] = {canvas ? canvas->textScale : 1, static_cast<float>(Screen::width),
                          static_cast<float>(Screen::height), safe.width, safe.height};
    // Exact comparison is enough, as these are copies of the same values; the layout runs only
    // when one of them changes, not on every frame.
    if (std::equal(std::begin(now), std::end(now), std::begin(madeFor_))) return;
    std::copy(std::begin(now), std::end(now), std::begin(madeFor_));
    Apply();
}
