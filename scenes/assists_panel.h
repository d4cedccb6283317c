// The assists panel over the settings panel, opened from its assists button.
#pragma once

#include "platform/scene/game_object.h"

class AssistsPanelController;

// Builds the panel hidden on the canvas and answers its controller (on the panel's root).
AssistsPanelController* BuildAssistsPanel(GameObject* canvas);
