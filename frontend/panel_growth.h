// A panel's card grown with the interface size: drawn that many times larger, and where the
// screen is too narrow for that, either laid out narrower (rows put their controls under
// their captions, grids take fewer columns, buttons side by side go one under the other) or,
// for a card that has not said how it reflows, grown only as far as the width allows. A card
// taller than the screen then scrolls (platform/ui/scroll_view.h). At 100 % every element is
// exactly where the layout put it.
#pragma once

#include <vector>

#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

class GameObject;
class RectTransform;
class ScrollView;
class SizeScope;
class TweenAnimation;

class PanelGrowth : public Component {
  public:
    Ref<RectTransform> card;
    Ref<ScrollView> view;
    // Set by a layout whose rows, grids and groups are named below: the card may then be
    // laid out narrower than it was made.
    bool reflows = false;
    // A row: its children anchored at the left (icon, caption) and at the right (controls).
    void AddRow(GameObject* row);
    // A grid of equal cells anchored at its top, laid in as many columns as fit.
    void AddGrid(GameObject* grid, float gap);
    // Card children side by side that go one under the other when they do not fit.
    void AddGroup(std::vector<GameObject*> members, float gap);

    // The growth in use (1 at 100 %) and the width the card is laid out at.
    float grownBy() const { return grown_; }
    float layoutWidth() const { return width_; }

    void OnEnable() override;
    void Update() override;

  private:
    struct Saved {
        Ref<RectTransform> rt;
        Vector2 anchored, size;
    };
    struct Grid {
        Ref<GameObject> grid;
        float gap;
    };
    struct Group {
        std::vector<Ref<GameObject>> members;
        float gap;
    };
    void Capture();
    void Restore();
    void Apply();
    void Narrow(GameObject* o, float lessWidth, bool onCard = false);
    float ReflowRow(GameObject* row);
    float ReflowGrid(const Grid& grid);
    float ReflowGroup(const Group& group, std::vector<float>& offsets);

    std::vector<Ref<GameObject>> rows_;
    std::vector<Grid> grids_;
    std::vector<Group> groups_;
    std::vector<Saved> saved_;
    bool captured_ = false;
    Vector3 slideFrom_, slideTo_;
    float grown_ = 1, width_ = 0;
    // What the last layout was made for.
    float madeFor_[5] = {-1, -1, -1, -1, -1};
};
