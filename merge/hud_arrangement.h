// Where the play scenes' HUD goes on the screen it has. Upright (a phone held up, a tablet,
// most windows) the bars sit above and below the jar. On a screen whose safe area is much
// wider than tall (a phone on its side) a row above and below would leave the jar small and
// the HUD's texts tiny, so the HUD stands beside the jar instead: the score, the best and the
// next candy in a column on its left, the pause, the stock and the power-ups in one on its
// right, each column drawn at the size the bars have on an upright phone, and the camera
// frames the jar and the dropper alone (Initializor), as tall as the safe area allows.
#pragma once

#include <string>
#include <vector>

#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/screen.h"
#include "platform/ui/rect_transform.h"

namespace HudLayout {
// What the camera must show whole with the HUD beside: the jar's floor to the top of the
// dropper's candy, in world units, and that span's middle (the layout's camera place is 0);
// across, the jar and a tenth of it (the play scene's container is 6 units wide).
inline constexpr float kBesideBoardHeight = 9.4f;
inline constexpr float kBesideBoardCentreY = 0.15f;
inline constexpr float kBesideFrameWidth = 6.6f;
// A column is this wide in its own units, the units of the bars on an upright phone 1080
// wide. Its units are as large as the room beside the jar allows, up to a column height of
// kColumnTallest units across the safe area's height; the HUD stands beside only where they
// are at least as large as with kColumnShortest (the bars' size on a 9:16 phone).
inline constexpr float kColumnWidth = 560;
inline constexpr float kColumnTallest = 960;
inline constexpr float kColumnShortest = 1080;
// Between the jar's frame and a column, as a share of the safe area's height.
inline constexpr float kColumnGap = 0.01f;

// Screen pixels per column unit on this safe area (0 when the HUD does not stand beside).
float ColumnUnit(const Rect& safeArea);
bool Beside(const Rect& safeArea);
}  // namespace HudLayout

// A placement of one rectangle: its anchor point in its parent (min = max), the position
// from it and its size.
struct HudPlace {
    Vector2 anchor{0.5f, 0.5f};
    Vector2 position;
    Vector2 size{100, 100};
};

enum class HudSpot {
    Child,   // inside a column: placed as given, in the column's units
    Left,    // a column left of the jar, or a piece of its own there
    Middle,  // over the jar
    Right,   // a column right of the jar, or a piece of its own there
};

class HudArrangement : public Component {
  public:
    struct Piece {
        Ref<RectTransform> rect;
        HudPlace upright;  // as the layout built it
        // Beside: a Child's place in its column. Any other: x from the middle of its spot and
        // y from the safe area's top, in column units (the piece is scaled to them); a
        // full-height piece spans the safe area's height and its y is left out.
        HudPlace beside;
        HudSpot spot = HudSpot::Child;
        bool fullHeight = false;
    };
    std::vector<Piece> pieces;

    // Adds a piece, taking its upright place from where the layout put it.
    void Add(RectTransform* rect, HudPlace beside, HudSpot spot = HudSpot::Child,
             bool fullHeight = false);
    bool beside() const { return beside_; }

    void Start() override;
    void Update() override;
    // Places every piece for the screen as it is now; the trace's `hudLayout` tells what it
    // chose and where the spots' pieces went.
    void Arrange();

  private:
    ScreenChange screen_;
    bool beside_ = false;
};
