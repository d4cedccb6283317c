// The dialog box's template: the look every dialog the ad service opens is cloned from.
#pragma once

class GameObject;

// Builds the template, inactive, under parent (the ad service's object, so it lives for
// the run) and returns it.
GameObject* BuildDialogTemplate(GameObject* parent);
