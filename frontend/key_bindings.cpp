// The player's keys for a running game, over one saved text.
#include "frontend/key_bindings.h"

#include <array>
#include <sstream>
#include <vector>

#include "platform/base/pref_store.h"
#include "prefs_sound/saved_prefs.h"

namespace {
// Sizes every array here. The enum gives no explicit values and kActions lists each enumerator
// once, so IndexOf yields 0 to 6 for the seven actions; a new action must be added to both, or its
// index runs past the arrays.
constexpr std::size_t kCount = std::size(KeyBindings::kActions);

std::size_t IndexOf(PlayAction action) {
    return static_cast<std::size_t>(action);
}

// The saved keys, each action's own, read afresh on every call. A damaged or hand-edited
// text never gives two actions one key: an action whose saved key is unusable or already
// taken keeps its default when that is free, else the first default nobody has.
std::array<KeyCode, kCount> Current() {
    // None marks an action still without a key. What was read goes to saved, what is granted goes
    // to keys, so a saved key can be turned down without being lost track of.
    std::array<KeyCode, kCount> keys{};
    keys.fill(KeyCode::None);
    std::array<KeyCode, kCount> saved{};
    saved.fill(KeyCode::None);
    std::stringstream in(PlayerPrefs::GetString(PrefKey::KeyBindings, ""));
    // An empty text gives no pairs, so every action ends on its default. A piece without "=" or
    // with an unknown name is dropped, and of two entries for one action the later one counts.
    for (std::string pair; std::getline(in, pair, ',');) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = pair.substr(0, eq);
        for (PlayAction a : KeyBindings::kActions)
            if (name == KeyBindings::ActionName(a))
                saved[IndexOf(a)] = KeyFromName(pair.substr(eq + 1));
    }
    // Looks only at keys already granted, not at what other actions have saved.
    auto taken = [&](KeyCode k) {
        for (KeyCode held : keys)
            if (held == k) return true;
        return false;
    };
    // Usable saved keys go first, in kActions order, so of two actions saved on one key the
    // earlier keeps it. With moveLeft and drop both saved on Space, moveLeft gets Space; drop then
    // finds its default taken and ends on LeftArrow, the first default left free.
    for (PlayAction a : KeyBindings::kActions) {
        const KeyCode want = saved[IndexOf(a)];
        if (KeyBindings::Bindable(want) && !taken(want)) keys[IndexOf(a)] = want;
    }
    // Defaults wait until every saved key is placed. In a single pass, an unsaved moveLeft would
    // take LeftArrow before a pause saved on LeftArrow had its turn.
    for (PlayAction a : KeyBindings::kActions) {
        if (keys[IndexOf(a)] != KeyCode::None) continue;
        const KeyCode fallback = KeyBindings::DefaultKey(a);
        if (!taken(fallback)) keys[IndexOf(a)] = fallback;
    }
    // One whose default another took has the first default left free (as a swap leaves it).
    for (PlayAction a : KeyBindings::kActions) {
        if (keys[IndexOf(a)] != KeyCode::None) continue;
        // This search cannot fail: the seven defaults all differ and the other six actions hold at
        // most six of them. So Current leaves no action on None.
        for (PlayAction other : KeyBindings::kActions) {
            if (!taken(KeyBindings::DefaultKey(other))) {
                keys[IndexOf(a)] = KeyBindings::DefaultKey(other);
                break;
            }
        }
    }
    return keys;
}

// Writes all seven actions in the form Current parses, so the names from KeyName must be ones
// KeyFromName reads back.
void Save(const std::array<KeyCode, kCount>& keys) {
    std::string text;
    for (PlayAction a : KeyBindings::kActions) {
        if (!text.empty()) text += ",";
        text += std::string(KeyBindings::ActionName(a)) + "=" + KeyName(keys[IndexOf(a)]);
    }
    PlayerPrefs::SetString(PrefKey::KeyBindings, text);
}

// Fixed extra keys, neither saved nor shown as the action's key. Pressed drops one as soon as an
// action holds it.
std::vector<KeyCode> SecondKeys(PlayAction action) {
    switch (action) {
        case PlayAction::MoveLeft:
            return {KeyCode::A};
        case PlayAction::MoveRight:
            return {KeyCode::D};
        case PlayAction::Drop:
            return {KeyCode::Return, KeyCode::DownArrow};
        default:
            return {};
    }
}
}  // namespace

namespace KeyBindings {

// These names are stored in the player's saved text. Renaming one makes existing entries match
// nothing, and that action falls back to its default.
const char* ActionName(PlayAction action) {
    switch (action) {
        case PlayAction::MoveLeft:
            return "moveLeft";
        case PlayAction::MoveRight:
            return "moveRight";
        case PlayAction::Drop:
            return "drop";
        case PlayAction::Pause:
            return "pause";
        case PlayAction::PowerUp1:
            return "powerUp1";
        case PlayAction::PowerUp2:
            return "powerUp2";
        case PlayAction::PowerUp3:
            return "powerUp3";
    }
    return "";
}

const char* CaptionKey(PlayAction action) {
    switch (action) {
        case PlayAction::MoveLeft:
            return "keys.move_left";
        case PlayAction::MoveRight:
            return "keys.move_right";
        case PlayAction::Drop:
            return "keys.drop";
        case PlayAction::Pause:
            return "hud.pause";
        case PlayAction::PowerUp1:
            return "powerup.pop";
        case PlayAction::PowerUp2:
            return "powerup.grow";
        case PlayAction::PowerUp3:
            return "powerup.sweep";
    }
    return "";
}

// No two of these may be equal: the last pass of Current counts on seven different defaults to
// find a free one.
KeyCode DefaultKey(PlayAction action) {
    switch (action) {
        case PlayAction::MoveLeft:
            return KeyCode::LeftArrow;
        case PlayAction::MoveRight:
            return KeyCode::RightArrow;
        case PlayAction::Drop:
            return KeyCode::Space;
        case PlayAction::Pause:
            return KeyCode::P;
        case PlayAction::PowerUp1:
            return KeyCode::Num1;
        case PlayAction::PowerUp2:
            return KeyCode::Num2;
        case PlayAction::PowerUp3:
            return KeyCode::Num3;
    }
    return KeyCode::None;
}

bool Bindable(KeyCode key) {
    // A range over KeyCode's declaration order, so an enumerator inserted between B and Num9
    // becomes bindable without any change here.
    if (key >= KeyCode::B && key <= KeyCode::Num9) return true;
    switch (key) {
        case KeyCode::A:
        case KeyCode::D:
        case KeyCode::P:
        case KeyCode::Space:
        case KeyCode::Return:
        case KeyCode::LeftArrow:
        case KeyCode::RightArrow:
        case KeyCode::UpArrow:
        case KeyCode::DownArrow:
            return true;
        default:
            return false;
    }
}

KeyCode KeyFor(PlayAction action) {
    return Current()[IndexOf(action)];
}

std::optional<PlayAction> Bind(PlayAction action, KeyCode key) {
    if (!Bindable(key)) return std::nullopt;
    // Starts from the resolved keys, not the raw text, so saving also writes out any default or
    // repaired key.
    std::array<KeyCode, kCount> keys = Current();
    std::optional<PlayAction> swapped;
    for (PlayAction other : kActions) {
        if (other != action && keys[IndexOf(other)] == key) {
            // The other action must get the old key before it is overwritten below. From the
            // defaults, giving Drop the key P moves Pause to Space and answers Pause. Since keys
            // are unique, at most one action matches; giving an action the key it already has
            // swaps nothing.
            keys[IndexOf(other)] = keys[IndexOf(action)];
            swapped = other;
        }
    }
    keys[IndexOf(action)] = key;
    Save(keys);
    return swapped;
}

void ResetToDefaults() {
    std::array<KeyCode, kCount> keys{};
    for (PlayAction a : kActions) keys[IndexOf(a)] = DefaultKey(a);
    Save(keys);
}

// Built from Current, so it lists all seven actions even when nothing is saved, and shows repaired
// keys in place of damaged ones.
std::string Describe() {
    std::array<KeyCode, kCount> keys = Current();
    std::string text;
    for (PlayAction a : kActions) {
        if (!text.empty()) text += ",";
        text += std::string(ActionName(a)) + "=" + KeyName(keys[IndexOf(a)]);
    }
    return text;
}

bool Pressed(PlayAction action) {
    // The saved keys are not read for nothing.
    if (Input::keysDown().empty() && Input::keysRepeated().empty()) return false;
    // Read once, so the own key and the check on the second keys use the same set.
    const std::array<KeyCode, kCount> keys = Current();
    const KeyCode own = keys[IndexOf(action)];
    if (own != KeyCode::None && Input::GetKeyDown(own)) return true;
    // A move repeats while its key is held, whichever key it has (the arrows' and A's and
    // D's repeats already come as presses).
    const bool moves = action == PlayAction::MoveLeft || action == PlayAction::MoveRight;
    if (moves && own != KeyCode::None && Input::GetKeyRepeated(own)) return true;
    // A second key counts only while no action holds it: with Pause on A, A no longer moves left,
    // though D still moves right.
    for (KeyCode second : SecondKeys(action)) {
        bool taken = false;
        for (KeyCode k : keys) taken = taken || k == second;
        if (!taken && Input::GetKeyDown(second)) return true;
    }
    return false;
}

}  // namespace KeyBindings
