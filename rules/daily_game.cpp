// The daily game's rules and its saved record.
#include "rules/daily_game.h"

#include <algorithm>

#include "platform/base/calendar.h"
#include "platform/base/pref_store.h"
#include "platform/scene/scene.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "rules/game_mode.h"
#include "rules/game_recorder.h"

namespace DailyGame {

// Decides whether a daily game is the day's counted try and keeps the streak, last score and best
// of those tries. The rules take a record and return an answer or a changed copy; Load and Save
// are what touch the preferences. A counted game asks Counts, saves the result of BeginTry as it
// starts, then saves ScoreTry as the score rises. Once BeginTry is saved, Counts is false for that
// day.
bool Counts(const DailyRecord& record, const std::string& date, const std::string& today) {
    if (date != today || !Calendar::Parse(today)) return false;
    if (record.lastDate.empty()) return true;
    const std::optional<long> since = Calendar::DaysBetween(record.lastDate, today);
    // A saved date that is no date counts as none; one today or later has had its try.
    return !since || *since > 0;
}

DailyRecord BeginTry(const DailyRecord& record, const std::string& date) {
    DailyRecord next = record;
    const std::optional<long> since = Calendar::DaysBetween(record.lastDate, date);
    // A last try on 2027-01-02 and a date of 2027-01-03 differ by 1, so a streak of 4 becomes 5. A
    // longer gap or an unreadable last date starts again at 1.
    next.streak = since && *since == 1 ? std::max(record.streak, 0) + 1 : 1;
    next.lastDate = date;
    next.lastScore = 0;
    return next;
}

DailyRecord ScoreTry(const DailyRecord& record, int score) {
    DailyRecord next = record;
    next.lastScore = std::max(record.lastScore, score);
    next.best = std::max(record.best, next.lastScore);
    return next;
}

int StreakOn(const DailyRecord& record, const std::string& today) {
    const std::optional<long> since = Calendar::DaysBetween(record.lastDate, today);
    if (!since) return 0;
    // Played today or yesterday: the run goes on (a clock set back breaks nothing).
    return *since <= 1 ? std::max(record.streak, 0) : 0;
}

bool PlayedToday(const DailyRecord& record, const std::string& today) {
    // A last date later than today also reads as played, because Counts refuses it.
    return !record.lastDate.empty() && !Counts(record, today, today);
}

std::string GroupedScore(int score) {
    const bool negative = score < 0;
    // Widened before negating, since the smallest int has no positive int counterpart.
    std::string digits = std::to_string(negative ? -static_cast<long long>(score) : score);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: in 1932 that is i = 1, with
        // three left.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string ShareLine(const std::string& date, int score) {
    return "Sugarfall daily " + date + " \u00B7 " + GroupedScore(score);
}

DailyRecord Load() {
    DailyRecord r;
    r.lastDate = PlayerPrefs::GetString(PrefKey::DailyDate);
    if (!Calendar::Parse(r.lastDate)) r.lastDate.clear();
    r.lastScore = std::max(0, PlayerPrefs::GetInt(PrefKey::DailyScore, 0));
    r.best = std::max(0, PlayerPrefs::GetInt(PrefKey::DailyBest, 0));
    r.streak = std::max(0, PlayerPrefs::GetInt(PrefKey::DailyStreak, 0));
    return r;
}

void Save(const DailyRecord& record) {
    PlayerPrefs::SetString(PrefKey::DailyDate, record.lastDate);
    PlayerPrefs::SetInt(PrefKey::DailyScore, record.lastScore);
    PlayerPrefs::SetInt(PrefKey::DailyBest, record.best);
    PlayerPrefs::SetInt(PrefKey::DailyStreak, record.streak);
}

void Play(const std::string& date) {
    GameController::TargetName.clear();
    // Must come before the load: the new scene's BeginDaily asks the recorder for this date.
    GameRecorder::PlayDailyNext(date);
    SceneManager::LoadScene(SceneName::FreeMode);
}

}  // namespace DailyGame
