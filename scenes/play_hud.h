// The HUD and the panels of the play scenes, laid out over the board that play_scene builds.
#pragma once

#include "rules/game_mode.h"

class AnimateTextToScore;
class CandiesPackController;
class ContainerController;
class EmitterController;
class GameController;
class PowerUpController;
class UIController;

// Creates the canvas with every label, button and panel, and fills the fields of the
// given components that point into it.
void BuildPlayHud(GameMode mode, GameController* game, UIController* ui, EmitterController* emitter,
                  CandiesPackController* packs, AnimateTextToScore* flyText,
                  ContainerController* board, PowerUpController* powerUps);
