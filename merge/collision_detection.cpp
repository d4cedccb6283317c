// Merging equal candies, the floor thud and the overflow watch.
#include "merge/collision_detection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "merge/animate_text_to_score.h"
#include "merge/candy_value.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "merge/score_pop_controller.h"
#include "merge/vfx_controller.h"
#include "platform/base/log.h"
#include "platform/base/motion.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"
#include "platform/sound/haptics.h"
#include "platform/ui/text.h"
#include "platform/ui/world_text.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"

namespace {
// Length of the absorber's slide and of the absorbed candy's shrink, so the two end together; the
// doubled candy then takes as long again to reach its new size.
constexpr float kMergeSeconds = 0.2f;
constexpr float kCountSeconds = 0.1f;
constexpr float kEffectLifetime = 2.0f;
constexpr double kOverflowGrace = 1.0;
constexpr double kWarning = 1.0;        // above the line, with the warning assist
constexpr double kLongerWarning = 3.0;  // and with the longer grace
constexpr double kPi = 3.14159265358979323846;

// Writes a number into the candy's value label (child 0), whichever kind of text it is.
void SetLabel(GameObject* candy, int number) {
    GameObject* label = candy->GetChild(0);
    if (label) {
        if (auto* t = label->GetComponent<WorldText>()) {
            t->text = std::to_string(number);
            return;
        }
        if (auto* t = label->GetComponent<Text>()) {
            t->text = std::to_string(number);
            return;
        }
    }
    // Reached both when the candy has no first child and when that child carries neither kind of
    // text.
    Log::WarningOnce("candy without a label",
                     "Candy '" + candy->name + "' has no value label as its first child");
}
}  // namespace

void CollisionDetection::OnCollisionEnter2D(const Collision2D& c) {
    // The name carries the value, so equal names mean equal candies.
    if (c.collider->gameObject()->name == gameObject()->name) {
        TryMerge(c, true);
        return;
    }
    if (!collided && c.gameObject->tag == "Ground" && SFXController::Instance)
        SFXController::Instance->PlayGroundHit();
}

void CollisionDetection::OnCollisionStay2D(const Collision2D& c) {
    // Needed for candies that become equal while they already touch: a 2 resting against a 4
    // doubles to 4, and no new contact begins to report it.
    if (c.collider->gameObject()->name == gameObject()->name) TryMerge(c, false);
}

// Both candies of a pair can run this, so the order by height, then by x, must give them opposite
// answers: at (1, 2) and (0, 2) the heights tie and the first absorbs, since 1 > 0. At exactly the
// same point neither does.
bool CollisionDetection::TryMerge(const Collision2D& c, bool firstTouch) {
    Rigidbody2D* mine = GetComponent<Rigidbody2D>();
    Rigidbody2D* other = c.rigidbody ? c.rigidbody : c.collider->attachedRigidbody();
    if (!mine || !other) return false;
    const Vector2 a = mine->position(), b = other->position();
    const bool absorber = a.y > b.y || (a.y == b.y && a.x > b.x);
    if (!absorber) {
        if (firstTouch) collided = true;
        return false;
    }
    // With its collider off, the absorbed candy drops out of later contacts, so no third candy can
    // claim it while it shrinks; as a kinematic body it does not fall away from the point the
    // absorber is heading for.
    c.collider->SetEnabled(false);
    other->SetBodyType(RigidbodyType2D::Kinematic);
    // Either candy may be destroyed before the slide ends, so the callback holds references it can
    // test: without the absorber nothing happens, and Upgrade accepts a null body.
    Ref<CollisionDetection> self(this);
    Ref<Rigidbody2D> absorbed(other);
    absorbing_ = other;
    mine->TweenPosition(b, kMergeSeconds).SetEase(Ease::Linear).OnComplete([self, absorbed] {
        if (self) self->Upgrade(absorbed.get());
    });
    Tween::Scale(other->gameObject(), Vector3(0, 0, 0), kMergeSeconds).SetEase(Ease::Linear);
    if (firstTouch) collided = true;
    return true;
}

void CollisionDetection::Upgrade(Rigidbody2D* otherBody) {
    // Cleared first, because the absorbed candy is disposed of here and OnDestroy must no longer
    // look after it.
    absorbing_ = nullptr;
    if (otherBody) Destroy(otherBody->gameObject());
    GameObject* candy = gameObject();
    const int v = ParseCandyValue(candy->name);
    const int merged = v * 2;
    const Vector3 at = transform().position();

    // A merge that ends after the game did still finishes on screen, but brings nothing.
    const bool counts = !GameController::IsGameOver();
    if (counts && AnimateTextToScore::Instance) {
        // Chosen by the value before doubling: two 2s refill slot 0, two 4s slot 1 and two 8s slot
        // 2, each once the text has landed.
        switch (v) {
            case 2:
                AnimateTextToScore::Instance->SpawnAnimatedText(at, 0);
                break;
            case 4:
                AnimateTextToScore::Instance->SpawnAnimatedText(at, 1);
                break;
            case 8:
                AnimateTextToScore::Instance->SpawnAnimatedText(at, 2);
                break;
            default:
                // Adds a single candy, to one slot drawn at random, and does so at once, without a
                // flying text.
                if (EmitterController::Instance)
                    EmitterController::Instance->AddDropableCandiesEach();
                break;
        }
    }
    // Renamed before the growth and the count-up run, since contacts compare names: from here on
    // the candy merges as its new value. The code below relies on v and merged, not on the name.
    candy->name = CandyName(merged);

    const float s = FactorController::GetScaleFactor(merged);
    Tween::Scale(candy, Vector3(s, s, s), kMergeSeconds).SetEase(Ease::Linear);
    Ref<GameObject> candyRef(candy);
    // The label counts up in whole numbers, cutting off the fraction: on the way from 8 to 16, a
    // tween value of 12.7 shows as 12.
    Tween::Value(candy, static_cast<float>(v), static_cast<float>(merged), kCountSeconds,
                 [candyRef](float n) {
                     if (candyRef) SetLabel(candyRef.get(), static_cast<int>(n));
                 });
    if (FactorController::Instance) {
        if (auto sprite = FactorController::Instance->GetSpriteFactor(merged)) {
            if (auto* renderer = candy->GetComponent<SpriteRenderer>()) renderer->sprite = sprite;
        }
    }
    GameObject* effect = nullptr;
    if (VFXController::Instance && !Motion::Reduced()) {  // sparks and ring
        // Looked up by the old value, while the sprite and the sound go by the doubled one: two 8s
        // take the effect for 8 and the sound for 16.
        if (GameObject* templ = VFXController::Instance->GetMergeEffect(v))
            effect = Instantiate(templ, Vector3(at.x, at.y, at.z), 0, nullptr, 1);
    }
    if (SFXController::Instance) SFXController::Instance->PlayMergeSound(merged);
    Trace::Emit("merge", {{"from", v}, {"to", merged}, {"x", at.x}, {"y", at.y}});
    if (GameRecorder::Instance) GameRecorder::Instance->OnMerge(merged);
    if (GameController* game = GameController::Instance.get()) {
        const bool scores = game->CountsPoints();  // asked first: this merge may end the stage
        game->AddScore(merged);
        if (scores && ScorePopController::Instance) ScorePopController::Instance->Spawn(at, merged);
    }
    if (SFXController::Instance && SFXController::Instance->VibrationEnabled()) Haptics::Light();
    if (effect) Destroy(effect, kEffectLifetime);
}

void CollisionDetection::OnDestroy() {
    // Removed in the middle of a merge (a power-up took it): the half-absorbed candy has no
    // collider left and would stay on the board unseen, so it goes too.
    if (absorbing_) Destroy(absorbing_->gameObject());
}

namespace {
// The warning's pulse on the candy and on the overflow line: a red tint three times a
// second; strength 0 leaves them as drawn.
void Tint(GameObject* o, float strength) {
    if (!o) return;
    // Mixed from white on each call, not from the present colour, so repeated calls do not build
    // up.
    const Color warm = Color::FromHex(0xE8484F);
    for (SpriteRenderer* r : o->GetComponentsInChildren<SpriteRenderer>()) {
        // The candy's own value label (a world text) has no sprite renderer: it stays.
        r->color = Color::Lerp(Color::White(), warm, strength);
    }
}

float PulseStrength(double since) {
    // Swings between 0 and 0.7, starting at 0.35: a twelfth of a second in, the sine's argument is
    // half of pi and the strength peaks at 0.7.
    return 0.35f + 0.35f * static_cast<float>(std::sin((Time::time - since) * 6 * kPi));
}
}  // namespace

void CollisionDetection::EndWarning(GameObject* line) {
    // A negative start time means no warning is running, so FixedUpdate can call this on each step
    // for a candy under the line.
    if (warningSince_ < 0) return;
    warningSince_ = -1;
    if (GameController* game = GameController::Instance.get()) {
        // The count is shared by all warning candies, and the line loses its tint only with the
        // last one: if two warn and one drops back, the count goes from 2 to 1 and the line stays
        // tinted.
        game->overflowWarnings = std::max(0, game->overflowWarnings - 1);
        if (game->overflowWarnings == 0) Tint(line, 0);
    }
    if (auto* renderer = GetComponent<SpriteRenderer>()) renderer->color = Color::White();
    Trace::Emit("overflowWarning", {{"value", gameObject()->name}, {"shown", false}});
}

void CollisionDetection::FixedUpdate() {
    GameController* game = GameController::Instance.get();
    if (!game || game->isGameFailed) return;
    if (!isInContainer) return;
    // timeElapsed is the moment of release, not a duration: a candy let go at 10.0 is first judged
    // after 11.0.
    if (!(Time::time - timeElapsed > kOverflowGrace)) return;
    EmitterController* emitter = EmitterController::Instance.get();
    if (!emitter || !emitter->gamefailThreshold) return;
    GameObject* line = emitter->gamefailThreshold.get();
    // The candy's own position is compared, not its upper edge, and exactly on the line still
    // counts as under it.
    if (!(transform().position().y > line->transform.position().y)) {
        EndWarning(line);  // back under the line in time
        return;
    }
    // With the warning assist the candy may stay above the line for a while, pulsing with
    // the line, before the jar counts as full.
    const bool longerGrace = GameRecorder::AssistOn("longer-grace");
    // The longer grace turns the warning on by itself, and its three seconds win when both assists
    // are set.
    if (GameRecorder::AssistOn("warning") || longerGrace) {
        const double allowed = longerGrace ? kLongerWarning : kWarning;
        if (warningSince_ < 0) {
            warningSince_ = Time::time;
            ++game->overflowWarnings;
            Trace::Emit("overflowWarning",
                        {{"value", gameObject()->name}, {"shown", true}, {"seconds", allowed}});
        }
        // Measured from the crossing, not from the release; a candy that drops back and rises
        // again gets the full time anew.
        if (Time::time - warningSince_ < allowed) {
            const float strength = Motion::Reduced() ? 0.6f : PulseStrength(warningSince_);
            if (auto* renderer = GetComponent<SpriteRenderer>())
                renderer->color = Color::Lerp(Color::White(), Color::FromHex(0xE8484F), strength);
            Tint(line, strength);
            return;
        }
        // Must come before the failure below: it gives back this candy's share of the count and
        // resets its colour to white, which would undo the black set at the end.
        EndWarning(line);
    }
    Trace::Emit("overflow", {{"value", gameObject()->name}, {"y", transform().position().y}});
    game->FailByOverflow();
    if (VFXController::Instance && VFXController::Instance->GameFailEffect && !Motion::Reduced())
        Instantiate(VFXController::Instance->GameFailEffect.get(), gameObject(), 1);
    if (auto* renderer = GetComponent<SpriteRenderer>()) renderer->color = Color(0, 0, 0, 1);
    Log::Info("Game FAILED");
}
