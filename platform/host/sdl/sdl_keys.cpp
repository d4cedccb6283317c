// SDL's keys and controller buttons as the engine names them.
#include "platform/host/sdl/sdl_keys.h"

// Turns SDL key codes and controller button numbers into the engine's own KeyCode and PadButton
// values, and sorts those values into groups. MapKey and MapPadButton hold no state and answer
// None for whatever they do not list. TypesText and IsDpad take the mapped values, not SDL's, so
// mapping comes first. MapKey and TypesText both lean on the order of the KeyCode enum, so a
// change there must be checked against both.
KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
        // Android's back button arrives as SDLK_AC_BACK, so it acts as Escape.
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_F11:
            return KeyCode::F11;
        case SDLK_p:
            return KeyCode::P;
        case SDLK_r:
            return KeyCode::R;
        case SDLK_m:
            return KeyCode::M;
        case SDLK_a:
            return KeyCode::A;
        case SDLK_d:
            return KeyCode::D;
        case SDLK_PASTE:
            return KeyCode::Paste;
        default:
            break;
    }
    // The other letters and the digits (the number row and the keypad's).
    if (k >= SDLK_a && k <= SDLK_z) {
        // A, D, M, P and R are left out because the switch has already returned for them. The rest
        // must stand in the same unbroken order in KeyCode from B on, as the index is added to B:
        // SDLK_e matches 'E' at index 2 and gives B + 2.
        static const char* const kLetters = "BCEFGHIJKLNOQSTUVWXYZ";
        for (int i = 0; kLetters[i]; ++i)
            if (k == SDLK_a + (kLetters[i] - 'A'))
                return static_cast<KeyCode>(static_cast<int>(KeyCode::B) + i);
        return KeyCode::None;
    }
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (k - SDLK_0));
    // SDL numbers the keypad 1 to 9 and then 0, so zero needs its own test below; SDLK_KP_3 gives
    // Num1 + 2, which is Num3.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num1) + (k - SDLK_KP_1));
    if (k == SDLK_KP_0) return KeyCode::Num0;
    return KeyCode::None;
}

// Keys that also type text: while an input field has the keyboard they are text only.
bool TypesText(KeyCode k) {
    // The range takes in every KeyCode from B to Num9, so a value inserted between them counts as
    // text too. Keypad digits do as well, being mapped to the same Num values.
    return k == KeyCode::Space || k == KeyCode::P || k == KeyCode::R || k == KeyCode::M ||
           k == KeyCode::A || k == KeyCode::D || (k >= KeyCode::B && k <= KeyCode::Num9);
}
PadButton MapPadButton(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return PadButton::None;
    }
}

// False for PadButton::None, so an unmapped button is not taken for a direction.
bool IsDpad(PadButton b) {
    return b == PadButton::DpadUp || b == PadButton::DpadDown || b == PadButton::DpadLeft ||
           b == PadButton::DpadRight;
}
