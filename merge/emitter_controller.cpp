// Drawing, holding and releasing candies.
#include "merge/emitter_controller.h"

#include <algorithm>
#include <optional>
#include <string>

#include "merge/candies_pack_controller.h"
#include "merge/collision_detection.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/camera.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"

namespace {
constexpr int kSlots = 3;
// A slot's picture takes this long to change tint; FadeSlot runs it in real time, so a time scale
// of zero does not hold it up.
constexpr float kTintSeconds = 0.1f;
constexpr float kNextCandyDelay = 1.0f;
}  // namespace

void EmitterController::Start() {
    // The slots are drawn one candy ahead, preview or not, so that a game's draws are the
    // same whether the card shows (a recording replays alike with the setting changed).
    nextSlot_ = Random::Range(0, kSlots);
    SetPreview(SavedPrefs::ShowNextCandy());
    GetObject();
    Time::timeScale = 1;  // no pause is carried over from an earlier scene
}

void EmitterController::GetObject() {
    if (GameController::IsGameOver()) return;  // the next candy of a game that has ended
    int slot = nextSlot_ >= 0 ? nextSlot_ : Random::Range(0, kSlots);
    nextSlot_ = Random::Range(0, kSlots);
    if (gameMode == GameMode::FreeStyle) {
        Log::Info("Updating " + std::to_string(slot));
        int taken = -1;
        for (int k = 0; k < kSlots; ++k) {
            const int candidate = (slot + k) % kSlots;
            if (candidate < static_cast<int>(AvailablesCount.size()) &&
                AvailablesCount[candidate] >= 1) {
                taken = candidate;
                break;
            }
        }
        if (taken >= 0) {
            // Relaxed free play keeps the stock as it is: the game ends only by overflow.
            if (!GameRecorder::AssistOn("relaxed")) AvailablesCount[taken]--;
            if (taken < static_cast<int>(AvailablesCountText.size()) && AvailablesCountText[taken])
                AvailablesCountText[taken]->text = std::to_string(AvailablesCount[taken]);
            TraceStock();
        }
        RefreshSlotTints();
        ShowPreview();
        if (taken < 0) {
            if (GameController::Instance) GameController::Instance->FailOutOfCandies();
            return;
        }
        slot = taken;
    }
    if (slot >= static_cast<int>(Prefab.size()) || !Prefab[slot]) return;
    GameObject* templ = Prefab[slot].get();
    const Vector3 at = transform().position();
    GameObject* candy = Instantiate(templ, Vector3(at.x, at.y, 0), 0, nullptr, 1);
    candy->name = templ->name;
    if (auto* body = candy->GetComponent<Rigidbody2D>()) {
        body->SetBodyType(RigidbodyType2D::Kinematic);
        // Out of the physics world while it is held: the path the player's finger takes
        // leaves no trace in the world (its broad phase), so a game is decided by where
        // and when each candy is let go, and a recording of that plays back the same.
        body->SetEnabled(false);
    }
    CurrentCircle = candy;
    ShowPreview();
}

void EmitterController::Update() {
    if (GameRecorder::Replaying()) {
        // A recording plays: its drops, not the pointer, release the candy.
        float x = 0;
        if (GameRecorder::Instance->TakeDrop(x) && CurrentCircle && !GameController::IsGameOver()) {
            const Vector3 here = transform().position();
            if (auto* body = CurrentCircle->GetComponent<Rigidbody2D>())
                body->MovePosition({x, here.y});
            else
                CurrentCircle->transform.SetPosition(Vector3(x, here.y, 0));
            Release();
        }
        return;
    }
    if (EventSystem::currentSelectedGameObject() || GameController::IsGameOver()) {
        if (Line) Line->SetActive(false);
        return;
    }
    if (Input::GetMouseButtonDown(0) || Input::GetMouseButton(0)) {
        if (!CurrentCircle) return;
        Camera* cam = Camera::main();
        if (!cam) return;
        keyX_.reset();
        PlaceHeld(cam->ScreenToWorldPoint(Vector3(Input::mousePosition())).x);
    } else if (Input::GetMouseButtonUp(0) && CurrentCircle) {
        Release();
    }
}

void EmitterController::PlaceHeld(float x) {
    const float s = mainContainer ? mainContainer->transform.localScale.x : 6.0f;
    x = std::clamp(x, -s / 2.01f, s / 2.01f);
    const Vector3 here = transform().position();
    GameObject* candy = CurrentCircle.get();
    if (auto* body = candy->GetComponent<Rigidbody2D>())
        body->MovePosition({x, here.y});
    else
        candy->transform.SetPosition(Vector3(x, here.y, 0));
    if (Line) {
        const Vector3 lp = Line->transform.position();
        Line->transform.SetPosition(Vector3(x, lp.y, lp.z));
        Line->SetActive(true);
    }
}

void EmitterController::NudgeHeld(int direction) {
    if (!CurrentCircle || GameController::IsGameOver() || direction == 0) return;
    const float s = mainContainer ? mainContainer->transform.localScale.x : 6.0f;
    // A body moved this step is only where MovePosition put it after the next physics
    // step; the step goes from where the candy is meant to be.
    const float from = keyX_.value_or(CurrentCircle->transform.position().x);
    keyX_ = std::clamp(from + (direction > 0 ? 1.0f : -1.0f) * s / 24.0f, -s / 2.01f, s / 2.01f);
    PlaceHeld(*keyX_);
}

void EmitterController::DropHeld() {
    if (!CurrentCircle || GameController::IsGameOver()) return;
    Release();
}

void EmitterController::Release() {
    keyX_.reset();
    GameObject* candy = CurrentCircle.get();
    candy->SetParent(AllActiveCircles.get(), true);
    if (auto* body = candy->GetComponent<Rigidbody2D>()) {
        body->SetBodyType(RigidbodyType2D::Dynamic);
        body->SetEnabled(true);  // into the world where it is let go
    }
    if (auto* watch = candy->GetComponent<CollisionDetection>()) {
        watch->timeElapsed = static_cast<float>(Time::time);
        watch->isInContainer = true;
    }
    if (SFXController::Instance) SFXController::Instance->PlayBallRelease();
    const float x = candy->transform.position().x;
    Trace::Emit("drop", {{"value", candy->name}, {"x", x}});
    if (GameRecorder::Instance) GameRecorder::Instance->OnDrop(x);
    CurrentCircle = nullptr;
    if (Line) Line->SetActive(false);
    if (gameMode == GameMode::FreeStyle) {
        for (int k = 0; k < static_cast<int>(AvailablesCount.size()); ++k) {
            const int n = AvailablesCount[k];
            FadeSlot(k, n != 0);
            if (n != 0)
                Log::Info("AvailablesCount " + std::to_string(k) + "is " + std::to_string(n));
            else
                Log::Info("AvailablesCount" + std::to_string(k) + "is zero");
        }
    }
    Invoke([this] { GetObject(); }, kNextCandyDelay);
}

void EmitterController::AddDropableCandy(int index) {
    if (index < 0 || index >= static_cast<int>(AvailablesCount.size())) return;
    if (GameController::IsGameOver()) return;  // the stock of an ended game stays as it was
    AvailablesCount[index]++;
    UpdateText();
    TraceStock();
    ShowPreview();
}

void EmitterController::AddDropableCandiesEach() {
    AddDropableCandy(Random::Range(0, kSlots));
}

void EmitterController::SetPreview(bool on) {
    previewOn_ = on;
    if (!on) previewValue_.clear();  // the card shows nothing
    if (previewCard) previewCard->SetActive(on);
    ShowPreview();
}

int EmitterController::DueSlot() const {
    if (nextSlot_ < 0) return -1;
    if (gameMode != GameMode::FreeStyle) return nextSlot_;
    for (int k = 0; k < kSlots; ++k) {
        const int candidate = (nextSlot_ + k) % kSlots;
        if (candidate < static_cast<int>(AvailablesCount.size()) && AvailablesCount[candidate] >= 1)
            return candidate;
    }
    return -1;  // the stock is out: the next draw ends the game
}

void EmitterController::ShowPreview() {
    const int slot = previewOn_ ? DueSlot() : -1;
    GameObject* templ =
        slot >= 0 && slot < static_cast<int>(Prefab.size()) ? Prefab[slot].get() : nullptr;
    if (previewImage) {
        const auto* look = templ ? templ->GetComponent<SpriteRenderer>() : nullptr;
        previewImage->sprite = look ? look->sprite : nullptr;
        previewImage->SetEnabled(look != nullptr);
    }
    const std::string value = templ ? templ->name : std::string();
    if (!previewOn_ || value == previewValue_) return;
    previewValue_ = value;
    Trace::Emit("preview", {{"value", value}});
}

void EmitterController::UpdateText() {
    for (size_t k = 0; k < AvailablesCountText.size() && k < AvailablesCount.size(); ++k) {
        if (AvailablesCountText[k])
            AvailablesCountText[k]->text = std::to_string(AvailablesCount[k]);
    }
    RefreshSlotTints();
    ShowPreview();
}

void EmitterController::RefreshSlotTints() {
    for (int k = 0; k < static_cast<int>(AvailablesCount.size()); ++k)
        FadeSlot(k, AvailablesCount[k] != 0);
}

void EmitterController::FadeSlot(int slot, bool hasStock) {
    if (!candiesPackController) return;
    const auto& images = candiesPackController->DropableCandies;
    if (slot >= static_cast<int>(images.size()) || !images[slot]) return;
    Image* image = images[slot].get();
    Tween::Kill(image);
    // An empty slot keeps its candy as a pale, see-through ghost on the well: "none left",
    // not a hole.
    const Color to = hasStock ? Color(1, 1, 1, 1) : kEmptySlotTint;
    Tween::Value(image, image->color, to, kTintSeconds, [image](Color c) {
        image->color = c;
    }).SetRealtime(true);
}

void EmitterController::TraceStock() const {
    if (Trace::Enabled()) Trace::Emit("stock", {{"counts", AvailablesCount}});
}
