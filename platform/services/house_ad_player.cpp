// The house ad's full-screen content: layout, showcase animation, countdown and close.
#include "platform/services/house_ad_player.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/base/color.h"
#include "platform/base/log.h"
#include "platform/base/resources.h"
#include "platform/base/time.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace {

// Builds a full-screen card from a JSON creative, then drives it from one clock until it is
// closed. Present stores the request and calls Build, which lays out the objects and keeps those
// that change later in Showcase. Each Update adds real time to elapsed_, reports the reward once
// when the video length is reached, and lets Animate work out the whole picture from elapsed_.
// Close and OnDestroy share the closed_ flag, so whichever comes first reports the end and the
// other does nothing.
constexpr int kSortingOrder = 30000;  // over every canvas of the game
constexpr const char* kCreative = "ads/showcase";
constexpr Color kInk = Color::FromHex(0x6B4636);
constexpr Color kInkLight = Color::FromHex(0x885B49);
constexpr Color kShade = Color(0.18f, 0.10f, 0.08f, 0.25f);
constexpr Color kFill = Color::FromHex(0x8BCB4C);
constexpr double kMergeSeconds = 1.1;  // one step of the merge chain

// English for the content's keys, shown when the game installs no localizeLabel hook.
const char* English(const std::string& key) {
    if (key == "ad.badge") return "Ad";
    if (key == "ad.test_badge") return "Test ad";
    if (key == "ad.title") return "Sugarfall";
    if (key == "ad.headline") return "Drop candies, merge the pairs, make the 1024!";
    if (key == "ad.reward_in") return "Reward in";
    if (key == "ad.reward_earned") return "Reward earned!";
    return "";
}

struct Picture {
    std::shared_ptr<Sprite> sprite;
    explicit operator bool() const { return sprite != nullptr; }
};

// A field that is absent, not an object or without a path gives an empty Picture, so one missing
// entry costs only that picture. Width and height fall back to 256 and the border to 0.
Picture ReadPicture(const nlohmann::json& creative, const char* field) {
    const auto it = creative.find(field);
    if (it == creative.end() || !it->is_object() || !it->contains("path")) return {};
    const auto& p = *it;
    const float w = p.value("width", 256.0f), h = p.value("height", 256.0f);
    auto sprite = Sprite::FromResource(field, p["path"].get<std::string>(), {1, 1}, w, h);
    // The creative gives a single number, used for every side of the nine-slice border.
    for (float& b : sprite->border) b = p.value("border", 0.0f);
    return {sprite};
}

// Pictures ignore the pointer unless catches is set, so a press on a decoration is left to the
// backdrop or the button. An empty Picture is allowed: Tint and Fill are made from a colour alone.
Image* AddPicture(GameObject* o, const Picture& p, Color color = Color::White(),
                  bool catches = false) {
    auto* image = o->AddComponent<Image>();
    image->sprite = p.sprite;
    image->color = color;
    image->raycastTarget = catches;
    return image;
}

// An installed hook takes over completely, and the English text is then not written. Without the
// hook, a label that has no Text is left as it is.
void ShowKey(GameObject* label, const std::string& key) {
    if (HouseAdPlayer::localizeLabel) {
        HouseAdPlayer::localizeLabel(label, key);
    } else if (Text* t = label->GetComponent<Text>()) {
        t->text = English(key);
    }
}

Text* AddLabel(GameObject* o, const std::string& key, float size, Color color) {
    auto* t = o->AddComponent<Text>();
    t->fontSize = size;
    t->color = color;
    // Comes after the Text is added, because ShowKey looks that component up on the object.
    ShowKey(o, key);
    return t;
}

}  // namespace

// What Build hands to Update and Animate. candies must be in tier order, since a merge of
// candies[i] shows candies[i + 1] as its result; ring has one entry per candy, at the same index.
struct HouseAdPlayer::Showcase {
    std::vector<std::shared_ptr<Sprite>> candies;
    std::vector<Ref<RectTransform>> ring;
    Ref<RectTransform> left, right, result;
    Ref<Image> leftImage, rightImage, resultImage;
    Ref<GameObject> caption;
    Ref<Text> seconds;
    Ref<Image> fill;
};

HouseAdPlayer* HouseAdPlayer::Present(HouseAdShow show) {
    GameObject* root = GameObject::Create(kObjectName);
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    DontDestroyOnLoad(root);
    auto* player = root->AddComponent<HouseAdPlayer>();
    // Must be set before Build, which reads testAd for the badge and ends in Animate, which reads
    // videoSeconds.
    player->show_ = std::move(show);
    player->Build();
    return player;
}

void HouseAdPlayer::Build() {
    nlohmann::json creative = nlohmann::json::object();
    if (auto text = Resources::LoadText(kCreative)) {
        // With exceptions turned off, broken JSON comes back as a discarded value, which is not an
        // object and so takes the warning path below.
        creative = nlohmann::json::parse(*text, nullptr, false);
        if (!creative.is_object()) {
            Log::Warning(
                "The house ad creative ads/showcase.json cannot be read; a plain card stands in");
            // An empty object lets the lookups below fall back to their defaults; value() would
            // throw on anything that is not an object.
            creative = nlohmann::json::object();
        }
    } else {
        Log::Warning("The house ad creative ads/showcase.json is missing; a plain card stands in");
    }
    showcase_ = std::make_shared<Showcase>();
    Showcase& s = *showcase_;
    if (auto it = creative.find("candies"); it != creative.end() && it->is_array()) {
        for (const auto& path : *it) {
            // Entries that are not strings are skipped, so the candies after them move down one
            // tier index.
            if (path.is_string())
                s.candies.push_back(Sprite::FromResource("candy", path.get<std::string>(), {1, 1}));
        }
    }
    // A creative may name other keys, but without the localizeLabel hook a key unknown to English
    // gives an empty label.
    const std::string titleKey = creative.value("title", "ad.title");
    const std::string headlineKey = creative.value("headline", "ad.headline");

    GameObject* root = gameObject();
    // The backdrop takes every press, so nothing under the content hears the pointer.
    GameObject* shade = MakeStretch("Shade", root);
    AddPicture(shade, ReadPicture(creative, "background"), Color::FromHex(0xFDF1E4), true);
    AddPicture(MakeStretch("Tint", shade), {}, kShade);

    GameObject* card = MakeRect("Card", shade, {0.5f, 0.5f}, {0, 40}, {940, 1240});
    AddPicture(card, ReadPicture(creative, "card"), Color::White());
    GameObject* title = MakeRect("Title", card, {0.5f, 1}, {0, -125}, {820, 150});
    Text* titleText = AddLabel(title, titleKey, 100, kInk);
    titleText->outlineWidth = 0;
    GameObject* stage = MakeRect("Stage", card, {0.5f, 0.5f}, {0, 10}, {820, 820});
    // Every tier on a turning ring, and the merge chain in the middle.
    for (size_t i = 0; i < s.candies.size(); ++i) {
        GameObject* c =
            MakeRect("Ring" + std::to_string(i), stage, {0.5f, 0.5f}, {0, 0}, {118, 118});
        AddPicture(c, {s.candies[i]});
        s.ring.emplace_back(c->GetComponent<RectTransform>());
    }
    // Without candies the three objects still exist but stay inactive, and Animate leaves them
    // alone. Otherwise the first candy is only a starting picture.
    auto mergeCandy = [&](const char* name, Ref<RectTransform>& rect, Ref<Image>& image) {
        GameObject* c = MakeRect(name, stage, {0.5f, 0.5f}, {0, 0}, {190, 190});
        image = AddPicture(c, {s.candies.empty() ? nullptr : s.candies[0]});
        rect = c->GetComponent<RectTransform>();
        c->SetActive(!s.candies.empty());
    };
    mergeCandy("MergeLeft", s.left, s.leftImage);
    mergeCandy("MergeRight", s.right, s.rightImage);
    mergeCandy("MergeResult", s.result, s.resultImage);
    GameObject* headline = MakeRect("Headline", card, {0.5f, 0}, {0, 150}, {820, 170});
    AddLabel(headline, headlineKey, 46, kInkLight);

    // The corner marks: what this is, and the way out.
    // Wide enough for the longest language's word for a (test) ad.
    const float badgeWidth = show_.testAd ? 470 : 260;
    // The centre moves with the width so that the left edge stays 40 in from the corner: 170 for a
    // width of 260, 275 for 470.
    GameObject* badge =
        MakeRect("Badge", shade, {0, 1}, {40 + badgeWidth / 2, -95}, {badgeWidth, 76});
    AddPicture(badge, ReadPicture(creative, "badge"), kInk);
    Text* badgeText = AddLabel(MakeStretch("Label", badge, 6),
                               show_.testAd ? "ad.test_badge" : "ad.badge", 32, Color::White());
    badgeText->wrap = false;
    GameObject* close = MakeRect("CloseButton", shade, {1, 1}, {-100, -100}, {130, 130});
    Image* closeFace =
        AddPicture(close, ReadPicture(creative, "closeButton"), Color::White(), true);
    auto* button = close->AddComponent<Button>();
    button->targetGraphic = closeFace;
    // The listener holds a Ref and tests it, so a click that arrives after the player is gone does
    // nothing.
    Ref<HouseAdPlayer> self(this);
    button->onClick.AddListener([self] {
        if (self) self->Close();
    });
    AddPicture(MakeRect("Icon", close, {0.5f, 0.5f}, {0, 2}, {70, 70}),
               ReadPicture(creative, "closeIcon"), kInkLight);

    // The countdown: a caption, the seconds left on a badge, and a filling bar.
    GameObject* countdown = MakeRect("Countdown", shade, {0.5f, 0}, {0, 200}, {820, 170});
    // The caption ends beside the seconds, so it reads "Reward in 3" in every language.
    GameObject* caption = MakeRect("Caption", countdown, {0.5f, 1}, {-60, -45}, {640, 80});
    Text* captionText = AddLabel(caption, "ad.reward_in", 46, Color::White());
    captionText->outlineWidth = 3;
    captionText->alignment = TextAnchor::MiddleRight;
    s.caption = caption;
    // The caption's right edge is at -60 + 320 = 260 and this badge's left edge at 345 - 55 = 290,
    // which leaves a gap of 30.
    GameObject* secondsBadge = MakeRect("Seconds", countdown, {0.5f, 1}, {345, -45}, {110, 110});
    AddPicture(secondsBadge, ReadPicture(creative, "timer"));
    // The seconds stand on the badge's round face: their box stays inside it.
    GameObject* secondsLabel = MakeStretch("Label", secondsBadge, 16);
    s.seconds = secondsLabel->AddComponent<Text>();
    s.seconds->fontSize = 50;
    s.seconds->color = kInk;
    GameObject* track = MakeRect("Track", countdown, {0.5f, 0}, {0, 35}, {820, 44});
    AddPicture(track, ReadPicture(creative, "track"), Color::White());
    s.fill = AddPicture(MakeStretch("Fill", track, 8), {}, kFill);
    s.fill->type = ImageType::Filled;
    s.fill->fillAmount = 0;
    // Sets the pose for time 0, so the ring is not seen piled up at the centre before the first
    // Update. Needs every Showcase field filled in.
    Animate();
}

// Rounds up, so 5.5 seconds left reads 6 and 0 appears only at the end. Taking off 1e-9 keeps a
// rounding error in the summed frame times from turning an exact 3 into 4.
int HouseAdPlayer::secondsLeft() const {
    return std::max(0, static_cast<int>(std::ceil(show_.videoSeconds - elapsed_ - 1e-9)));
}

void HouseAdPlayer::Update() {
    if (closed_) return;
    elapsed_ += Time::unscaledDeltaTime;
    // Uses the same 1e-9 as secondsLeft, so the reward falls in the frame where the count reaches
    // 0. earned_ is set before the callback, which therefore runs once. Escape is read further
    // down, so a press in this very frame still earns.
    if (!earned_ && elapsed_ + 1e-9 >= show_.videoSeconds) {
        earned_ = true;
        if (Showcase* s = showcase_.get(); s && s->caption)
            ShowKey(s->caption.get(), "ad.reward_earned");
        if (show_.onEarned) show_.onEarned();
    }
    Animate();
    // The back key leaves the content as the close button does.
    if (Input::GetKeyDown(KeyCode::Escape)) Close();
}

// Every pose is computed from elapsed_ and nothing is carried over between calls, so a long frame
// lands on the right pose instead of drifting.
void HouseAdPlayer::Animate() {
    Showcase& s = *showcase_;
    const double t = elapsed_;
    const size_t n = s.candies.size();
    constexpr double kPi = 3.14159265358979323846;
    for (size_t i = 0; i < s.ring.size(); ++i) {
        RectTransform* r = s.ring[i].get();
        if (!r) continue;
        // Spaces the candies evenly and turns them together: ten candies stand 36 degrees apart,
        // and a full turn takes about 14 seconds. n cannot be 0 here, as ring is then empty too.
        const double a = 2 * kPi * static_cast<double>(i) / static_cast<double>(n) + t * 0.45;
        // Scales between 0.93 and 1.07; adding i shifts the phase so that neighbours don't pulse
        // together.
        const float bob = static_cast<float>(1 + 0.07 * std::sin(t * 3.2 + static_cast<double>(i)));
        r->SetAnchoredPosition(
            {static_cast<float>(320 * std::cos(a)), static_cast<float>(320 * std::sin(a))});
        r->transform().localScale = {bob, bob, 1};
        r->transform().localRotation =
            static_cast<float>(std::sin(t * 1.7 + static_cast<double>(i)) * 12);
    }
    // Fewer than two candies have no merge to show, and one would make the modulo below divide by
    // zero.
    if (n >= 2 && s.left && s.right && s.result) {
        // Two candies of one tier slide together and pop into the next: 2, 4, 8 … 1024.
        const double steps = t / kMergeSeconds;
        // Stops one short of the last candy so that tier + 1 stays in range. With ten candies, t =
        // 2.9 gives steps of about 2.64: tier 2, u about 0.64, so candies[3] is showing. After
        // nine steps the chain starts again.
        const size_t tier = static_cast<size_t>(steps) % (n - 1);
        const float u = static_cast<float>(steps - std::floor(steps));
        constexpr float kMeet = 0.5f;
        s.leftImage->sprite = s.rightImage->sprite = s.candies[tier];
        s.resultImage->sprite = s.candies[tier + 1];
        const bool met = u >= kMeet;
        s.left->gameObject()->SetActive(!met);
        s.right->gameObject()->SetActive(!met);
        s.result->gameObject()->SetActive(met);
        if (!met) {
            const float x = 150 * (1 - Evaluate(Ease::InQuad, u / kMeet));
            s.left->SetAnchoredPosition({-x, 0});
            s.right->SetAnchoredPosition({x, 0});
        } else {
            // Grows from half size at u = 0.5 to full size at u = 0.8, where min holds it for the
            // rest of the step. OutBack overshoots on the way, which makes the pop.
            const float pop =
                0.5f + 0.5f * Evaluate(Ease::OutBack, std::min(1.0f, (u - kMeet) / 0.3f));
            s.result->transform().localScale = {pop, pop, 1};
        }
    }
    // A video of no length counts as finished, which also avoids dividing by zero. Otherwise 3 of
    // 6 seconds fills half the bar, and the cap keeps it full while the content stays open.
    const float done = show_.videoSeconds > 0
                           ? static_cast<float>(std::min(1.0, elapsed_ / show_.videoSeconds))
                           : 1;
    if (s.fill) s.fill->fillAmount = done;
    if (s.seconds) s.seconds->text = earned_ ? "✓" : std::to_string(secondsLeft());
}

void HouseAdPlayer::Close() {
    if (closed_) return;
    // Set before the callback, so a Close made from inside onClosed returns at once, as does the
    // OnDestroy that follows from Destroy below.
    closed_ = true;
    if (show_.onClosed) show_.onClosed();
    // Releases what the callback captured, such as the HouseAd that keeps itself alive through it.
    show_.onClosed = nullptr;
    Destroy(gameObject());
}

// Reports the end only when Close has not done so already.
void HouseAdPlayer::OnDestroy() {
    if (closed_) return;
    closed_ = true;
    if (show_.onClosed) show_.onClosed();
    show_.onClosed = nullptr;
}
