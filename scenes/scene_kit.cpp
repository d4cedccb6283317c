// Shared layout builders.
#include "scenes/scene_kit.h"

#include <map>

#include "frontend/panel_growth.h"
#include "localization/localized_text.h"
#include "merge/back_ground.h"
#include "merge/safe_area_handler.h"
#include "merge/safe_area_sprite.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/graphics/tween_animation.h"
#include "platform/ui/scroll_view.h"
#include "prefs_sound/saved_prefs.h"

namespace Kit {

// Looks the picture up in a map that lives as long as the program and loads it only on the first
// request. The picture size is not part of the key, so the first call for a path and world size
// settles it for later ones.
std::shared_ptr<Sprite> Art(const std::string& path, Vector2 worldSize, float pictureW,
                            float pictureH) {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    const std::string key =
        path + "@" + std::to_string(worldSize.x) + "x" + std::to_string(worldSize.y);
    // A reference into the map: a new key starts as a null pointer, and the assignment below fills
    // the map's own entry.
    auto& slot = cache[key];
    if (!slot) slot = Sprite::FromResource(path, "art/" + path, worldSize, pictureW, pictureH);
    return slot;
}

// Keeps a cache apart from Art's, keyed by path and border, so asking for a picture here never
// hands out Art's cached pointer. World size is fixed at {1, 1}.
std::shared_ptr<Sprite> SlicedArt(const std::string& path, float border, float pictureW,
                                  float pictureH) {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    const std::string key = path + "#" + std::to_string(border);
    auto& slot = cache[key];
    if (!slot) {
        slot = Sprite::FromResource(path, "art/" + path, {1, 1}, pictureW, pictureH);
        // Written once, when the sprite is made; later callers share the object, so changing its
        // border would change it for them all.
        for (float& b : slot->border) b = border;
    }
    return slot;
}

std::vector<std::shared_ptr<Sprite>> CandyPack(const std::string& pack, Vector2 worldSize) {
    std::vector<std::shared_ptr<Sprite>> sprites;
    // Doubling from 2 to 1024 gives ten entries in merge order: index 0 is 2, index 1 is 4 and
    // index 9 is 1024. A pack therefore needs a file for each of these values.
    for (int value = 2; value <= 1024; value *= 2)
        sprites.push_back(Art("candies/" + pack + "/" + std::to_string(value) + ".svg", worldSize));
    return sprites;
}

Color TierColor(int tier) {
    static const Color colors[] = {
        Color::FromHex(0xE8484F), Color::FromHex(0xF5873A), Color::FromHex(0xF7CF45),
        Color::FromHex(0x8BCB4C), Color::FromHex(0x3FBFA6), Color::FromHex(0x46A8E6),
        Color::FromHex(0x5B6CE0), Color::FromHex(0x9A5BD6), Color::FromHex(0xE866B5),
        Color::FromHex(0xF2B233),
    };
    // A tier outside 0 to 9 takes the first colour, so -1 and 10 both give the red of tier 0.
    // Adding a colour means raising the 10 here as well.
    return colors[(tier >= 0 && tier < 10) ? tier : 0];
}

GameObject* MakeBackground() {
    GameObject* o = GameObject::Create("Background");
    auto* picture = o->AddComponent<SpriteRenderer>();
    picture->sprite = Art("board/background.svg", {8.4f, 15.0f}, 1080, 1920);
    picture->sortingOrder = -100;
    o->AddComponent<SafeAreaSprite>();
    // Light tints only: the picture is already pastel, and the candies must keep popping.
    o->AddComponent<BackGround>()->colors = {
        Color::White(),           Color::FromHex(0xFFF0F4), Color::FromHex(0xF0FFF6),
        Color::FromHex(0xF1F6FF), Color::FromHex(0xF7F0FF), Color::FromHex(0xFFFAEB),
    };
    return o;
}

GameObject* MakeSafeArea(GameObject* canvas) {
    GameObject* o = MakeStretch("SafeArea", canvas);
    auto* fit = o->AddComponent<SafeAreaHandler>();
    // The handler works on the object's own rectangle, so what must stay clear of the notch
    // belongs under the returned object, not directly under the canvas.
    fit->uiImage = o->GetComponent<RectTransform>();
    fit->followScreenChanges = true;
    return o;
}

GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<RectTransform>();
    auto* canvas = o->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    // The saved size is a percentage: 100 gives a scale of 1 and 150 gives 1.5. It is read here,
    // while the canvas is being built.
    canvas->textScale = SavedPrefs::TextSize() / 100.0f;
    return o;
}

// A null sprite is allowed: MakePanel passes one for its plain dim layer. Callers turn
// raycastTarget off on decoration, so that presses go to the control beneath.
Image* AddImage(GameObject* o, std::shared_ptr<Sprite> sprite, Color color) {
    auto* image = o->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    return image;
}

Text* AddText(GameObject* o, const std::string& text, float size, Color color, TextAnchor align) {
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    return t;
}

GameObject* MakeLabel(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                      Vector2 size, const std::string& text, float fontSize, Color color) {
    GameObject* o = MakeRect(name, parent, anchor, position, size);
    AddText(o, text, fontSize, color);
    return o;
}

GameObject* MakeKeyLabel(const std::string& name, GameObject* parent, Vector2 anchor,
                         Vector2 position, Vector2 size, const std::string& key, float fontSize,
                         Color color) {
    // The key itself goes in as the first text; Localize then ties the label to the language
    // table.
    GameObject* o = MakeLabel(name, parent, anchor, position, size, key, fontSize, color);
    Localize(o->GetComponent<Text>(), key);
    return o;
}

void Localize(Text* label, const std::string& key) {
    label->text = key;  // until a table is loaded
    // Each call adds another LocalizedText, so a label should pass through here only once.
    label->gameObject()->AddComponent<LocalizedText>()->SetKey(key);
}

// The face is the button's own image, and the icon and caption are children laid over it. Style
// picks the art file, so "green" needs ui/button_green.svg. Either child is left out when its
// string is empty.
Button* MakeButton(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                   Vector2 size, const std::string& style, const std::string& caption,
                   const std::string& icon, std::function<void()> onClick) {
    GameObject* o = MakeRect(name, parent, anchor, position, size);
    Image* face = AddImage(o, SlicedArt("ui/button_" + style + ".svg", 48, 256, 128));
    auto* button = o->AddComponent<Button>();
    button->targetGraphic = face;
    // An empty std::function throws when called, so it is not registered.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    const Color ink = style == "cream" ? Palette::Cocoa : Color::White();
    float textLeft = 0;
    if (!icon.empty()) {
        const float s = size.y * 0.55f;
        // Alone, the icon is centred; with a caption its left edge sits 36 units inside the
        // button. A 540 by 110 button gets a 60.5 wide icon at x = -270 + 30.25 + 36 = -203.75.
        const float x = caption.empty() ? 0 : -size.x * 0.5f + s * 0.5f + 36;
        GameObject* glyph = MakeRect("Icon", o, {0.5f, 0.5f}, {x, 6}, {s, s});
        AddImage(glyph, Art("ui/" + icon + ".svg", {1, 1}, 128, 128), ink)->raycastTarget = false;
        textLeft = caption.empty() ? 0 : s + 24;
    }
    if (!caption.empty()) {
        // The caption is shifted right by half the room the icon takes and narrowed by all of it,
        // plus 40 for margins. For that 540 wide button textLeft is 84.5, so the caption is 415.5
        // wide, centred at 42.25.
        GameObject* label = MakeRect("Caption", o, {0.5f, 0.5f}, {textLeft * 0.5f, 8},
                                     {size.x - textLeft - 40, size.y});
        Text* t = AddText(label, caption, size.y * 0.36f, ink);
        Localize(t, caption);
        t->wrap = false;  // a caption stays on one line, smaller when it must be
        t->outlineWidth = style == "cream" ? 0 : 3;
        t->outlineColor = Color(0, 0, 0, 0.25f);
    }
    return button;
}

GameObject* MakeCard(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                     Vector2 size) {
    GameObject* o = MakeRect(name, parent, anchor, position, size);
    AddImage(o, SlicedArt("ui/panel.svg", 64));
    return o;
}

// The dim layer is the root and the card its child, so switching the root on or off shows or hides
// both. Scrolling and growth sit on the root and are pointed at the card.
Panel MakePanel(const std::string& name, GameObject* canvas, const std::string& headingKey,
                Vector2 cardSize) {
    GameObject* root = MakeStretch(name, canvas);
    AddImage(root, nullptr, Palette::Dim);
    GameObject* card = MakeRibbonCard("Card", root, cardSize, headingKey).card;
    auto* slide = card->AddComponent<TweenAnimation>();
    slide->kind = TweenAnimation::Kind::LocalMove;
    slide->from = {0, -260, 0};
    // The slide must end where MakeRibbonCard places the card, at the centre of its parent.
    slide->to = {0, 0, 0};
    slide->duration = 0.35f;
    slide->ease = Ease::OutBack;
    slide->realtime = true;
    slide->playOnStart = true;
    // A larger interface size grows the card; one taller than the screen scrolls.
    card->AddComponent<SizeScope>();
    auto* view = root->AddComponent<ScrollView>();
    view->content = RectOf(card);
    view->cueSprite = SlicedArt("ui/slider_track.svg", 14, 256, 32);
    // Kept on the root, where BuildSettingsPanel looks it up to register its rows, groups and
    // grid.
    auto* growth = root->AddComponent<PanelGrowth>();
    growth->card = RectOf(card);
    growth->view = view;
    // Hidden last, with the tree complete. Callers can still add to it, and show it by activating
    // the root.
    root->SetActive(false);
    return {root, card};
}

// Builds an ordinary panel, then adjusts its ribbon and slide. The children are found by the names
// "Ribbon" and "Title" and used unchecked, so renaming them in MakeRibbonCard breaks this.
Panel MakeReopeningPanel(const std::string& name, GameObject* canvas, const std::string& headingKey,
                         Vector2 cardSize) {
    Panel p = MakePanel(name, canvas, headingKey, cardSize);
    GameObject* ribbon = p.card->FindChild("Ribbon");
    // On a 960 wide card the usual ribbon would be 920; 760 leaves 100 free on each side. The
    // title stays 200 narrower than the ribbon, as in MakeRibbonCard.
    RectOf(ribbon)->sizeDelta.x = 760;
    RectOf(ribbon->FindChild("Title"))->sizeDelta.x = 560;
    auto* slide = p.card->GetComponent<TweenAnimation>();
    // Enabling covers the first showing too, so the start trigger goes off rather than asking for
    // the same slide twice.
    slide->playOnStart = false;
    slide->playOnEnable = true;
    return p;
}

RibbonCard MakeRibbonCard(const std::string& name, GameObject* parent, Vector2 cardSize,
                          const std::string& headingKey) {
    GameObject* card = MakeCard(name, parent, {0.5f, 0.5f}, {0, 0}, cardSize);
    // Anchored to the card's top edge, so the ribbon stays there when a caller changes the card's
    // height, as BuildSettingsPanel does at its end.
    GameObject* ribbon = MakeRect("Ribbon", card, {0.5f, 1}, {0, 10}, {cardSize.x - 40, 205});
    auto* ribbonImage = AddImage(ribbon, Art("ui/ribbon.svg", {1, 1}, 1024, 256));
    ribbonImage->raycastTarget = false;
    const Vector2 at{0, 18}, size{cardSize.x - 240, 120};
    // Without a key the title gets no LocalizedText, so nothing tied to a language table competes
    // with the text that code puts in heading.
    GameObject* title =
        headingKey.empty()
            ? MakeLabel("Title", ribbon, {0.5f, 0.5f}, at, size, "", 62, Color::White())
            : MakeKeyLabel("Title", ribbon, {0.5f, 0.5f}, at, size, headingKey, 62, Color::White());
    Text* heading = title->GetComponent<Text>();
    heading->wrap = false;  // a heading stays on the ribbon's one line
    heading->outlineWidth = 4;
    heading->outlineColor = Color(0.55f, 0.2f, 0.25f, 0.6f);
    return {card, heading};
}

Button* MakeRoundButton(const std::string& name, GameObject* parent, Vector2 anchor,
                        Vector2 position, float diameter, const std::string& icon, Color iconTint,
                        std::function<void()> onClick) {
    GameObject* o = MakeRect(name, parent, anchor, position, {diameter, diameter});
    Image* face = AddImage(o, Art("ui/round_button.svg", {1, 1}));
    auto* button = o->AddComponent<Button>();
    button->targetGraphic = face;
    if (onClick) button->onClick.AddListener(std::move(onClick));
    // The icon scales with the button: a diameter of 112 gives a glyph of about 65, raised by
    // about 2.
    GameObject* glyph = MakeRect("Icon", o, {0.5f, 0.5f}, {0, diameter * 0.02f},
                                 {diameter * 0.58f, diameter * 0.58f});
    AddImage(glyph, Art("ui/" + icon + ".svg", {1, 1}, 128, 128), iconTint)->raycastTarget = false;
    // The word a screen reader says for the icon.
    static const std::pair<const char*, const char*> kIconNames[] = {
        {"close", "common.close"},
        {"settings", "pause.settings"},
        {"star", "pause.rate"},
        {"trophy", "board.title"},
        {"pause", "hud.pause"},
        {"powerup_remove", "powerup.pop"},
        {"powerup_bigger", "powerup.grow"},
        {"powerup_small", "powerup.sweep"},
    };
    // An icon missing from the table leaves accessibleKey untouched, so a new icon needs a row
    // here with its language key. The names are distinct, so at most one row matches.
    for (const auto& [glyphName, key] : kIconNames)
        if (icon == glyphName) button->accessibleKey = key;
    return button;
}

}  // namespace Kit
