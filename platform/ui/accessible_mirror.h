// What assistive technology is told about the screen, for a host that mirrors it (the
// browser's page): the controls a tap could reach now, each with a role, a name, a value
// and its place; and what comes back from there (a press, the focus, a slider's step).
// Announcements (a score, an outcome, a dialog) are spoken through Announce.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/vector.h"

class GameObject;

namespace AccessibleMirror {

struct Control {
    std::string role;   // "button", "switch", "slider" or "textbox"
    std::string name;   // in the current language
    std::string value;  // a slider's percent, a text field's text
    bool checked = false;
    bool focused = false;  // where the game's focus ring is drawn
    // Its place as shares of the screen, from the top left (CSS's way round).
    float left = 0, top = 0, width = 0, height = 0;
};

// The game's way of putting a control's accessibleKey into words (its language tables).
inline std::function<std::string(const std::string&)> nameOfKey;
// The host's way of speaking (the page's live region); none: nothing is said.
inline std::function<void(const std::string&)> speaker;

// The reachable controls, top to bottom, left to right. A control is named by its
// accessibleKey, else by its caption (the first text under it, a count on an icon's badge
// being its value then), else by the caption of the row it sits in (a switch, a slider).
// The list is remembered: an index below refers to it.
std::vector<Control> Describe();
// The list as JSON: [{"role":…, "name":…, "value":…, "checked":…, "focused":…, "rect":[l,t,w,h]}].
std::string DescribeJson();
// A press (Enter, a tap or a screen reader's click on the mirror); false when the index is
// stale or the control can no longer be reached.
bool Press(int index);
// Moves the game's focus (and its ring) to the control.
bool Focus(int index);
// A slider's step, -1 or +1 (its arrow keys).
bool Step(int index, int direction);
// A text field's whole text as the mirror's own box holds it after an edit, the caret at
// that byte offset: the field is edited (selected first if it was not), its rules apply
// (cleaned, cut at its limit), and its listeners hear the change. False for another kind
// of control or a stale index.
bool SetText(int index, const std::string& utf8, int caret);
// Enter in the mirror's box: the field's own submit (as Return in the game).
bool Submit(int index);
// Says a text through the speaker, if there is one.
void Announce(const std::string& text);
// Says what a panel shows that no control names: its shown texts in drawing order, those
// under a control left out (the mirror names them), one sentence each.
void AnnouncePanel(GameObject* panel);

}  // namespace AccessibleMirror
