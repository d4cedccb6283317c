// Tapping a world decoration.
#include "merge/custom_button.h"

#include "platform/base/log.h"
#include "platform/base/trace.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/input.h"

void CustomButton::Update() {
    // A press on the UI is consumed before it gets here, so a button drawn over the
    // decoration keeps its own taps.
    if (!Input::GetMouseButtonDown(0) || !mainCamera) return;
    RaycastHit hit;
    if (!Physics::Raycast(mainCamera->ScreenPointToRay(Vector3(Input::mousePosition())), hit))
        return;
    if (hit.collider->gameObject() != gameObject()) return;
    Log::Info("Custom Button Clicked!");
    Trace::Emit("customButton", {{"name", gameObject()->name}});
}
