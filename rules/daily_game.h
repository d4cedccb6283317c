// The daily game: a free game whose candies come from the UTC date, the same for every
// player that day. The first game of a day is its counted try; later games that day are
// practice. The saves keep the day of the last counted try with its score, the best
// counted score and the run of days in a row with a counted try (the streak).
//
// The rules are plain functions over a DailyRecord and a date, so they are checked for any
// day without a clock; DailyGame::Load and Save read and write the saved keys.
#pragma once

#include <string>

struct DailyRecord {
    std::string lastDate;  // "YYYY-MM-DD" of the last counted try, "" before the first
    int lastScore = 0;     // that try's score
    int best = 0;          // the best score of any counted try
    int streak = 0;        // days in a row, ending with lastDate, each with a counted try
    bool operator==(const DailyRecord&) const = default;
};

namespace DailyGame {

// Whether a game of this date started today counts: only today's game, and only while
// today has no counted try yet. A date before the last counted try (a clock set back) is
// never counted again.
bool Counts(const DailyRecord& record, const std::string& date, const std::string& today);

// The record once a counted try of `date` begins: its score 0, the streak one longer when
// the last counted try was the day before, else 1.
DailyRecord BeginTry(const DailyRecord& record, const std::string& date);
// The counted try's score so far (it only rises), and the best with it.
DailyRecord ScoreTry(const DailyRecord& record, int score);

// The streak as it stands today: the saved one while its last day is today or yesterday,
// else 0 (a day was missed).
int StreakOn(const DailyRecord& record, const std::string& today);
// Whether today's counted try has been played.
bool PlayedToday(const DailyRecord& record, const std::string& today);

// "1932" as "1,932": groups of three, as the share line writes every score.
std::string GroupedScore(int score);
// "Sugarfall daily 2027-01-03 · 1,932", the text a player shares.
std::string ShareLine(const std::string& date, int score);

// The saved record, and writing it back (the preference store's usual writer).
DailyRecord Load();
void Save(const DailyRecord& record);

// Starts the daily game of `date` (today's from the menu): the free game's scene with the
// date's seed. Practice or counted is decided as it begins.
void Play(const std::string& date);

}  // namespace DailyGame
