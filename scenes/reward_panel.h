// The reward reveal panel's layout.
#pragma once

class GameObject;

// Builds the panel, hidden, under canvas and returns it; showing it reveals new rewards.
GameObject* BuildRewardPanel(GameObject* canvas);
