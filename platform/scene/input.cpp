// Edges of the primary pointer and keys, gathered between frames.
#include "platform/scene/input.h"

#include <algorithm>
#include <map>

// Input state sits in static members: the host calls BeginFrame to clear the last frame's edges,
// the Feed methods then record what arrives, and the game reads it through the getters until the
// next BeginFrame. Held and consumed pointer state can outlast a frame, as do the position and the
// composition text. The name functions turn script names into codes and key codes back into names;
// they match exact case, and a name or key without a match gives None or an empty string.
KeyCode KeyFromName(const std::string& name) {
    static const std::map<std::string, KeyCode> names = {
        {"Escape", KeyCode::Escape},
        {"Return", KeyCode::Return},
        {"Enter", KeyCode::Return},
        {"Space", KeyCode::Space},
        {"Backspace", KeyCode::Backspace},
        {"Delete", KeyCode::Delete},
        {"Tab", KeyCode::Tab},
        {"Left", KeyCode::LeftArrow},
        {"Right", KeyCode::RightArrow},
        {"Up", KeyCode::UpArrow},
        {"Down", KeyCode::DownArrow},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"F11", KeyCode::F11},
        {"P", KeyCode::P},
        {"R", KeyCode::R},
        {"M", KeyCode::M},
        {"Paste", KeyCode::Paste},
        {"A", KeyCode::A},
        {"D", KeyCode::D},
    };
    auto it = names.find(name);
    if (it != names.end()) return it->second;
    // The other letters and the digits, by themselves.
    if (name.size() == 1) {
        // Relies on B to Num9 being contiguous in KeyCode; A, D, M, P and R stand before B and
        // come from the map.
        for (KeyCode k = KeyCode::B; k <= KeyCode::Num9;
             k = static_cast<KeyCode>(static_cast<int>(k) + 1))
            if (KeyName(k) == name) return k;
    }
    return KeyCode::None;
}

std::string KeyName(KeyCode key) {
    // Must list the letters in KeyCode order from B to Z: E is two past B, so index 2 gives "E".
    static const char* const kLetters = "BCEFGHIJKLNOQSTUVWXYZ";
    const int at = static_cast<int>(key);
    if (key >= KeyCode::B && key <= KeyCode::Z)
        return std::string(1, kLetters[at - static_cast<int>(KeyCode::B)]);
    if (key >= KeyCode::Num0 && key <= KeyCode::Num9)
        return std::string(1, static_cast<char>('0' + at - static_cast<int>(KeyCode::Num0)));
    switch (key) {
        case KeyCode::Escape:
            return "Escape";
        case KeyCode::Return:
            return "Return";
        case KeyCode::Space:
            return "Space";
        case KeyCode::Backspace:
            return "Backspace";
        case KeyCode::Delete:
            return "Delete";
        case KeyCode::Tab:
            return "Tab";
        case KeyCode::LeftArrow:
            return "Left";
        case KeyCode::RightArrow:
            return "Right";
        case KeyCode::UpArrow:
            return "Up";
        case KeyCode::DownArrow:
            return "Down";
        case KeyCode::Home:
            return "Home";
        case KeyCode::End:
            return "End";
        case KeyCode::F11:
            return "F11";
        case KeyCode::P:
            return "P";
        case KeyCode::R:
            return "R";
        case KeyCode::M:
            return "M";
        case KeyCode::Paste:
            return "Paste";
        case KeyCode::A:
            return "A";
        case KeyCode::D:
            return "D";
        default:
            return "";
    }
}

PadButton PadButtonFromName(const std::string& name) {
    static const std::map<std::string, PadButton> names = {
        {"a", PadButton::A},
        {"b", PadButton::B},
        {"x", PadButton::X},
        {"y", PadButton::Y},
        {"back", PadButton::Back},
        {"guide", PadButton::Guide},
        {"start", PadButton::Start},
        {"leftstick", PadButton::LeftStick},
        {"rightstick", PadButton::RightStick},
        {"leftshoulder", PadButton::LeftShoulder},
        {"rightshoulder", PadButton::RightShoulder},
        {"dpup", PadButton::DpadUp},
        {"dpdown", PadButton::DpadDown},
        {"dpleft", PadButton::DpadLeft},
        {"dpright", PadButton::DpadRight},
    };
    auto it = names.find(name);
    return it == names.end() ? PadButton::None : it->second;
}

bool Input::GetKeyDown(KeyCode key) {
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

bool Input::GetKeyRepeated(KeyCode key) {
    return std::find(repeats_.begin(), repeats_.end(), key) != repeats_.end();
}

bool Input::GetButtonDown(PadButton button) {
    return std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end();
}

// A key can be listed more than once in a frame, so every entry goes. events_ is left alone, and
// textEvents still reports the key.
void Input::ConsumeKey(KeyCode key) {
    keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end());
    repeats_.erase(std::remove(repeats_.begin(), repeats_.end(), key), repeats_.end());
}

void Input::ConsumeButton(PadButton button) {
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
}

void Input::BeginFrame() {
    // Tested before a held-back release lowers held_, so a consumed press stays hidden through its
    // release frame as well; the flag clears one frame later.
    if (!held_) consumed_ = false;
    pressedThisFrame_ = false;
    releasedThisFrame_ = false;
    if (releaseNextFrame_) {
        releaseNextFrame_ = false;
        releasedThisFrame_ = true;
        held_ = false;
    }
    wheel_ = 0;
    keys_.clear();
    repeats_.clear();
    buttons_.clear();
    text_.clear();
    events_.clear();
}

void Input::FeedPress(Vector2 screen) {
    position_ = screen;
    // A second press while held moves the pointer but makes no new edge.
    if (!held_) pressedThisFrame_ = true;
    held_ = true;
}

void Input::FeedMove(Vector2 screen) {
    position_ = screen;
}

void Input::FeedRelease(Vector2 screen) {
    position_ = screen;
    if (!held_) return;
    // held_ stays true here, so the getters show press and hold now, and BeginFrame gives the
    // release a frame of its own.
    if (pressedThisFrame_) {
        releaseNextFrame_ = true;
        return;
    }
    releasedThisFrame_ = true;
    held_ = false;
}

void Input::FeedKey(KeyCode key) {
    if (key == KeyCode::None) return;
    keys_.push_back(key);
    // An entry with a key has empty text, while FeedText leaves the key as None; readers tell the
    // two apart by that.
    events_.push_back({key, {}});
}

bool Input::RepeatsAsPress(KeyCode k) {
    return k == KeyCode::Backspace || k == KeyCode::Delete || k == KeyCode::LeftArrow ||
           k == KeyCode::RightArrow || k == KeyCode::Paste || k == KeyCode::A || k == KeyCode::D ||
           k == KeyCode::UpArrow || k == KeyCode::DownArrow;
}

// Going through FeedKey puts an editing key's repeat into events_ too, so a held Backspace is
// listed there once per repeat.
void Input::FeedKeyRepeat(KeyCode key) {
    if (key == KeyCode::None) return;
    if (RepeatsAsPress(key))
        FeedKey(key);
    else
        repeats_.push_back(key);
}

void Input::FeedButton(PadButton button) {
    if (button != PadButton::None) buttons_.push_back(button);
}

void Input::FeedText(const std::string& utf8) {
    if (utf8.empty()) return;
    text_ += utf8;
    events_.push_back({KeyCode::None, utf8});
}

void Input::Reset() {
    // Cleared first, or BeginFrame would report the pending release as an edge.
    releaseNextFrame_ = false;
    BeginFrame();
    held_ = false;
    // BeginFrame keeps this flag if the pointer was held, so it is cleared explicitly.
    consumed_ = false;
    position_ = {};
    composition_.clear();
}
