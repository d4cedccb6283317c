// The benchmark pile as objects of the active scene, through the game's own physics
// components: the open box's three walls and one candy body per circle.
#pragma once

#include <vector>

#include "bench/pile.h"

class Rigidbody2D;

// Call from a scene builder. Returns the candies' bodies in the pile's order; they live as
// long as the scene.
std::vector<Rigidbody2D*> BuildPileScene(const std::vector<PileCircle>& pile);
