// What the assists panel shows and saves.
#include "frontend/assists_panel_controller.h"

#include "platform/base/trace.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"

namespace {
// Position i is the mode of clockChips[i], and Refresh compares these strings exactly with the
// saved one, so a saved value outside this list leaves every clock chip grey.
const char* const kClockModes[] = {"normal", "double", "off"};
const Color kOffChip(0.5f, 0.5f, 0.5f, 1);

void Click() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
}
}  // namespace

// Activating the object runs OnEnable and so Refresh, which is why nothing is redrawn here.
void AssistsPanelController::Open() {
    Click();
    gameObject()->SetActive(true);
}

void AssistsPanelController::Close() {
    if (SFXController::Instance) SFXController::Instance->PlayClickBack();
    gameObject()->SetActive(false);
}

// An index past the switches returns before the click sounds. Otherwise the new value is the
// opposite of what read() gives now, so no on/off state is held in the panel itself.
void AssistsPanelController::Flip(std::size_t index) {
    if (index >= switches.size()) return;
    Click();
    Switch& s = switches[index];
    const bool on = !s.read();
    s.write(on);
    Trace::Emit("setting", {{"key", s.key}, {"value", on ? "true" : "false"}});
    Refresh();
}

void AssistsPanelController::ChooseClock(const std::string& mode) {
    Click();
    SavedPrefs::SetClockAssist(mode);
    Trace::Emit("setting", {{"key", PrefKey::ClockAssist}, {"value", mode}});
    Refresh();
}

void AssistsPanelController::ChooseTextSize(int percent) {
    Click();
    SavedPrefs::SetTextSize(percent);
    // Read back after saving, so the canvases and the trace carry the size the settings report
    // rather than the argument; a size of 150 gives a textScale of 1.5.
    const int size = SavedPrefs::TextSize();
    // The canvases of this scene take it now; the next scene's are made with it.
    for (Canvas* canvas : FindObjectsOfType<Canvas>()) canvas->textScale = size / 100.0f;
    Trace::Emit("setting", {{"key", PrefKey::TextSize}, {"value", size}});
    Refresh();
}

// Draws from the saved settings alone, never from the button just pressed, so each setter must
// save before calling this. Unset buttons, knobs and chips are skipped.
void AssistsPanelController::Refresh() {
    for (Switch& s : switches) {
        const bool on = s.read();
        if (s.button) {
            if (Image* face = s.button->GetComponent<Image>())
                face->overrideSprite = on ? switchOn : switchOff;
        }
        if (s.handleOn) s.handleOn->SetActive(on);
        if (s.handleOff) s.handleOff->SetActive(!on);
    }
    const std::string clock = SavedPrefs::ClockAssist();
    // Stops at the shorter of the two lists: with two chips, "off" has none to light.
    for (std::size_t i = 0; i < clockChips.size() && i < std::size(kClockModes); ++i) {
        Button* chip = clockChips[i].get();
        if (!chip) continue;
        const bool chosen = clock == kClockModes[i];
        if (GameObject* mark = chip->gameObject()->GetChild(0)) mark->SetActive(chosen);
        if (Image* face = chip->GetComponent<Image>())
            face->color = chosen ? Color::White() : kOffChip;
    }
    const int size = SavedPrefs::TextSize();
    for (std::size_t i = 0; i < textSizeChips.size() && i < std::size(SavedPrefs::kTextSizes);
         ++i) {
        Button* chip = textSizeChips[i].get();
        if (!chip) continue;
        const bool chosen = size == SavedPrefs::kTextSizes[i];
        if (GameObject* mark = chip->gameObject()->GetChild(0)) mark->SetActive(chosen);
        if (Image* face = chip->GetComponent<Image>())
            face->color = chosen ? Color::White() : kOffChip;
    }
}
