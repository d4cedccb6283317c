// The gallery's layout, and a small component that keeps its world in view and replays
// the burst.
#include "scenes/gallery_scene.h"

#include <algorithm>
#include <string>

#include "ads/ads_manager.h"
#include "merge/safe_area_handler.h"
#include "platform/base/time.h"
#include "platform/graphics/particle_burst.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/world_text.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/reward_panel.h"
#include "scenes/run_services.h"
#include "scenes/scene_kit.h"

namespace {
// Builds a showcase scene, registered as "Gallery", with sample sprites in the world and a canvas
// of controls and text over a backdrop. Loading it calls BuildRunServices, then makes the camera
// and the world, then the interface. BuildWorld gives its particle burst to the GalleryMotion on
// the camera, whose Update then refits the view and replays the burst without further calls. The
// sample buttons in the panel get no press handlers; the two round buttons open the rate-us dialog
// and the reward panel.
constexpr float kWorldWidth = 5.8f;  // what the camera always shows across

// Fits the camera to the gallery's width on any screen shape and replays the burst.
class GalleryMotion : public Component {
  public:
    Ref<ParticleBurst> burst;
    // Seconds between bursts, a little more than the 1.2 lifetime BuildWorld gives the particles.
    float every = 1.6f;

    void Update() override {
        if (Camera* cam = GetComponent<Camera>()) {
            // A screen with no height would divide by zero, so it counts as 9:16.
            const float aspect =
                Screen::height > 0 ? static_cast<float>(Screen::width) / Screen::height : 0.5625f;
            // The size is half the visible height, so half the width divided by the aspect shows
            // 5.8 across. A 9:16 screen gets 2.9 / 0.5625, about 5.16. On a 16:9 one the result is
            // about 1.63, and the floor of 5 takes over, so that the rows of candies are not cut
            // off at the top; the view is then wider than 5.8.
            cam->orthographicSize = std::max(5.0f, kWorldWidth * 0.5f / aspect);
        }
        clock_ += Time::deltaTime;
        // Time builds up from the start, so the first burst comes after 1.6 seconds, not at once.
        // Resetting to zero drops any excess, so a long frame causes one burst and not several.
        if (burst && clock_ >= every) {
            clock_ = 0;
            burst->Play();
        }
    }

  private:
    float clock_ = 0;
};

// The size is in pixels, and 100 of them make one world unit: 256 by 128 gives 2.56 by 1.28. The
// borders are also in pixels, in the order left, bottom, right, top, and stay zero for pictures
// that are not sliced.
std::shared_ptr<Sprite> UiSprite(const std::string& name, float w, float h, float l = 0,
                                 float b = 0, float r = 0, float t = 0) {
    auto s = Sprite::FromResource(name, "art/ui/" + name + ".svg", {w / 100, h / 100}, w, h);
    s->border[0] = l;
    s->border[1] = b;
    s->border[2] = r;
    s->border[3] = t;
    return s;
}

// Adds the RectTransform itself, so it is meant for an object that has none yet. Where the two
// anchors meet, size is the real size; where they spread, it is added to the parent's, so a width
// of -80 means 80 narrower than the parent.
RectTransform* Place(GameObject* o, Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 pos,
                     Vector2 size) {
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// A child anchored at the top centre of its parent, placed by its centre.
GameObject* TopChild(const std::string& name, GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* o = GameObject::Create(name, parent);
    Place(o, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, pos, size);
    return o;
}

// Fills the parent, less the offsets: oMin moves the lower left corner and oMax the upper right,
// so an inset needs a positive oMin and a negative oMax.
GameObject* Stretch(const std::string& name, GameObject* parent, Vector2 oMin = {},
                    Vector2 oMax = {}) {
    GameObject* o = GameObject::Create(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchorsAndOffsets({0, 0}, {1, 1}, oMin, oMax);
    return o;
}

const Color kInk = Color::FromHex(0x5A3E36);

// The caption is a translation key. It is set as the label's text first, and Localize then ties
// the label to the same key.
Button* MakeButton(GameObject* parent, const std::string& name, Vector2 pos,
                   const std::string& sprite, const std::string& caption) {
    GameObject* o = TopChild(name, parent, pos, {290, 116});
    auto* img = o->AddComponent<Image>();
    img->sprite = UiSprite(sprite, 256, 128, 52, 60, 52, 60);
    auto* button = o->AddComponent<Button>();
    button->targetGraphic = img;
    // Raising only the lower edge by 8 moves the label's centre up by 4.
    Text* label = Kit::AddText(Stretch("Label", o, {0, 8}, {0, 0}), caption, 44, Color::White());
    label->outlineWidth = 2;
    Kit::Localize(label, caption);
    return button;
}

void BuildWorld() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform.localPosition = {0, 0, -10};
    cam->AddComponent<Camera>()->orthographicSize = 5;
    auto* motion = cam->AddComponent<GalleryMotion>();

    // The pastel background on a canvas behind the world, covering the whole screen at any
    // shape (as a 9:16 world sprite it left the sides of a landscape screen bare).
    GameObject* backdrop = Kit::MakeCanvas("Backdrop", 0);
    backdrop->GetComponent<Canvas>()->behindWorld = true;
    Image* bg = Kit::AddImage(Kit::MakeStretch("Background", backdrop),
                              Kit::Art("board/background.svg", {1, 1}, 1080, 1920));
    bg->raycastTarget = false;
    bg->cover = true;

    // Every tier in two rows, each with its value printed on it.
    const int values[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
    for (int i = 0; i < 10; ++i) {
        const int v = values[i];
        GameObject* c = GameObject::Create("Candy" + std::to_string(v));
        // Five columns from -2.2 to 2.2. The outermost candy, 1024, is 1.16 wide and so reaches
        // 2.78, just inside the 2.9 that the camera shows on each side of the centre.
        c->transform.localPosition = {-2.2f + (i % 5) * 1.1f, i < 5 ? 3.55f : 2.45f};
        const float size = 0.8f + 0.04f * i;
        auto* sr = c->AddComponent<SpriteRenderer>();
        sr->sprite = Sprite::FromResource(
            std::to_string(v), "art/candies/classic/" + std::to_string(v) + ".svg", {size, size});
        auto* label = c->AddComponent<WorldText>();
        label->text = std::to_string(v);
        // More digits get a smaller font so that they fit the candy: 64 is drawn at 0.4, 128 at
        // 0.32 and 1024 at 0.26.
        label->fontSize = v >= 1000 ? 0.26f : v >= 100 ? 0.32f : 0.4f;
        label->boxSize = {size, size};
        label->outlineWidth = 0.03f;
        label->sortingOrder = 1;
    }

    // Sorting and tints: three candies overlapping, the later-drawn one on top by order,
    // not by creation; a see-through one; a flipped, turned one.
    struct Shown {
        const char* value;
        float x;
        int order;
        Color tint;
        float turn;
        bool flip;
    };
    const Shown shown[] = {
        {"64", -1.9f, 3, Color::White(), 0, false},
        {"128", -1.3f, 2, Color(1, 1, 1, 0.55f), 0, false},
        {"256", -0.7f, 1, Color::FromHex(0xFFE08A), 25, true},
        {"512", 0.3f, 0, Color(0.6f, 0.6f, 0.6f, 1), -15, false},
    };
    for (const Shown& s : shown) {
        GameObject* c = GameObject::Create(std::string("Sorted") + s.value);
        c->transform.localPosition = {s.x, 1.3f};
        c->transform.localRotation = s.turn;
        auto* sr = c->AddComponent<SpriteRenderer>();
        sr->sprite = Sprite::FromResource(
            s.value, std::string("art/candies/classic/") + s.value + ".svg", {1.1f, 1.1f});
        // The orders run against the order of creation: 64 is made first but has 3, so it covers
        // its neighbour 128, which has 2.
        sr->sortingOrder = s.order;
        sr->color = s.tint;
        sr->flipX = s.flip;
    }

    GameObject* fx = GameObject::Create("Burst");
    fx->transform.localPosition = {1.9f, 1.3f};
    auto* burst = fx->AddComponent<ParticleBurst>();
    burst->count = 18;
    burst->color = Color::FromHex(0xE866B5);
    burst->endColor = Color::FromHex(0xFFFFFF);
    burst->gravity = 2;
    burst->lifetime = 1.2f;
    burst->startSize = 0.22f;
    // Handed over last, once the burst is fully set up; until then the motion's Ref is empty and
    // Update skips the replay.
    motion->burst = burst;
}

void BuildCanvas() {
    GameObject* canvasObj = GameObject::Create("Canvas");
    canvasObj->AddComponent<RectTransform>();
    auto* canvas = canvasObj->AddComponent<Canvas>();
    canvas->sortingOrder = 0;
    // The preference is a percentage and the canvas wants a factor, so 100 becomes 1.
    canvas->textScale = SavedPrefs::TextSize() / 100.0f;
    GameObject* safe = Stretch("SafeArea", canvasObj);
    auto* fit = safe->AddComponent<SafeAreaHandler>();
    // The handler is given the rectangle of its own object, so what is parented to SafeArea moves
    // with the fit. The reward panel is parented to the canvas itself and does not.
    fit->uiImage = RectOf(safe);
    fit->followScreenChanges = true;

    GameObject* title = GameObject::Create("Title", safe);
    // Stretched across the top: 40 free on each side, 110 high, its upper edge 30 below the safe
    // area's.
    Place(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-80, 110});
    Kit::Localize(Kit::AddText(title, "", 72, kInk), "gallery.title");

    // The run's dialog, opened as the main menu opens it.
    Kit::MakeRoundButton("RateUsButton", safe, {0, 1}, {90, -85}, 110, "star", Palette::Coral, [] {
        // Looked up at the press, not when the scene is built; with no manager the press does
        // nothing.
        if (AdsManager::Instance) AdsManager::Instance->ShowRateUsDialog();
    });

    // The reward reveal: every showing draws new rewards (nothing credits them).
    Ref<GameObject> rewards(BuildRewardPanel(canvasObj));
    Kit::MakeRoundButton("RewardsButton", safe, {1, 1}, {-90, -85}, 110, "trophy", Color::White(),
                         [rewards] {
                             // Showing the panel is all the press does, and no draw is asked for
                             // here.
                             if (rewards) rewards->SetActive(true);
                         });

    // As wide as a phone's screen in portrait, and centred in a wider one, so that its
    // left-aligned lines stay next to its controls.
    GameObject* panel = GameObject::Create("Panel", safe);
    Place(panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {1000, 1040});
    panel->AddComponent<Image>()->sprite = UiSprite("panel", 256, 256, 64, 64, 64, 64);

    // Buttons in each state: normal, shown pressed, not interactable.
    MakeButton(panel, "PlayButton", {-320, -95}, "button_green", "gallery.play");
    Button* pressed =
        MakeButton(panel, "PressedButton", {0, -95}, "button_blue", "gallery.pressed");
    // With its resting colour set to the pressed one, the button looks held down without a finger
    // on it.
    pressed->colors.normalColor = pressed->colors.pressedColor;
    MakeButton(panel, "DisabledButton", {320, -95}, "button_pink", "gallery.disabled")
        ->interactable = false;

    // A slider with its track, fill and knob, and a toggle.
    GameObject* sliderObj = TopChild("VolumeSlider", panel, {-150, -222}, {600, 56});
    sliderObj->AddComponent<Image>()->sprite = UiSprite("slider_track", 256, 32, 14, 14, 14, 14);
    auto* slider = sliderObj->AddComponent<Slider>();
    GameObject* fill = Stretch("Fill", sliderObj, {4, 10}, {-4, -10});
    auto* fillImg = fill->AddComponent<Image>();
    fillImg->color = Palette::Leaf;
    // The fill lies over the track, so it lets presses through to the slider.
    fillImg->raycastTarget = false;
    GameObject* knob = GameObject::Create("Handle", sliderObj);
    auto* knobRt = Place(knob, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {76, 76});
    knob->AddComponent<Image>()->sprite = UiSprite("slider_knob", 64, 64);
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->handleRect = knobRt;
    slider->targetGraphic = knob->GetComponent<Image>();
    // Set once the fill and the knob are attached, and without calling the slider's listeners.
    slider->SetValueWithoutNotify(0.65f);

    GameObject* toggleObj = TopChild("VibrationToggle", panel, {330, -222}, {140, 70});
    toggleObj->AddComponent<Image>()->sprite = UiSprite("toggle_off", 128, 64);
    GameObject* on = Stretch("On", toggleObj);
    auto* onImg = on->AddComponent<Image>();
    onImg->sprite = UiSprite("toggle_on", 128, 64);
    onImg->raycastTarget = false;
    auto* toggle = toggleObj->AddComponent<Toggle>();
    // The "on" picture covers the "off" one exactly, so hiding or showing this single graphic is
    // enough to change the look.
    toggle->graphic = onImg;

    // An input field with its placeholder, in a sliced well.
    GameObject* fieldObj = TopChild("NameField", panel, {0, -335}, {900, 104});
    fieldObj->AddComponent<Image>()->sprite = UiSprite("well", 256, 256, 48, 48, 48, 48);
    auto* field = fieldObj->AddComponent<InputField>();
    field->characterLimit = 16;
    // The same insets as the typed text below, so typing starts where the placeholder stood.
    Text* placeholder = Kit::AddText(Stretch("Placeholder", fieldObj, {40, 0}, {-40, 0}), "", 44,
                                     Palette::CocoaLight, TextAnchor::MiddleLeft);
    Kit::Localize(placeholder, "gallery.name_placeholder");
    Text* typed = Kit::AddText(Stretch("Text", fieldObj, {40, 0}, {-40, 0}), "", 44, kInk,
                               TextAnchor::MiddleLeft);
    typed->wrap = false;
    field->placeholder = placeholder;
    field->textComponent = typed;

    // Every script the fonts must cover, then the colour mark-up and outlined numbers.
    const char* lines[] = {
        "gallery.latin",
        "gallery.greek",
        "gallery.cyrillic",
        "gallery.korean",
        "gallery.japanese",
        "gallery.chinese_simplified",
        "gallery.chinese_traditional",
        "gallery.thai",
        "gallery.markup",
    };
    // The nine lines are centred from -430 down to -910 in steps of 60. That leaves y at -970 and
    // the numbers at -984, ending at -1030 in a panel 1040 high, so a further line needs a taller
    // panel.
    float y = -430;
    int n = 0;
    for (const char* line : lines) {
        GameObject* o = GameObject::Create("Line" + std::to_string(++n), panel);
        Place(o, {0, 1}, {1, 1}, {0.5f, 0.5f}, {0, y}, {-100, 60});
        Text* sample = Kit::AddText(o, "", 40, kInk, TextAnchor::MiddleLeft);
        sample->wrap = false;
        Kit::Localize(sample, line);
        y -= 60;
    }
    GameObject* numbers = GameObject::Create("CandyNumbers", panel);
    Place(numbers, {0, 1}, {1, 1}, {0.5f, 0.5f}, {0, y - 14}, {-100, 92});
    Text* t = Kit::AddText(numbers, "2 16 128 1024", 80, Color::White());
    t->outlineWidth = 5;
}
}  // namespace

// Only stores the builder under its name; the objects are made when the scene is built, not at
// registration.
void RegisterGalleryScene() {
    SceneManager::RegisterScene("Gallery", [](Scene&) {
        BuildRunServices();
        BuildWorld();
        BuildCanvas();
    });
}
