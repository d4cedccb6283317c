// The name panel: a dimmed layer with a card, the name field with its length counter, the
// line that says a name is needed, the button and the confirmation line. The loading scene
// shows it to a new player; the main menu opens it from the profile to change the name.
#pragma once

#include "frontend/player_name_step.h"
#include "platform/scene/game_object.h"

// Builds the panel (hidden) under the canvas and hands its parts to the step. A closable
// panel has a close button, which Escape and a controller's B press too.
GameObject* BuildNamePanel(GameObject* canvas, PlayerNameStep* step, bool closable);
