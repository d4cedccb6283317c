// The statistics card: a row for each mode (its name, the games played, won and its best,
// and a button that watches that best game), a row for every game together (the biggest
// candy with its picture, the merges, the time played, the daily streak), and a button that
// closes it.
#include "scenes/stats_panel.h"

#include <string>

#include "frontend/stats_panel_controller.h"
#include "platform/ui/key_navigation.h"
#include "scenes/scene_kit.h"

using namespace Kit;

namespace {
constexpr Vector2 kTop{0.5f, 1}, kCenter{0.5f, 0.5f}, kLeft{0, 0.5f};
constexpr float kCardWidth = 960;
constexpr float kRowWidth = kCardWidth - 80;
constexpr float kFirstRow = -150;  // under the ribbon
constexpr float kModeRow = 250, kTotalsRow = 290, kGap = 20;
constexpr Vector2 kWatch{250, 104};
constexpr Vector2 kClose{520, 140};
constexpr float kBelowLast = 64;

// A number with its caption under it; the number's label is the one code fills.
Text* Cell(GameObject* row, const std::string& name, Vector2 at, float width,
           const std::string& captionKey) {
    Text* value =
        MakeLabel(name, row, kLeft, {at.x, at.y + 26}, {width, 76}, "", 58, Palette::Cocoa)
            ->GetComponent<Text>();
    value->wrap = false;
    // Two lines for a long caption, under the number.
    Text* caption = MakeKeyLabel(name + "Caption", row, kLeft, {at.x, at.y - 50}, {width - 10, 76},
                                 captionKey, 32, Palette::CocoaLight)
                        ->GetComponent<Text>();
    caption->alignment = TextAnchor::UpperCenter;
    caption->lineSpacing = 0.9f;
    return value;
}

GameObject* Row(const std::string& name, GameObject* card, float y, float height) {
    GameObject* row = MakeRect(name, card, kTop, {0, y - height / 2}, {kRowWidth, height});
    AddImage(row, SlicedArt("ui/well.svg", 64))->raycastTarget = false;
    return row;
}
}  // namespace

StatsPanelController* BuildStatsPanel(GameObject* canvas) {
    float y = kFirstRow;
    Panel p = MakeReopeningPanel("StatsPanel", canvas, "stats.title", {kCardWidth, 1500});
    auto* controller = GameObject::Create("Stats")->AddComponent<StatsPanelController>();
    controller->panel = p.root;
    Ref<StatsPanelController> c(controller);

    struct Mode {
        const char* row;
        const char* nameKey;
        const char* bestKey;
        bool wins;
        const char* watchName;  // what a screen reader says for the row's watch button
    };
    const Mode modes[3] = {
        {"FreeModeRow", "menu.free_play", "stats.best", false, "stats.watch_free"},
        {"TimeBasedRow", "menu.time_challenge", "stats.quickest", true, "stats.watch_time"},
        {"LevelsRow", "menu.levels", "stats.best", true, "stats.watch_levels"},
    };
    // Three cells of this width fit left of the watch button.
    const float cell = (kRowWidth - kWatch.x - 60) / 3;
    for (int m = 0; m < 3; ++m) {
        GameObject* row = Row(modes[m].row, p.card, y, kModeRow);
        Text* title = MakeKeyLabel("Name", row, kLeft, {30 + (kRowWidth - 60) / 2, 76},
                                   {kRowWidth - 60, 60}, modes[m].nameKey, 40, Palette::Cocoa)
                          ->GetComponent<Text>();
        title->alignment = TextAnchor::MiddleLeft;
        title->wrap = false;
        StatsPanelController::ModeRow& fill = controller->rows[m];
        float x = 20 + cell / 2;
        fill.games = Cell(row, "Games", {x, -24}, cell, "stats.games");
        x += cell;
        if (modes[m].wins) {
            fill.wins = Cell(row, "Wins", {x, -24}, cell, "stats.wins");
            x += cell;
        }
        fill.best = Cell(row, "Best", {x, -24}, cell, modes[m].bestKey);
        const GameMode mode = static_cast<GameMode>(m);
        fill.watch = MakeButton("WatchButton", row, {1, 0.5f}, {-kWatch.x / 2 - 24, -20}, kWatch,
                                "blue", "stats.watch", "", [c, mode] {
                                    if (c) c->WatchBest(mode);
                                });
        fill.watch->accessibleKey = modes[m].watchName;
        y -= kModeRow + kGap;
    }

    GameObject* totals = Row("TotalsRow", p.card, y, kTotalsRow);
    const float quarter = (kRowWidth - 40) / 4;
    const auto at = [quarter](int i) { return 20 + quarter * (i + 0.5f); };
    controller->candies = CandyPack("classic", {1, 1});
    GameObject* picture = MakeRect("BiggestCandy", totals, kLeft, {at(0), 52}, {120, 120});
    controller->biggestCandy = AddImage(picture, nullptr);
    controller->biggestCandy->raycastTarget = false;
    // The candy's number stands on it, as on the board.
    Text* value =
        MakeLabel("Biggest", totals, kLeft, {at(0), 52}, {quarter, 76}, "", 50, Color::White())
            ->GetComponent<Text>();
    value->outlineWidth = 5;
    value->outlineColor = Color(0.24f, 0.14f, 0.1f, 0.85f);
    value->wrap = false;
    controller->biggestValue = value;
    controller->dashInk = Palette::Cocoa;
    Text* biggestCaption =
        MakeKeyLabel("BiggestCaption", totals, kLeft, {at(0), -66}, {quarter - 10, 90},
                     "stats.biggest", 32, Palette::CocoaLight)
            ->GetComponent<Text>();
    biggestCaption->lineSpacing = 0.9f;
    controller->merges = Cell(totals, "Merges", {at(1), -10}, quarter, "stats.merges");
    controller->timePlayed = Cell(totals, "TimePlayed", {at(2), -10}, quarter, "stats.time");
    controller->dailyStreak = Cell(totals, "DailyStreak", {at(3), -10}, quarter, "stats.streak");
    y -= kTotalsRow + 40;

    Button* close = MakeButton("CloseButton", p.card, kTop, {0, y - kClose.y / 2}, kClose, "green",
                               "common.close", "", [c] {
                                   if (c) c->Close();
                               });
    p.root->AddComponent<BackButton>()->button = close;
    RectOf(p.card)->sizeDelta.y = -(y - kClose.y) + kBelowLast;
    return controller;
}
