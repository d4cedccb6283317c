// Labels of the ad service's screens (dialogs, the ad content) shown through language keys.
#pragma once

#include <string>

class GameObject;
class Text;

// Shows the player's language's text of key on the label, and keeps it in step with
// language changes.
void ShowKey(GameObject* label, const std::string& key);
// A key of the loaded language table shows as ShowKey does; any other text shows as it is.
void ShowTextOrKey(Text* label, const std::string& textOrKey);
