// The UI event system: runs first in every frame (the engine's input phase), finds the
// topmost UI graphic under the pointer, selects controls, delivers presses, drags and
// clicks, and keeps presses that land on UI away from world code.
#pragma once

#include <vector>

#include "platform/base/vector.h"
#include "platform/scene/object.h"

class GameObject;
class Graphic;
class Selectable;

class Canvas;

// Root canvases in drawing order (backdrops behind the world first, then the lowest sorting
// order first; among equals, creation order).
std::vector<Canvas*> RootCanvasesInDrawOrder();
// The same for a list of canvases (kept in its order where two draw at the same place).
std::vector<Canvas*> RootCanvasesInDrawOrder(const std::vector<Canvas*>& canvases);

class EventSystem {
  public:
    // Installs Process as Engine::Get().inputPhase (idempotent; every Canvas does it).
    static void Install();
    // One frame of pointer handling. A press on an interactable control selects it; a
    // press anywhere else (other UI or the world) clears the selection. A press on any
    // raycast-target graphic is consumed from Input: world code sees no press, hold or
    // release of it; but a press on a backdrop behind the world over a 3D collider of the
    // world is the world's, unless the backdrop is an interactable control. A click is a
    // release over the control the press began on.
    static void Process();

    // The selected control's object (null when none).
    static GameObject* currentSelectedGameObject();
    static void SetSelectedGameObject(GameObject* object);
    // Lets go of the control a press began on without a click (the press became a scroll).
    static void CancelPress();
    // True when a raycast-target UI graphic is under the pointer now.
    static bool IsPointerOverUI();

    // The topmost raycast-target graphic at a screen point: root canvases from the highest
    // sorting order down, within each the children from last (drawn on top) to first.
    static Graphic* RaycastGraphic(Vector2 screen);
    // The interactable control that a hit on this object goes to (itself or a parent).
    static Selectable* SelectableFor(const GameObject* hit);

  private:
    static inline Ref<Selectable> selected_;
    static inline Ref<Selectable> pressed_;
};
