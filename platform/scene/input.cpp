// Edges of the primary pointer and keys, gathered between frames.
#include "platform/scene/input.h"

#include <algorithm>
#include <map>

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
    return it == names.end() ? KeyCode::None : it->second;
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

bool Input::GetButtonDown(PadButton button) {
    return std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end();
}

void Input::ConsumeKey(KeyCode key) {
    keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end());
}

void Input::ConsumeButton(PadButton button) {
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
}

void Input::BeginFrame() {
    if (!held_) consumed_ = false;
    pressedThisFrame_ = false;
    releasedThisFrame_ = false;
    if (releaseNextFrame_) {
        releaseNextFrame_ = false;
        releasedThisFrame_ = true;
        held_ = false;
    }
    keys_.clear();
    buttons_.clear();
    text_.clear();
    events_.clear();
}

void Input::FeedPress(Vector2 screen) {
    position_ = screen;
    if (!held_) pressedThisFrame_ = true;
    held_ = true;
}

void Input::FeedMove(Vector2 screen) {
    position_ = screen;
}

void Input::FeedRelease(Vector2 screen) {
    position_ = screen;
    if (!held_) return;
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
    events_.push_back({key, {}});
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
    releaseNextFrame_ = false;
    BeginFrame();
    held_ = false;
    consumed_ = false;
    position_ = {};
    composition_.clear();
}
