// Hiding the sound hint once the page lets sound play.
#include "frontend/sound_hint.h"

#include "platform/base/target.h"
#include "platform/base/trace.h"
#include "platform/scene/game_object.h"

void SoundHint::Start() {
    if (AudioWaitsForGesture()) {
        Trace::Emit("soundHint", {{"shown", true}});
    } else {
        gameObject()->SetActive(false);
    }
}

void SoundHint::Update() {
    if (AudioWaitsForGesture()) return;
    Trace::Emit("soundHint", {{"shown", false}});
    gameObject()->SetActive(false);
}
