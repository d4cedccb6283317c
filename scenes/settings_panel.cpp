// The settings card: the volume rows, the vibration switch, the current language and a
// grid of twenty language buttons, sized for a finger.
#include "scenes/settings_panel.h"

#include <functional>
#include <string>

#include "frontend/assists_panel_controller.h"
#include "frontend/keys_panel_controller.h"
#include "frontend/panel_growth.h"
#include "frontend/settings_panel_controller.h"
#include "localization/language_button.h"
#include "localization/localization_manager.h"
#include "platform/graphics/tween_animation.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/slider.h"
#include "scenes/assists_panel.h"
#include "scenes/keys_panel.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kLeft{0, 0.5f};
constexpr float kCardWidth = 960;
constexpr float kBelowLast = 64;  // card under its last row of buttons, as every panel
constexpr float kFirstRow = -235;
constexpr float kRowHeight = 130;
constexpr int kColumns = 4;
constexpr Vector2 kLanguageButton{204, 130};
constexpr float kAssistsBand = 130;  // the assists button between vibration and language
constexpr float kGap = 10;

// An icon and a caption at the left of a row; the control goes on the right.
GameObject* Row(const std::string& name, GameObject* card, float y, const std::string& icon,
                const std::string& captionKey) {
    GameObject* row = MakeRect(name, card, kTop, {0, y}, {kCardWidth - 80, kRowHeight});
    AddImage(MakeRect("Icon", row, kLeft, {40, 0}, {76, 76}),
             Art("ui/" + icon + ".svg", {1, 1}, 128, 128), Palette::CocoaLight)
        ->raycastTarget = false;
    GameObject* caption =
        MakeKeyLabel("Caption", row, kLeft, {220, 0}, {250, kRowHeight}, captionKey, 44);
    caption->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
    return row;
}

// A slider as tall as the row, so a finger finds it; the track, its fill and the knob
// are drawn inside.
Slider* VolumeSlider(GameObject* row) {
    GameObject* o = MakeRect("Slider", row, {1, 0.5f}, {-250, 0}, {460, kRowHeight});
    AddImage(o, nullptr, Color(1, 1, 1, 0));  // the hit area
    auto* slider = o->AddComponent<Slider>();
    GameObject* track = MakeRect("Track", o, kCenter, {0, 0}, {460, 36});
    AddImage(track, SlicedArt("ui/slider_track.svg", 14, 256, 32))->raycastTarget = false;
    GameObject* fill = MakeStretch("Fill", track, 0);
    AddImage(fill, SlicedArt("ui/slider_track.svg", 14, 256, 32), Palette::Leaf)->raycastTarget =
        false;
    GameObject* slideArea = MakeRect("HandleArea", o, kCenter, {0, 0}, {460, kRowHeight});
    GameObject* knob = MakeRect("Handle", slideArea, kLeft, {0, 0}, {84, 84});
    auto* knobImage = AddImage(knob, Art("ui/slider_knob.svg", {1, 1}, 64, 64));
    knobImage->raycastTarget = false;
    slider->fillRect = RectOf(fill);
    slider->handleRect = RectOf(knob);
    slider->targetGraphic = knobImage;
    return slider;
}
}  // namespace

GameObject* BuildSettingsPanel(GameObject* canvas, SettingsPanelController* controller) {
    Panel p = MakeReopeningPanel("SettingsPanel", canvas, "settings.title", {kCardWidth, 1600});
    Ref<SettingsPanelController> c(controller);
    controller->settingsPanel = p.root;
    // Too narrow for a grown card, the rows put their controls under their captions, the
    // languages take fewer columns and the two buttons go one under the other.
    auto* growth = p.root->GetComponent<PanelGrowth>();
    growth->reflows = true;

    Button* close = MakeRoundButton("CloseButton", p.card, kTop, {kCardWidth / 2 - 70, -30}, 112,
                                    "close", Palette::CocoaLight, [c] {
                                        if (c) c->CloseSettings();
                                    });
    p.root->AddComponent<BackButton>()->button = close;

    // The slider held in `music` shows and sets the effects volume (see the controller).
    Slider* effects = VolumeSlider(Row("SoundRow", p.card, kFirstRow, "sound", "settings.sound"));
    effects->onValueChanged.AddListener([c](float v) {
        if (c) c->AdjustSoundVolume(v);
    });
    controller->music = effects;
    Slider* music =
        VolumeSlider(Row("MusicRow", p.card, kFirstRow - kRowHeight, "music", "settings.music"));
    music->onValueChanged.AddListener([c](float v) {
        if (c) c->AdjustMusicVolume(v);
    });
    controller->sound = music;

    GameObject* vibrationRow =
        Row("VibrationRow", p.card, kFirstRow - 2 * kRowHeight, "vibration", "settings.vibration");
    controller->vibrationButtonOn = Art("ui/switch_on.svg", {1, 1}, 128, 64);
    controller->vibrationButtonOff = Art("ui/switch_off.svg", {1, 1}, 128, 64);
    // An on/off switch at a row's right end: its face and two knobs, one shown at a time.
    auto makeSwitch = [&](GameObject* row, std::function<void()> click, Ref<Button>& button,
                          Ref<GameObject>& handleOn, Ref<GameObject>& handleOff) {
        GameObject* switchObject = MakeRect("Switch", row, {1, 0.5f}, {-120, 0}, {176, 88});
        Image* track = AddImage(switchObject, controller->vibrationButtonOff);
        auto* b = switchObject->AddComponent<Button>();
        b->targetGraphic = track;
        b->onClick.AddListener(std::move(click));
        button = b;
        for (const bool on : {true, false}) {
            GameObject* handle = MakeRect(on ? "HandleOn" : "HandleOff", switchObject, kCenter,
                                          {on ? 44.0f : -44.0f, 1}, {76, 76});
            AddImage(handle, Art("ui/switch_knob.svg", {1, 1}, 64, 64))->raycastTarget = false;
            (on ? handleOn : handleOff) = handle;
        }
    };
    makeSwitch(
        vibrationRow,
        [c] {
            if (c) c->ChangeVibrationStatus();
        },
        controller->vibrationButton, controller->vibrationHandleOn, controller->vibrationHandleOff);
    // The dropper's preview of the next candy; its caption is longer, and has the room up
    // to the switch.
    GameObject* previewRow =
        Row("NextCandyRow", p.card, kFirstRow - 3 * kRowHeight, "next", "settings.show_next");
    if (RectTransform* caption = RectOf(previewRow->FindChild("Caption"))) {
        caption->sizeDelta.x = 440;
        caption->SetAnchoredPosition({caption->anchoredPosition.x + 95, 0});
    }
    makeSwitch(
        previewRow,
        [c] {
            if (c) c->ChangePreviewStatus();
        },
        controller->previewButton, controller->previewHandleOn, controller->previewHandleOff);

    // The assists (clock, overflow warning, relaxed play, motion) have a panel of their own,
    // drawn over this one.
    AssistsPanelController* assists = BuildAssistsPanel(canvas);
    Ref<AssistsPanelController> a(assists);
    Button* assistsButton =
        MakeButton("AssistsButton", p.card, kTop, {-140, kFirstRow - 4 * kRowHeight - 5},
                   {540, 110}, "cream", "settings.assists", "assists", [a] {
                       if (a) a->Open();
                   });
    // The keys of a running game, on a panel of their own beside it.
    KeysPanelController* keys = BuildKeysPanel(canvas);
    Ref<KeysPanelController> k(keys);
    Button* keysButton =
        MakeButton("KeysButton", p.card, kTop, {275, kFirstRow - 4 * kRowHeight - 5}, {270, 110},
                   "cream", "keys.title", "", [k] {
                       if (k) k->Open();
                   });

    // The language in use, then a button per language: its flag, its own name and, as its
    // first child, the mark that only the current language's button shows.
    GameObject* languageRow =
        Row("LanguageRow", p.card, kFirstRow - 4 * kRowHeight - 20 - kAssistsBand, "language",
            "settings.language");
    GameObject* current = MakeRect("Current", languageRow, {1, 0.5f}, {-230, 0}, {420, 100});
    AddImage(current, SlicedArt("ui/well.svg", 64), Color(1, 1, 1, 0.8f))->raycastTarget = false;
    controller->languagesImage =
        AddImage(MakeRect("Flag", current, kLeft, {66, 0}, {96, 64}), nullptr);
    controller->languagesImage->raycastTarget = false;
    GameObject* name = MakeLabel("Name", current, kLeft, {250, 0}, {240, 90}, "", 40);
    name->GetComponent<Text>()->alignment = TextAnchor::MiddleLeft;
    name->GetComponent<Text>()->wrap = false;  // one line, smaller when it must be
    controller->languagesName = name->GetComponent<Text>();

    growth->AddGroup({assistsButton->gameObject(), keysButton->gameObject()}, 20);
    for (GameObject* row : {effects->gameObject()->parent(), music->gameObject()->parent(),
                            vibrationRow, previewRow, languageRow})
        growth->AddRow(row);

    const auto& languages = LocalizationManager::LanguageCodes;
    const int rows = (static_cast<int>(languages.size()) + kColumns - 1) / kColumns;
    const float gridTop = kFirstRow - 4 * kRowHeight - 85 - kAssistsBand;
    const float gridHeight = rows * (kLanguageButton.y + kGap) - kGap;
    GameObject* grid = MakeRect("Languages", p.card, kTop, {0, gridTop - gridHeight / 2},
                                {kCardWidth - 80, gridHeight});
    for (int i = 0; i < static_cast<int>(languages.size()); ++i) {
        const std::string& language = languages[static_cast<size_t>(i)].name;
        const float x = (i % kColumns - (kColumns - 1) * 0.5f) * (kLanguageButton.x + kGap);
        const float y = -(i / kColumns) * (kLanguageButton.y + kGap) - kLanguageButton.y / 2;
        GameObject* b = MakeRect(language, grid, kTop, {x, y}, kLanguageButton);
        // A pale tile that reads as pressable; the current language's is tinted mint.
        Image* face = AddImage(b, SlicedArt("ui/language_chip.svg", 40, 128, 128));
        auto* button = b->AddComponent<Button>();
        button->targetGraphic = face;
        GameObject* mark = MakeRect(
            "Mark", b, kCenter, {kLanguageButton.x / 2 - 14, kLanguageButton.y / 2 - 14}, {54, 54});
        AddImage(mark, Art("ui/check.svg", {1, 1}, 64, 64))->raycastTarget = false;
        mark->SetActive(false);
        auto sprite = Art("flags/" + language + ".svg", {1, 1}, 120, 80);
        // Clear of the tile's rim, so a flag with a white top (Poland's) does not hide it.
        AddImage(MakeRect("Flag", b, kCenter, {0, 31}, {72, 48}), sprite)->raycastTarget = false;
        // Room for a name on two lines ("Bahasa Indonesia") at its full size, clear of the
        // border.
        MakeKeyLabel("Name", b, kCenter, {0, -22}, {kLanguageButton.x - 16, 72},
                     LocalizationManager::LanguageNameKey(language), 28);
        auto* languageButton = b->AddComponent<LanguageButton>();
        languageButton->language = language;
        languageButton->languageIndex = i;
        controller->languagesSprite.push_back(sprite);
        controller->languagesButtons.emplace_back(button);
    }
    growth->AddGrid(grid, kGap);
    // The grid's last row closes the card.
    RectOf(p.card)->sizeDelta.y = -(gridTop - gridHeight) + kBelowLast;
    return p.root;
}
