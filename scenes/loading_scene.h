// The loading scene ("Loading"), the game's first scene: the bar while the main menu is
// prepared, then the name panel for a new player.
#pragma once

void RegisterLoadingScene();
