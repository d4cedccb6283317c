// The game's title as the loading screen and the main menu show it, at the same place on
// both, so it stays put when the one gives way to the other: a pile of candies over the name.
#pragma once

#include <string>

class GameObject;

// Laid out from the top of parent (the screen's safe area); titleKey is the name's language key.
void MakeTitleArt(GameObject* parent, const std::string& titleKey);
