// The HUD's two arrangements, switched whenever the screen or its safe area changes.
#include "merge/hud_arrangement.h"

#include <algorithm>

#include "platform/base/trace.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"

namespace HudLayout {
namespace {
// The jar's frame as the camera fits it beside (Initializor): half its width, and the room
// from its edge to the safe area's, in pixels.
float FrameHalf(const Rect& safe) {
    // The safe height shows kBesideBoardHeight world units, so a height of 940 pixels gives 100
    // pixels per unit and half of the 6.6 unit frame is 330 pixels.
    return 0.5f * kBesideFrameWidth * safe.height / kBesideBoardHeight;
}
float RoomBeside(const Rect& safe) {
    // Goes negative on a narrow safe area; ColumnUnit then falls below its threshold and returns
    // 0.
    return 0.5f * safe.width - FrameHalf(safe) - kColumnGap * safe.height;
}
}  // namespace

float ColumnUnit(const Rect& safe) {
    if (safe.height <= 0 || safe.width <= 0) return 0;
    // The tighter of the height and width limits wins. A safe area of 2000 by 940 gives min(0.979,
    // 660.6 / 560 = 1.18) = 0.979, above the threshold 940 / 1080 = 0.870, so the HUD stands
    // beside. At 1500 by 940 the width allows only 0.733, and the result is 0.
    const float unit = std::min(safe.height / kColumnTallest, RoomBeside(safe) / kColumnWidth);
    return unit >= safe.height / kColumnShortest ? unit : 0;
}

bool Beside(const Rect& safe) {
    return ColumnUnit(safe) > 0;
}
}  // namespace HudLayout

namespace {
void Place(RectTransform* rt, const HudPlace& p) {
    rt->anchorMin = rt->anchorMax = p.anchor;
    rt->sizeDelta = p.size;
    rt->SetAnchoredPosition(p.position);
}

const char* SpotName(HudSpot spot) {
    switch (spot) {
        case HudSpot::Left:
            return "left";
        case HudSpot::Middle:
            return "middle";
        case HudSpot::Right:
            return "right";
        case HudSpot::Child:
            break;
    }
    return "child";
}
}  // namespace

void HudArrangement::Add(RectTransform* rect, HudPlace beside, HudSpot spot, bool fullHeight) {
    if (!rect) return;
    HudPlace upright;
    // The upright place is read from the live rectangle, so a piece must be added before Arrange
    // first moves it. Only anchorMin is kept, which relies on both anchors being the same point.
    upright.anchor = rect->anchorMin;
    upright.position = rect->anchoredPosition;
    upright.size = rect->sizeDelta;
    pieces.push_back({Ref<RectTransform>(rect), upright, beside, spot, fullHeight});
}

void HudArrangement::Start() {
    // The result is ignored because Start arranges in any case; the call records the present
    // screen for Update to compare with.
    screen_.Check();
    Arrange();
}

void HudArrangement::Update() {
    if (screen_.Check()) Arrange();
}

void HudArrangement::Arrange() {
    using namespace HudLayout;
    const Rect safe = Screen::safeArea();
    const float unit = ColumnUnit(safe);  // screen pixels per column unit
    beside_ = unit > 0;
    // Screen pixels per canvas unit: the pieces' parents are laid out in canvas units.
    float canvasScale = 1;
    for (const Piece& p : pieces) {
        // The first live piece with a canvas supplies the scale for every piece, so all of them
        // need canvases of the same scale.
        if (p.rect && p.rect->canvas()) {
            canvasScale = p.rect->canvas()->scaleFactor();
            break;
        }
    }
    if (canvasScale <= 0) canvasScale = 1;
    // Pixels from the safe area's middle to a column's middle: for 2000 by 940 that is 330 + 9.4 +
    // 274.2, about 614. Used only when the HUD stands beside.
    const float columnX = FrameHalf(safe) + kColumnGap * safe.height + 0.5f * kColumnWidth * unit;
    nlohmann::json placed = nlohmann::json::array();
    const auto report = [&placed](const Piece& p) {
        const Rect r = p.rect->ScreenRect();
        placed.push_back({{"name", p.rect->gameObject()->name},
                          {"spot", SpotName(p.spot)},
                          {"x", r.x},
                          {"y", r.y},
                          {"width", r.width},
                          {"height", r.height}});
    };
    for (const Piece& p : pieces) {
        RectTransform* rt = p.rect.get();
        if (!rt) continue;
        // A child moves and scales with its column, so it needs no conversion from pixels and no
        // scale of its own.
        if (p.spot == HudSpot::Child) {
            Place(rt, beside_ ? p.beside : p.upright);
            continue;
        }
        if (!beside_) {
            Place(rt, p.upright);
            // Undoes the column scale that an earlier beside arrangement may have left.
            rt->transform().SetUniformScale(1);
            report(p);
            continue;
        }
        const float side = p.spot == HudSpot::Left ? -1.0f : p.spot == HudSpot::Right ? 1.0f : 0.0f;
        HudPlace at;
        at.anchor = {0.5f, 1};  // the safe area's top middle
        at.size = p.beside.size;
        // columnX is already in pixels while the piece's own offset is in column units, so only
        // the offset is multiplied by unit before both become canvas units.
        at.position.x = (side * columnX + p.beside.position.x * unit) / canvasScale;
        at.position.y = p.beside.position.y * unit / canvasScale;
        if (p.fullHeight) {
            // The size is in column units because the scale set below multiplies it by unit /
            // canvasScale, which leaves safe.height / canvasScale canvas units. The position is
            // not scaled that way and is given in canvas units directly.
            at.size.y = safe.height / unit;
            at.position.y = -0.5f * safe.height / canvasScale;
        }
        Place(rt, at);
        rt->transform().SetUniformScale(unit / canvasScale);
        report(p);
    }
    Trace::Emit("hudLayout", {{"arrangement", beside_ ? "beside" : "upright"},
                              {"safeX", safe.x},
                              {"safeY", safe.y},
                              {"safeWidth", safe.width},
                              {"safeHeight", safe.height},
                              {"unit", unit},
                              {"pieces", placed}});
}
