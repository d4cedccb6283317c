// The three play scenes ("FreeMode", "TimeBased", "Levels") share one layout: the board
// (camera, jar, floor and walls, overflow line, dropper, guide, candy templates, effects)
// and the HUD (score, stock, power-ups, pause and result panels), with the mode as a
// parameter.
#pragma once

#include <string>

#include "platform/base/vector.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "rules/game_mode.h"

// Where things stand, in world units; the camera frames a container 6 units wide.
namespace PlayLayout {
inline constexpr float kContainerWidth = 6;
inline constexpr float kFloorY = -3.95f;   // top of the container's floor
inline constexpr float kOverflowY = 2.7f;  // the line a settled candy must stay under
inline constexpr float kDropperY = 4.05f;
inline constexpr float kCandyDiameter = 3.4f;  // a candy's size at scale 1
// What the camera must show whole: from under the jar's floor to above the dropper, with
// room for the HUD's rows; 1.1 jar widths across and this tall is a 9:16 phone's frame.
inline constexpr float kBoardHeight = kContainerWidth * 1.1f * 16 / 9;
}  // namespace PlayLayout

void BuildPlayScene(Scene& scene, GameMode mode);
void RegisterPlayScenes();

// Puts a released candy of any value on the board, as if dropped and merged there
// (used to set up boards in tests and benchmarks). Needs a play scene.
GameObject* PlaceCandy(int value, Vector2 worldPosition);
