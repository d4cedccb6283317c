// Picking, doubling and clearing candies on the board.
#include "rules/container_controller.h"

#include <string>
#include <vector>

#include "merge/candy_value.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "merge/vfx_controller.h"
#include "platform/base/log.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/camera.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"
#include "platform/ui/world_text.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_recorder.h"

namespace {
// Runs the three board power-ups. The any and bigger ones set a flag and enter pick mode, with the
// dropper off and the markers on; Update then waits for a release, asks PickedCandy for a target
// and finishes through OnAnyComplete or OnBiggerComplete. The small one needs no pick and clears
// at once. Starts and picks are reported to GameRecorder, and during playback the picks come from
// it in place of the pointer. A completion must clear its own flag before it calls LeavePickMode,
// which does nothing while either flag is set.
constexpr float kGrowSeconds = 0.1f;
constexpr float kCountSeconds = 0.1f;
// These are child positions inside a candy object, so changing the order of a candy's children
// breaks the marker and label lookups.
constexpr int kMarkerChild = 1;
constexpr int kLabelChild = 0;

void SetDropper(bool on) {
    if (EmitterController::Instance) EmitterController::Instance->SetEnabled(on);
}

// Takes a pointer to a VFXController field, so callers can name an effect without checking that
// the controller exists. A missing controller or template shows nothing.
void CloneEffect(const Ref<GameObject> VFXController::*effect, const GameObject* at) {
    if (!VFXController::Instance) return;
    if (GameObject* templ = (VFXController::Instance.get()->*effect).get())
        Instantiate(templ, at->transform.position(), at->transform.rotation(), nullptr, 1);
}

void PlayConsumed(int index) {
    if (SFXController::Instance) SFXController::Instance->UsePowerUp(index);
}
}  // namespace

void ContainerController::OnAny() {
    // Only this mode's own flag is tested, so removing and doubling can both be on; Update and
    // LeavePickMode allow for that.
    if (!AllActiveCircles || AllActiveCircles->childCount() < 1 || DuringAny) return;
    Log::Info("Show rewarded here and call OnAnyAdSuccess() on rewarded complete");
    OnAnyAdSuccess();
}

void ContainerController::OnBigger() {
    if (!AllActiveCircles || AllActiveCircles->childCount() < 1 || DuringBigger) return;
    OnBiggerAdSuccess();
}

void ContainerController::OnAnyAdSuccess() {
    // The recorder, the pick trace and the sounds share these numbers: 1 removes, 2 doubles, 3
    // clears the smallest kind.
    if (GameRecorder::Instance) GameRecorder::Instance->OnPowerUp(1);
    DuringAny = true;
    EnterPickMode();
}

void ContainerController::OnBiggerAdSuccess() {
    if (GameRecorder::Instance) GameRecorder::Instance->OnPowerUp(2);
    DuringBigger = true;
    EnterPickMode();
}

void ContainerController::EnterPickMode() {
    SetDropper(false);
    ShowMarkers(true);
    if (pickHint) pickHint->SetActive(true);
}

void ContainerController::LeavePickMode() {
    // With both modes on, the one still waiting keeps the dropper asleep and its highlights.
    if (DuringAny || DuringBigger) return;
    SetDropper(true);
    ShowMarkers(false);
    if (pickHint) pickHint->SetActive(false);
}

void ContainerController::ShowMarkers(bool on) {
    if (!AllActiveCircles) return;
    for (const auto& child : AllActiveCircles->children()) {
        auto* body = child->GetComponent<Rigidbody2D>();
        // The same body test as in Pickable, so a candy that would be refused does not light up.
        if (body && body->isKinematic()) continue;
        if (GameObject* marker = child->GetChild(kMarkerChild)) marker->SetActive(on);
    }
}

GameObject* ContainerController::PickedCandy(int powerUp) const {
    if (GameRecorder::Replaying()) {
        // A recording plays: the candy it picked, by its place on the board.
        int index = -1;
        // Without a usable recorded pick the result is null, and the mode simply stays on for a
        // later frame.
        if (!GameRecorder::Instance->TakePick(powerUp, index) || !AllActiveCircles ||
            index >= AllActiveCircles->childCount())
            return nullptr;
        return Pickable(AllActiveCircles->GetChild(index));
    }
    Camera* camera = Camera::main();
    if (!camera) return nullptr;
    Collider2D* hit = Physics2D::GetRayIntersection(*camera, Input::mousePosition());
    if (!hit) return nullptr;
    return Pickable(hit->gameObject());
}

// Last gate for pointer picks and recorded picks alike: the object must sit directly under the
// board, have a body that is not kinematic, and be active. The candy passed in must not be null.
GameObject* ContainerController::Pickable(GameObject* candy) const {
    if (!candy->parent() || candy->parent()->name != "AllActiveCircles") return nullptr;
    auto* body = candy->GetComponent<Rigidbody2D>();
    if (!body || body->isKinematic()) return nullptr;
    if (!candy->activeInHierarchy()) return nullptr;
    // A candy the remove pick took this frame is still in the world until the frame ends.
    if (candy->IsPendingDestroy()) return nullptr;
    return candy;
}

void ContainerController::Update() {
    // A recording played back picks without the pointer.
    const bool released = GameRecorder::Replaying() || Input::GetMouseButtonUp(0);
    if (DuringAny && released) {
        if (GameObject* candy = PickedCandy(1)) {
            CloneEffect(&VFXController::powerup1, candy);
            PlayConsumed(1);
            Trace::Emit("pick", {{"powerUp", 1}, {"value", candy->name}});
            // The index is looked up among the board's children, so the pick is recorded before
            // the candy is destroyed.
            RecordPick(1, candy);
            Destroy(candy);
            OnAnyComplete();
        }
    }
    // One release can reach both modes. If the remove pick above took the candy under the pointer,
    // Pickable now refuses it as pending destroy, and this mode waits for a later release.
    if (DuringBigger && released) {
        if (GameObject* candy = PickedCandy(2)) {
            Trace::Emit("pick", {{"powerUp", 2}, {"value", candy->name}});
            RecordPick(2, candy);
            OnBiggerComplete(candy);
        }
    }
}

// Stores the candy's place among the board's children, the same index PickedCandy looks up in
// playback, so the children must be in the same order in both runs.
void ContainerController::RecordPick(int powerUp, const GameObject* candy) const {
    if (!GameRecorder::Instance || !AllActiveCircles) return;
    for (int i = 0; i < AllActiveCircles->childCount(); ++i) {
        if (AllActiveCircles->GetChild(i) == candy) GameRecorder::Instance->OnPick(powerUp, i);
    }
}

void ContainerController::OnAnyComplete() {
    DuringAny = false;
    LeavePickMode();
}

void ContainerController::OnBiggerComplete(GameObject* candy) {
    DuringBigger = false;
    // A null candy changes nothing on the board, but the mode still ends and the sound still
    // plays.
    if (candy) {
        // The value is read from the name: an 8 gives grown = 16, and the label then counts from
        // grown / 2 = 8 up to 16.
        const int grown = ParseCandyValue(candy->name) * 2;
        if (GameRecorder::Instance) GameRecorder::Instance->OnCandyMade(grown);
        const float s = FactorController::GetScaleFactor(grown);
        Tween::Scale(candy, Vector3(s, s, s), kGrowSeconds).SetEase(Ease::Linear);
        // The tween callbacks run after this method has returned, when the candy may be gone. The
        // Ref then tests false, where a raw pointer would dangle.
        Ref<GameObject> candyRef(candy);
        Tween::Value(candy, static_cast<float>(grown / 2), static_cast<float>(grown), kCountSeconds,
                     [candyRef](float n) {
                         GameObject* label = candyRef ? candyRef->GetChild(kLabelChild) : nullptr;
                         if (auto* text = label ? label->GetComponent<WorldText>() : nullptr)
                             text->text = std::to_string(static_cast<int>(n));
                     })
            .OnComplete([candyRef, grown] {
                // The value changes only now, so the candy does not merge as its new kind
                // before it shows it.
                if (candyRef) candyRef->name = CandyName(grown);
            });
        if (auto* body = candy->GetComponent<Rigidbody2D>())
            body->SetMass(FactorController::GetMassFactor(grown));
        if (FactorController::Instance) {
            if (auto sprite = FactorController::Instance->GetSpriteFactor(grown)) {
                if (auto* renderer = candy->GetComponent<SpriteRenderer>())
                    renderer->sprite = sprite;
            }
        }
        CloneEffect(&VFXController::powerup2, candy);
    }
    PlayConsumed(2);
    LeavePickMode();
}

void ContainerController::OnSmall() {
    if (!AllActiveCircles || AllActiveCircles->childCount() < 1) return;
    Log::Info("Show rewarded here and call OnSmallComplete() on rewarded complete");
    OnSmallComplete();
}

void ContainerController::OnSmallComplete() {
    if (GameRecorder::Instance) GameRecorder::Instance->OnPowerUp(3);
    // Played before the board is searched, so it sounds even when there is no 2, 4 or 8 to clear.
    PlayConsumed(3);
    if (!AllActiveCircles) return;
    const GameObject* board = AllActiveCircles.get();
    // Stops at the first kind found: with no 2, three 4s and one 8 it clears the 4s and leaves the
    // 8.
    for (int value : {2, 4, 8}) {
        const std::string name = CandyName(value);
        int removed = 0;
        // Counting down keeps the indices still to visit valid, whether or not a destroyed child
        // leaves the list at once.
        for (int i = board->childCount() - 1; i >= 0; --i) {
            GameObject* candy = board->GetChild(i);
            // Already leaving this frame (absorbed by a merge, or picked): not counted twice.
            if (candy->name != name || candy->IsPendingDestroy()) continue;
            CloneEffect(&VFXController::powerup3, candy);
            Destroy(candy);
            ++removed;
        }
        // When the candies of this value are all leaving already, removed stays 0 and the next
        // value is tried.
        if (removed > 0) {
            Trace::Emit("clear", {{"value", value}, {"removed", removed}});
            return;
        }
    }
}
