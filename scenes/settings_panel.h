// The settings panel's layout, shared by the play scenes' HUD and the main menu.
#pragma once

class GameObject;
class SettingsPanelController;

// Lays the panel out on the canvas, hidden, and fills the controller's fields: the two
// volume sliders, the vibration switch, the language section and the twenty language
// buttons with their flags. The controller's OpenSettings shows it. Build it after the
// canvas's other panels, so it draws over the one it is opened from.
GameObject* BuildSettingsPanel(GameObject* canvas, SettingsPanelController* controller);
