// The assists panel: the time challenge's clock (normal, twice as long, none), the warning
// before the jar overflows and its longer grace, relaxed free play, reduced motion and the
// text size. Each
// choice is saved at once and shown again whenever the panel opens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"

class AssistsPanelController : public Component {
  public:
    // An on/off switch: its face, the knob on either side, and the setting it shows.
    struct Switch {
        Ref<Button> button;
        Ref<GameObject> handleOn, handleOff;
        std::string key;  // the saved key, for the trace
        std::function<bool()> read;
        std::function<void(bool)> write;
    };
    std::vector<Switch> switches;
    // The clock's three chips, "normal", "double" and "off" in that order; child 0 of each
    // is the mark the chosen one shows.
    std::vector<Ref<Button>> clockChips;
    // The text size's chips, one for each of SavedPrefs::kTextSizes in that order; child 0
    // of each is its mark.
    std::vector<Ref<Button>> textSizeChips;
    std::shared_ptr<Sprite> switchOn, switchOff;

    void Open();
    void Close();
    void Flip(std::size_t index);
    void ChooseClock(const std::string& mode);
    // Saves the text size (percent) and draws every screen's labels at it at once.
    void ChooseTextSize(int percent);
    // Shows every saved choice.
    void Refresh();

    void OnEnable() override { Refresh(); }
};
