// The keys panel over the settings panel, opened from its keys button.
#pragma once

#include "platform/scene/game_object.h"

class KeysPanelController;

// Builds the panel hidden on the canvas and answers its controller (on the panel's root).
KeysPanelController* BuildKeysPanel(GameObject* canvas);
