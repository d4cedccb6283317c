// The statistics panel, built by the main menu.
#pragma once

class GameObject;
class StatsPanelController;

// Builds the panel hidden on the canvas, and its controller on an object of its own; the
// controller's Open shows it with the saved numbers.
StatsPanelController* BuildStatsPanel(GameObject* canvas);
