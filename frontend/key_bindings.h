// The keys of a running game that the player may change: move left and right, drop, pause
// and the three power-ups. Each action has one key of the player's choosing (saved as
// "KeyBindings"); the old second keys (A and D, Enter and Down) keep working as long as no
// action has been given them, and Escape always pauses. Two actions never share a key:
// giving an action a key another one has swaps the two.
#pragma once

#include <optional>
#include <string>

#include "platform/scene/input.h"

enum class PlayAction { MoveLeft, MoveRight, Drop, Pause, PowerUp1, PowerUp2, PowerUp3 };

namespace KeyBindings {
inline constexpr PlayAction kActions[] = {
    PlayAction::MoveLeft, PlayAction::MoveRight, PlayAction::Drop,    PlayAction::Pause,
    PlayAction::PowerUp1, PlayAction::PowerUp2,  PlayAction::PowerUp3};

// "moveLeft", "moveRight", "drop", "pause", "powerUp1".."powerUp3": the saved text's and the
// trace's names.
const char* ActionName(PlayAction action);
// The language key of the action's caption on the keys panel.
const char* CaptionKey(PlayAction action);
KeyCode DefaultKey(PlayAction action);

// The letters, the digits, the arrows, Space and Enter. Escape (back and pause), Tab, F11,
// M (mute) and R (restart) keep their own jobs, and the editing keys are a text field's.
bool Bindable(KeyCode key);

// The action's key now (its default when nothing or nothing usable is saved).
KeyCode KeyFor(PlayAction action);
// Gives the action the key and saves it. The action that had the key takes this one's old
// key, and is answered; nothing when no other action had it. A key that is not Bindable
// changes nothing (and answers nothing).
std::optional<PlayAction> Bind(PlayAction action, KeyCode key);
// Every action back to its default key.
void ResetToDefaults();
// The saved text, "moveLeft=Left,moveRight=Right,...", in KeyFromName's names.
std::string Describe();

// Whether the action's key, or one of its second keys no action has taken, went down in
// this frame; for a move, also whether its held key repeated.
bool Pressed(PlayAction action);
}  // namespace KeyBindings
