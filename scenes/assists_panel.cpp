// The assists card: a note that results say when assists were on, the clock's three chips,
// then a row per switch, each caption long enough for the longer translations, and the text
// size's four chips.
#include "scenes/assists_panel.h"

#include <iterator>
#include <string>

#include "frontend/assists_panel_controller.h"
#include "frontend/panel_growth.h"
#include "platform/base/motion.h"
#include "platform/base/pref_store.h"
#include "platform/graphics/tween_animation.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
// Builds the card from the top down and hands its parts to an AssistsPanelController, which
// answers the presses. Row makes a strip with its caption on the left, and the builder then
// anchors chips or a switch to the strip's right edge and registers the strip with PanelGrowth.
// Press handlers hold a Ref to the controller and test it before use. The controller's lists are
// filled in the order the controls are made, and the card's height is set last, from where the
// final row landed.
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kLeft{0, 0.5f};
constexpr float kCardWidth = 960;
constexpr float kFirstRow = -235;
constexpr float kRowHeight = 130;
constexpr Vector2 kChip{150, 100};
constexpr Vector2 kSizeChip{120, 100};
constexpr float kSwitchHeight = 88;
// Space under the last chips. With the text size row at -1015, the card becomes 1015 + 50 + 64 =
// 1129 high, in place of the 1200 it is made with.
constexpr float kBelowLast = 64;

// The caption is placed by its centre, so 20 + captionWidth / 2 puts its left edge 20 in from the
// row's. The row is 880 wide, and captionWidth has to leave room for what the caller adds on the
// right: the clock's 360 ends at 380, and its chips begin at 400.
GameObject* Row(const std::string& name, GameObject* card, float y, const std::string& captionKey,
                float captionWidth) {
    GameObject* row = MakeRect(name, card, kTop, {0, y}, {kCardWidth - 80, kRowHeight});
    GameObject* caption = MakeKeyLabel("Caption", row, kLeft, {20 + captionWidth / 2, 0},
                                       {captionWidth, kRowHeight}, captionKey, 44);
    caption->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
    return row;
}
}  // namespace

AssistsPanelController* BuildAssistsPanel(GameObject* canvas) {
    Panel p = MakeReopeningPanel("AssistsPanel", canvas, "assists.title", {kCardWidth, 1200});
    auto* controller = p.root->AddComponent<AssistsPanelController>();
    Ref<AssistsPanelController> c(controller);
    // Too narrow for a grown card, a row puts its chips or switch under its caption.
    auto* growth = p.root->GetComponent<PanelGrowth>();
    // The component comes with the panel from MakeReopeningPanel and is used unchecked, here and
    // for the rows added below.
    growth->reflows = true;
    MakeRoundButton("CloseButton", p.card, kTop, {kCardWidth / 2 - 70, -30}, 112, "close",
                    Palette::CocoaLight, [c] {
                        if (c) c->Close();
                    });

    MakeKeyLabel("Note", p.card, kTop, {0, kFirstRow + 10}, {kCardWidth - 120, 100}, "assists.note",
                 36, Palette::CocoaLight);

    // The clock: three chips, the chosen one white with its mark.
    GameObject* clockRow = Row("ClockRow", p.card, kFirstRow - kRowHeight, "assists.clock", 360);
    // Parallel to keys: the same index gives a chip's mode, which is passed to ChooseClock, and
    // its caption.
    const char* modes[] = {"normal", "double", "off"};
    const char* keys[] = {"assists.clock_normal", "assists.clock_double", "assists.clock_off"};
    for (int i = 0; i < 3; ++i) {
        // Counted back from the row's right edge, so the last chip ends 10 short of it: the
        // centres are at -405, -245 and -85, with gaps of 10 between chips.
        const float x = -(2 - i) * (kChip.x + 10) - kChip.x / 2 - 10;
        GameObject* b =
            MakeRect(std::string("Clock_") + modes[i], clockRow, {1, 0.5f}, {x, 0}, kChip);
        Image* face = AddImage(b, SlicedArt("ui/chip.svg", 40, 128, 128));
        auto* button = b->AddComponent<Button>();
        button->targetGraphic = face;
        // The handler outlives the loop, so it keeps its own copy of the mode.
        const std::string mode = modes[i];
        button->onClick.AddListener([c, mode] {
            if (c) c->ChooseClock(mode);
        });
        GameObject* mark =
            MakeRect("Mark", b, kCenter, {kChip.x / 2 - 12, kChip.y / 2 - 12}, {44, 44});
        // The mark lies over the chip's corner and sticks out by 10, so it must not take the
        // presses meant for the button.
        AddImage(mark, Art("ui/check.svg", {1, 1}, 64, 64))->raycastTarget = false;
        MakeKeyLabel("Name", b, kCenter, {0, 0}, {kChip.x - 20, kChip.y - 16}, keys[i], 36);
        controller->clockChips.emplace_back(button);
    }
    growth->AddRow(clockRow);

    // The switches, as the settings panel draws its vibration switch.
    controller->switchOn = Art("ui/switch_on.svg", {1, 1}, 128, 64);
    controller->switchOff = Art("ui/switch_off.svg", {1, 1}, 128, 64);
    // What one switch row needs: its object name and caption, the preference key, and the
    // functions that read and write the value. The motion row reads through Motion::Reduced but
    // writes the preference itself, as the text "true" or "false".
    struct Entry {
        const char* name;
        const char* captionKey;
        const char* key;
        std::function<bool()> read;
        std::function<void(bool)> write;
    };
    const Entry entries[] = {
        {"WarningRow", "assists.warning", PrefKey::OverflowWarning, &SavedPrefs::OverflowWarning,
         &SavedPrefs::SetOverflowWarning},
        {"GraceRow", "assists.grace", PrefKey::LongerGrace, &SavedPrefs::LongerGrace,
         &SavedPrefs::SetLongerGrace},
        {"RelaxedRow", "assists.relaxed", PrefKey::RelaxedFreePlay, &SavedPrefs::RelaxedFreePlay,
         &SavedPrefs::SetRelaxedFreePlay},
        {"MotionRow", "assists.motion", PrefKey::ReduceMotion, &Motion::Reduced,
         [](bool on) { PlayerPrefs::SetString(PrefKey::ReduceMotion, on ? "true" : "false"); }},
    };
    // Starts on the clock's row. The loop steps down before it places anything, so the switches
    // land at -495, -625, -755 and -885.
    float y = kFirstRow - kRowHeight;
    for (const Entry& e : entries) {
        y -= kRowHeight;
        GameObject* row = Row(e.name, p.card, y, e.captionKey, 620);
        growth->AddRow(row);
        GameObject* o = MakeRect("Switch", row, {1, 0.5f}, {-110, 0}, {176, kSwitchHeight});
        Image* track = AddImage(o, controller->switchOff);
        auto* button = o->AddComponent<Button>();
        button->targetGraphic = track;
        // The place this switch will take in the list, valid because one entry is pushed at the
        // end of each pass. An index also stays right when the vector grows and moves its
        // elements, as a pointer to one would not.
        const std::size_t index = controller->switches.size();
        button->onClick.AddListener([c, index] {
            if (c) c->Flip(index);
        });
        AssistsPanelController::Switch s;
        s.button = button;
        s.key = e.key;
        s.read = e.read;
        s.write = e.write;
        // Both knobs are made, 44 either side of the centre, and both are given to the controller.
        // Each is 76 wide in a track of 176, which leaves 6 at the outer end.
        for (const bool on : {true, false}) {
            GameObject* handle = MakeRect(on ? "HandleOn" : "HandleOff", o, kCenter,
                                          {on ? 44.0f : -44.0f, 1}, {76, 76});
            AddImage(handle, Art("ui/switch_knob.svg", {1, 1}, 64, 64))->raycastTarget = false;
            (on ? s.handleOn : s.handleOff) = handle;
        }
        controller->switches.push_back(std::move(s));
    }
    // The text size: four chips with the percentages the caption names.
    y -= kRowHeight;
    GameObject* sizeRow = Row("TextSizeRow", p.card, y, "assists.text_size", 340);
    growth->AddRow(sizeRow);
    // Taken from the table, so a new size gets a chip without a change here, but the row is full:
    // four chips reach 520 in from the right, just where the caption ends at 360 from the left.
    const int sizes = static_cast<int>(std::size(SavedPrefs::kTextSizes));
    for (int i = 0; i < sizes; ++i) {
        const int percent = SavedPrefs::kTextSizes[i];
        const float x = -(sizes - 1 - i) * (kSizeChip.x + 10) - kSizeChip.x / 2 - 10;
        GameObject* b =
            MakeRect("TextSize_" + std::to_string(percent), sizeRow, {1, 0.5f}, {x, 0}, kSizeChip);
        Image* face = AddImage(b, SlicedArt("ui/chip.svg", 40, 128, 128));
        auto* button = b->AddComponent<Button>();
        button->targetGraphic = face;
        button->onClick.AddListener([c, percent] {
            if (c) c->ChooseTextSize(percent);
        });
        GameObject* mark =
            MakeRect("Mark", b, kCenter, {kSizeChip.x / 2 - 12, kSizeChip.y / 2 - 12}, {44, 44});
        AddImage(mark, Art("ui/check.svg", {1, 1}, 64, 64))->raycastTarget = false;
        // Drawn at its own size: the chip shows the size it stands for.
        MakeLabel("Name", b, kCenter, {0, 0}, {kSizeChip.x - 20, kSizeChip.y - 16},
                  std::to_string(percent), 40);
        controller->textSizeChips.emplace_back(button);
    }
    // The card ends under the last row, as every panel ends under its last button.
    RectOf(p.card)->sizeDelta.y = -(y - kChip.y / 2) + kBelowLast;
    return controller;
}
