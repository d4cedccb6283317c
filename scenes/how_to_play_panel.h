// The how-to-play panel, built by the main menu and by the play scenes.
#pragma once

#include "platform/scene/game_object.h"

class HowToPlayController;

// Builds the panel hidden on the canvas, and its controller on an object of its own (so
// that a play scene's controller wakes with the scene and can open the panel by itself).
HowToPlayController* BuildHowToPlayPanel(GameObject* canvas);
