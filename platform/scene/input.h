// This frame's input: one primary pointer (mouse button 0 or the first touch), keys
// that went down, and typed text. Screen positions are pixels with the origin at the
// bottom left, y up, as the camera's screen conversions expect. Hosts feed it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/vector.h"

enum class KeyCode {
    None,
    Escape,
    Return,
    Space,
    Backspace,
    Delete,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    F11,
    P,
    R,
    M,
    Paste,  // Ctrl+V (Cmd+V, Shift+Insert) or the keyboard's own paste key
    A,
    D,
    // The rest of the letters and the digits, which a player may give the game's actions.
    B,
    C,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    N,
    O,
    Q,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9
};

// A game controller's buttons, as SDL's game controller API names them (the script
// format writes those names: "a", "b", "dpleft", "start"...).
enum class PadButton {
    None,
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight
};

// Key names as the script format writes them (SDL's names): "Escape", "Left", "Return"...
KeyCode KeyFromName(const std::string& name);
// The name KeyFromName takes for a key ("Left", "Space", "J", "7"); "" for None.
std::string KeyName(KeyCode key);
// SDL's game controller button names: "a", "b", "x", "y", "back", "guide", "start",
// "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
// "dpright".
PadButton PadButtonFromName(const std::string& name);

// What a key or a controller button asks of menus and panels.
enum class NavAction { None, Up, Down, Left, Right, Submit, Cancel };

// A key that went down or text that was typed, in the order they came: a text field replays
// a frame's events one by one, so quick keys between two frames all count.
struct TextEvent {
    KeyCode key = KeyCode::None;  // None: `text` was typed
    std::string text;
};

class Input {
  public:
    static bool GetMouseButtonDown(int button) {
        return button == 0 && pressedThisFrame_ && !consumed_;
    }
    static bool GetMouseButton(int button) { return button == 0 && held_ && !consumed_; }
    static bool GetMouseButtonUp(int button) {
        return button == 0 && releasedThisFrame_ && !consumed_;
    }
    static Vector2 mousePosition() { return position_; }
    // How far the wheel (or a touchpad's two fingers) turned this frame, in notches:
    // positive away from the player (up the page).
    static float mouseScrollDelta() { return wheel_; }
    static bool GetKeyDown(KeyCode key);
    // A held key the system repeated this frame, for a key whose repeats are no presses
    // (a letter, Space): what moves while held asks for this beside GetKeyDown.
    static bool GetKeyRepeated(KeyCode key);
    static bool GetButtonDown(PadButton button);
    // The keys and buttons that went down this frame, in the order they came.
    static const std::vector<KeyCode>& keysDown() { return keys_; }
    // The held keys repeated this frame that GetKeyRepeated answers for.
    static const std::vector<KeyCode>& keysRepeated() { return repeats_; }
    static const std::vector<PadButton>& buttonsDown() { return buttons_; }
    // Takes a key or button out of this frame once one part of the game has used it, so
    // no other part acts on the same press.
    static void ConsumeKey(KeyCode key);
    static void ConsumeButton(PadButton button);
    // UTF-8 text typed this frame (after the input method composed it).
    static const std::string& inputString() { return text_; }
    static const std::string& compositionString() { return composition_; }
    // This frame's keys and typed texts, in order.
    static const std::vector<TextEvent>& textEvents() { return events_; }

    // Host side ---------------------------------------------------------------
    // Clears the per-frame edges. A release that came in the same frame as its press
    // (a quick click or tap within one long frame) is held back to this frame, so that
    // every press is seen held for one frame and released in the next.
    static void BeginFrame();
    static void FeedPress(Vector2 screen);
    static void FeedMove(Vector2 screen);
    static void FeedRelease(Vector2 screen);
    static void FeedWheel(float notches) { wheel_ += notches; }
    static void FeedKey(KeyCode key);
    // The system's repeat of a held key. The editing and moving keys (the arrows, A and D,
    // Backspace, Delete, Paste) repeat as presses, as a text field and the focus ring
    // expect; any other key's repeat is only seen by GetKeyRepeated.
    static void FeedKeyRepeat(KeyCode key);
    static bool RepeatsAsPress(KeyCode key);
    static void FeedButton(PadButton button);
    static void FeedText(const std::string& utf8);
    static void FeedComposition(const std::string& utf8) { composition_ = utf8; }
    static void Reset();

    // UI side -------------------------------------------------------------------
    // A press that landed on UI: world code sees neither it nor its hold and release.
    // Lasts until the pointer has been released.
    static void ConsumePointer() { consumed_ = true; }
    // The pointer's edges as they happened, consumed or not (the UI event system's view).
    static bool RawPressed() { return pressedThisFrame_; }
    static bool RawHeld() { return held_; }
    static bool RawReleased() { return releasedThisFrame_; }
    // Told when an input field starts (true, with its screen rectangle for the input
    // method's window: x, y, width, height, origin bottom left) or stops taking text;
    // the SDL host starts and stops SDL's text input here.
    static inline std::function<void(bool, float, float, float, float)> textInputListener;

  private:
    static inline bool pressedThisFrame_ = false;
    static inline bool releasedThisFrame_ = false;
    static inline bool held_ = false;
    static inline bool releaseNextFrame_ = false;
    static inline Vector2 position_;
    static inline float wheel_ = 0;
    static inline std::vector<KeyCode> keys_;
    static inline std::vector<KeyCode> repeats_;
    static inline std::vector<PadButton> buttons_;
    static inline std::string text_;
    static inline std::vector<TextEvent> events_;
    static inline std::string composition_;
    static inline bool consumed_ = false;
};
