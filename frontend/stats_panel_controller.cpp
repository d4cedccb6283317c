// Showing the player's statistics, and watching a mode's best game from them.
#include "frontend/stats_panel_controller.h"

#include <algorithm>

#include "localization/localization_manager.h"
#include "platform/base/trace.h"
#include "platform/ui/accessible_mirror.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "rules/player_stats.h"

namespace {
// The current language's text of a key, with each "{name}" in it replaced.
std::string Fill(const char* key, std::initializer_list<std::pair<const char*, int>> values) {
    std::string text = LocalizationManager::instance
                           ? LocalizationManager::instance->GetLocalizedValue(key)
                           : std::string();
    for (const auto& [name, value] : values) {
        const std::string mark = std::string("{") + name + "}";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), std::to_string(value));
    }
    return text;
}

void Set(const Ref<Text>& label, const std::string& text) {
    if (label) label->text = text;
}

// A count that has not begun yet shows as a dash, not as a 0 that looks like a result.
constexpr const char* kNone = "–";
}  // namespace

std::string StatsPanelController::TimeText(int seconds) {
    const int minutes = std::max(0, seconds) / 60;
    if (minutes < 60) return Fill("stats.time_minutes", {{"m", minutes}});
    return Fill("stats.time_hours", {{"h", minutes / 60}, {"m", minutes % 60}});
}

void StatsPanelController::Refresh() {
    const PlayerStatsSnapshot s = PlayerStats::Read();
    for (int m = 0; m < 3; ++m) {
        const GameMode mode = static_cast<GameMode>(m);
        const ModeStats& stats = s.of(mode);
        const ModeRow& row = rows[m];
        Set(row.games, std::to_string(stats.games));
        Set(row.wins, std::to_string(stats.wins));
        if (stats.best <= 0)
            Set(row.best, kNone);
        else if (mode == GameMode::TimeChallenge)
            Set(row.best, GameController::ClockText(stats.best));
        else
            Set(row.best, std::to_string(stats.best));
        if (row.watch)
            row.watch->interactable = GameRecorder::HasKept(GameRecorder::BestFileName(mode));
    }
    Set(merges, std::to_string(s.merges));
    Set(timePlayed, TimeText(s.secondsPlayed));
    Set(dailyStreak, std::to_string(s.dailyStreak));
    // The tier's picture: 2 is the first, 1024 the tenth.
    int tier = -1;
    for (int v = s.biggestCandy; v > 1; v >>= 1) ++tier;
    const bool any = tier >= 0 && tier < static_cast<int>(candies.size());
    if (biggestCandy) {
        biggestCandy->sprite = any ? candies[static_cast<size_t>(tier)] : nullptr;
        biggestCandy->SetEnabled(any);
    }
    Set(biggestValue, any ? std::to_string(s.biggestCandy) : kNone);
    // On the candy the number is white and outlined, as on the board; alone, the dash is ink.
    if (biggestValue) {
        biggestValue->color = any ? Color::White() : dashInk;
        biggestValue->outlineWidth = any ? 5 : 0;
    }
}

void StatsPanelController::Open() {
    if (!panel || panel->activeSelf()) return;
    if (SFXController::Instance) SFXController::Instance->PlayClick();
    Refresh();
    panel->SetActive(true);
    // A screen reader hears the numbers, which no control names.
    AccessibleMirror::AnnouncePanel(panel.get());
    PlayerStats::TraceShown(PlayerStats::Read());
}

void StatsPanelController::Close() {
    if (!panel || !panel->activeSelf()) return;
    if (SFXController::Instance) SFXController::Instance->PlayClickBack();
    panel->SetActive(false);
    Trace::Emit("stats", {{"action", "closed"}});
}

bool StatsPanelController::IsOpen() const {
    return panel && panel->activeSelf();
}

void StatsPanelController::WatchBest(GameMode mode) {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
    GameRecorder::WatchKept(GameRecorder::BestFileName(mode));
}
