// SDL's keys and controller buttons as the engine names them, and how the window treats
// each: which keys also type text (which repeat as presses is Input::RepeatsAsPress).
#pragma once

#include <SDL.h>

#include "platform/scene/input.h"

// KeyCode::None for a key the game does not use.
KeyCode MapKey(SDL_Keycode k);
// Keys that also type text: while an input field has the keyboard they are text only.
bool TypesText(KeyCode k);
// PadButton::None for a button the game does not use.
PadButton MapPadButton(Uint8 b);
bool IsDpad(PadButton b);
