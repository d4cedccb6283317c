// Gathers the frame's world and UI drawing in order.
#include "platform/host/draw_list.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/particle_burst.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/world_text.h"

namespace {
// Whether a component draws: live in the active scene, or as it will be once a scene held
// back by a background load wakes.
using Shown = bool (*)(const Component&);
// Flattens a scene into DrawItems ordered from back to front. Build feeds Collect the live
// components with Live as the visibility test, while BuildHeld walks a waiting scene itself and
// uses WillShow. Collect adds the backdrop canvases, the sorted world items and the remaining
// canvases, then stamps the sprite versions. The Add helpers skip what would show nothing and turn
// sizes into screen pixels, the world ones through ppu, pixels per world unit. LooksLike compares
// two finished lists item by item through SameLook.
bool Live(const Component& c) {
    return c.isActiveAndEnabled();
}
bool WillShow(const Component& c) {
    return c.enabled() && c.gameObject()->activeInHierarchy();
}

// The order is copied out while the component's type is known, so the sort compares plain numbers
// without casting.
struct WorldEntry {
    int order;
    Component* component;
};

// Takes the half diagonal as a reach in every direction from the centre, so the answer holds at
// any rotation. A 60 by 80 rect has a pad of 50: it is kept until its centre lies more than 50
// pixels beyond an edge.
bool OnScreen(const Rect& r) {
    // Rotation can swing a corner out by up to half the diagonal.
    const float pad = 0.5f * std::sqrt(r.width * r.width + r.height * r.height);
    const float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
    return cx + pad >= 0 && cx - pad <= Screen::width && cy + pad >= 0 &&
           cy - pad <= Screen::height;
}

Rect Centered(Vector2 c, float w, float h) {
    return Rect{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

void AddSprite(std::vector<DrawItem>& out, const SpriteRenderer& sr, const Camera& cam, float ppu) {
    if (!sr.sprite || sr.color.a <= 0) return;
    const Vector2 size = sr.WorldSize() * ppu;
    const Vector2 c = cam.WorldToScreenPoint(sr.transform().position()).xy();
    DrawItem d;
    d.kind = DrawItem::Kind::Picture;
    d.dest = Centered(c, size.x, size.y);
    if (!OnScreen(d.dest) || size.x <= 0 || size.y <= 0) return;
    const Vector3 s = sr.transform().lossyScale();
    d.sprite = sr.sprite;
    d.rotation = sr.transform().rotation();
    d.color = sr.color;
    // WorldSize drops the sign of the scale, so mirroring has to travel as a flip. The != works as
    // an exclusive or: flipX on an object with negative x scale cancels out.
    d.flipX = sr.flipX != (s.x < 0);
    d.flipY = sr.flipY != (s.y < 0);
    d.source = &sr;
    out.push_back(std::move(d));
}

void AddBurst(std::vector<DrawItem>& out, const ParticleBurst& pb, const Camera& cam, float ppu) {
    const auto sprite = pb.sprite ? pb.sprite : ParticleBurst::DotSprite();
    for (const ParticleBurst::Spark& s : pb.sparks()) {
        const Color col = pb.SparkColor(s);
        if (col.a <= 0) continue;
        const float px = pb.SparkSize(s) * ppu;
        DrawItem d;
        d.kind = DrawItem::Kind::Picture;
        d.dest = Centered(cam.WorldToScreenPoint(Vector3(s.position)).xy(), px, px);
        // Skips this spark alone, since others of the same burst may still be in view.
        if (!OnScreen(d.dest)) continue;
        d.sprite = sprite;
        d.color = col;
        d.rotation = s.spin;
        d.source = &pb;
        out.push_back(std::move(d));
    }
}

void AddWorldText(std::vector<DrawItem>& out, const WorldText& wt, const Camera& cam, float ppu) {
    if (wt.text.empty() || wt.color.a <= 0) return;
    const Vector3 s = wt.transform().lossyScale();
    // The box follows both scales, but letter size and outline follow the vertical one, so
    // stretching the object sideways gives the lines more room without enlarging the letters. The
    // sign is dropped and no flip is set.
    const float sx = std::fabs(s.x), sy = std::fabs(s.y);
    DrawItem d;
    d.kind = DrawItem::Kind::Text;
    d.dest = Centered(cam.WorldToScreenPoint(wt.transform().position()).xy(),
                      wt.boxSize.x * sx * ppu, wt.boxSize.y * sy * ppu);
    if (!OnScreen(d.dest) || d.dest.width < 1 || d.dest.height < 1) return;
    d.rotation = wt.transform().rotation();
    d.color = wt.color;
    d.text = wt.text;
    d.pixelSize = wt.fontSize * sy * ppu;
    d.alignment = wt.alignment;
    d.wrap = wt.wrap;
    d.richText = wt.richText;
    d.outlinePixels = wt.outlineWidth * sy * ppu;
    d.outlineColor = wt.outlineColor;
    d.source = &wt;
    out.push_back(std::move(d));
}

void AddImage(std::vector<DrawItem>& out, const Image& img, const RectTransform::Placement& p,
              const Rect& screen, float rotation) {
    const Color col = img.DrawColor();
    if (col.a <= 0 || screen.width <= 0 || screen.height <= 0) return;
    DrawItem d;
    d.dest = screen;
    d.rotation = rotation;
    d.color = col;
    d.source = &img;
    const auto& sprite = img.activeSprite();
    if (!sprite) {
        d.kind = DrawItem::Kind::Solid;
        // A plain bar is cut by narrowing its rect from the right: 200 pixels at 0.25 become 50. A
        // picture keeps its full rect and carries the fraction in fill instead.
        if (img.type == ImageType::Filled) d.dest.width *= std::clamp(img.fillAmount, 0.0f, 1.0f);
        out.push_back(std::move(d));
        return;
    }
    d.kind = DrawItem::Kind::Picture;
    d.sprite = sprite;
    d.flipX = p.scale.x < 0;
    d.flipY = p.scale.y < 0;
    const bool hasBorder = sprite->border[0] > 0 || sprite->border[1] > 0 ||
                           sprite->border[2] > 0 || sprite->border[3] > 0;
    if (img.type == ImageType::Filled) {
        d.fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
        if (d.fill <= 0) return;
    } else if (hasBorder) {
        // The cases are ranked: Filled goes before a border, and a border before preserveAspect
        // and cover.
        d.sliced = true;
        d.borderScale = std::fabs(p.scale.y) * img.borderScale;
    } else if ((img.preserveAspect || img.cover) && sprite->pictureWidth > 0 &&
               sprite->pictureHeight > 0) {
        const float aspect = sprite->pictureWidth / sprite->pictureHeight;
        float w = d.dest.width, h = d.dest.height;
        // Picks the side that gives way. For a square picture in a 200 by 100 box, fitting takes
        // the width down to 100, while cover flips the test and raises the height to 200.
        if ((w / h > aspect) != img.cover)
            w = h * aspect;
        else
            h = w / aspect;
        // Centres the new rect on the box; with cover the offset can be negative, so the picture
        // spills over equally on both sides.
        d.dest =
            Rect{screen.x + (screen.width - w) * 0.5f, screen.y + (screen.height - h) * 0.5f, w, h};
    }
    out.push_back(std::move(d));
}

void AddText(std::vector<DrawItem>& out, const Text& t, const RectTransform::Placement& p,
             const Rect& screen, float rotation, float textScale) {
    const Color col = t.DrawColor();
    // An empty field with a caret still needs an item, or the caret would vanish.
    if ((t.text.empty() && !t.showCaret) || col.a <= 0 || screen.width < 1 || screen.height < 1)
        return;
    DrawItem d;
    d.kind = DrawItem::Kind::Text;
    d.dest = screen;
    d.rotation = rotation;
    d.color = col;
    d.text = t.text;
    const float ownSize = t.fontSize * std::fabs(p.scale.y);
    // A field being typed in keeps its own size, so its caret stands where the field
    // measures its text.
    d.pixelSize = t.showCaret ? ownSize : ownSize * std::max(textScale, 1.0f);
    d.alignment = t.alignment;
    d.wrap = t.wrap;
    d.richText = t.richText;
    d.lineSpacing = t.lineSpacing;
    d.outlinePixels = t.outlineWidth * std::fabs(p.scale.y);
    d.outlineColor = t.outlineColor;
    d.caret = t.showCaret;
    // A field being typed in keeps its size, so the caret stays where the text ends; a
    // larger text setting never goes below what the label takes without it.
    if (t.shrinkToFit && !t.showCaret)
        d.minPixelSize = ownSize * std::clamp(t.minFontScale, 0.0f, 1.0f);
    else if (d.pixelSize > ownSize)
        d.minPixelSize = ownSize;
    d.caretByte = t.caretPosition;
    d.source = &t;
    out.push_back(std::move(d));
}

// Adds an object's own images and texts before its children, so children are drawn over their
// parent. An inactive object or one pending destruction takes its whole subtree with it. rotation
// and textScale are passed by value, so changes made for one branch do not reach its siblings.
void AddUi(std::vector<DrawItem>& out, const GameObject& o, float rotation, Shown shown,
           float textScale) {
    if (!o.activeSelf() || o.IsPendingDestroy()) return;
    rotation += o.transform.localRotation;
    // Takes the scope's own growth out of the text scale so that the two do not multiply: 1.5
    // inside a scope grown by 1.2 leaves 1.25, and the result stays at 1 or more.
    if (const SizeScope* scope = o.GetComponent<SizeScope>(); scope && scope->grownBy > 1)
        textScale = std::max(1.0f, textScale / scope->grownBy);
    // An object without a RectTransform adds nothing itself, but its children are still visited.
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
        const RectTransform::Placement p = rt->ComputePlacement();
        const Rect screen = rt->ScreenRect();
        for (const auto& c : o.components()) {
            if (!shown(*c)) continue;
            if (auto* img = dynamic_cast<const Image*>(c.get()))
                AddImage(out, *img, p, screen, rotation);
            else if (auto* txt = dynamic_cast<const Text*>(c.get()))
                AddText(out, *txt, p, screen, rotation, textScale);
        }
    }
    for (const auto& child : o.children()) AddUi(out, *child, rotation, shown, textScale);
}

// The backdrop canvases, the world through the camera, then the other canvases, from the
// components given (canvases in drawing order).
void Collect(DrawList& list, const Camera* cam, const std::vector<Component*>& components,
             const std::vector<Canvas*>& canvases, Shown shown) {
    std::vector<DrawItem>& items = list.items;
    items.clear();
    list.background = cam ? cam->backgroundColor : Color::FromHex(0xFDF1E4);
    // Backdrops come first in the canvases' order and go under the world.
    auto canvas = canvases.begin();
    for (; canvas != canvases.end() && (*canvas)->behindWorld; ++canvas)
        AddUi(items, *(*canvas)->gameObject(), 0, shown, (*canvas)->textScale);
    if (cam && shown(*cam) && cam->orthographicSize > 0) {
        // orthographicSize is half the visible height in world units, so 1080 pixels at size 5
        // give 108 per unit. The check above keeps the divisor positive.
        const float ppu = Screen::height / (2 * cam->orthographicSize);
        std::vector<WorldEntry> world;
        for (Component* c : components) {
            if (!shown(*c)) continue;
            if (auto* sr = dynamic_cast<SpriteRenderer*>(c))
                world.push_back({sr->sortingOrder, c});
            else if (auto* pb = dynamic_cast<ParticleBurst*>(c))
                world.push_back({pb->sortingOrder, c});
            else if (auto* wt = dynamic_cast<WorldText*>(c))
                world.push_back({wt->sortingOrder, c});
        }
        // The sort must be stable: items with equal sortingOrder keep the order of components, so
        // overlapping ones do not swap places unpredictably.
        std::stable_sort(world.begin(), world.end(), [](const WorldEntry& a, const WorldEntry& b) {
            return a.order < b.order;
        });
        for (const WorldEntry& e : world) {
            if (auto* sr = dynamic_cast<SpriteRenderer*>(e.component))
                AddSprite(items, *sr, *cam, ppu);
            else if (auto* pb = dynamic_cast<ParticleBurst*>(e.component))
                AddBurst(items, *pb, *cam, ppu);
            else if (auto* wt = dynamic_cast<WorldText*>(e.component))
                AddWorldText(items, *wt, *cam, ppu);
        }
    }
    // Goes on from where the backdrop loop stopped, so no canvas is added twice.
    for (; canvas != canvases.end(); ++canvas)
        AddUi(items, *(*canvas)->gameObject(), 0, shown, (*canvas)->textScale);
    // Two lists can share one Sprite object, so SameLook could not notice changed pixels by
    // reading the live version; the number has to be copied while the list is built.
    for (DrawItem& item : items) item.spriteVersion = item.sprite ? item.sprite->version : 0;
}

// Compares the fields that matter for the item's kind, with exact equality for numbers. A new
// DrawItem field that affects the picture must be added here, or LooksLike will report a changed
// frame as the same.
bool SameLook(const DrawItem& a, const DrawItem& b) {
    if (a.kind != b.kind || !(a.dest == b.dest) || a.rotation != b.rotation ||
        !(a.color == b.color))
        return false;
    switch (a.kind) {
        case DrawItem::Kind::Picture:
            return a.sprite == b.sprite && a.spriteVersion == b.spriteVersion &&
                   a.flipX == b.flipX && a.flipY == b.flipY && a.sliced == b.sliced &&
                   a.borderScale == b.borderScale && a.fill == b.fill;
        case DrawItem::Kind::Solid:
            return true;
        case DrawItem::Kind::Text:
            return a.text == b.text && a.pixelSize == b.pixelSize && a.alignment == b.alignment &&
                   a.wrap == b.wrap && a.richText == b.richText && a.lineSpacing == b.lineSpacing &&
                   a.outlinePixels == b.outlinePixels && a.outlineColor == b.outlineColor &&
                   a.minPixelSize == b.minPixelSize && a.caret == b.caret &&
                   a.caretByte == b.caretByte;
    }
    return false;
}

// Lists parents before their children and filters nothing; callers test visibility. The pointers
// are borrowed from the scene's objects.
void Walk(const GameObject& o, std::vector<Component*>& out) {
    for (const auto& c : o.components()) out.push_back(c.get());
    for (const auto& child : o.children()) Walk(*child, out);
}
}  // namespace

void DrawList::Build() {
    Collect(*this, Camera::main(), AllLiveComponents(), RootCanvasesInDrawOrder(), Live);
}

bool DrawList::LooksLike(const DrawList& other) const {
    // The size check must come first, because std::equal is given no end for the other list and
    // would read past a shorter one.
    return background == other.background && items.size() == other.items.size() &&
           std::equal(items.begin(), items.end(), other.items.begin(), SameLook);
}

void DrawList::BuildHeld(const Scene& scene) {
    std::vector<Component*> components;
    for (const auto& root : scene.roots()) Walk(*root, components);
    const Camera* cam = nullptr;
    std::vector<Canvas*> canvases;
    for (Component* c : components) {
        // This filters just the choice of camera and canvases; components is passed on whole,
        // since Collect tests each one again.
        if (!WillShow(*c)) continue;
        if (auto* camera = dynamic_cast<Camera*>(c)) cam = camera;  // the last to wake wins
        if (auto* canvas = dynamic_cast<Canvas*>(c)) canvases.push_back(canvas);
    }
    Collect(*this, cam, components, RootCanvasesInDrawOrder(canvases), WillShow);
}
