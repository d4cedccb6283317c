// The main menu scene ("MainMenu").
#pragma once

void RegisterMainMenuScene();
