// Dates of the UTC calendar, as the daily game counts them: "YYYY-MM-DD" text, a day
// number for counting days between two dates, and today's date. Today is the system
// clock's UTC date unless the run was told another (--today, the page's today=), so a
// check can play any day, its next day, a month's or a year's end.
#pragma once

#include <optional>
#include <string>

namespace Calendar {

struct Date {
    int year = 1970, month = 1, day = 1;
    bool operator==(const Date&) const = default;
};

// "2027-01-03": four digits, two, two, with a real month and a day of that month (leap
// years counted); anything else is no date.
std::optional<Date> Parse(const std::string& text);
std::string Format(const Date& date);  // "2027-01-03"

// Days since 1970-01-01 (negative before it), and back.
long DayNumber(const Date& date);
Date FromDayNumber(long days);

// The date `days` after (or before) the given one; nothing for a text that is no date.
std::optional<std::string> AddDays(const std::string& date, long days);
// Days from `from` to `to` (positive when `to` is later); nothing when either is no date.
std::optional<long> DaysBetween(const std::string& from, const std::string& to);

// Today's UTC date as "YYYY-MM-DD": the one the run was given, else the system clock's.
std::string Today();
// The run's "today" instead of the system clock's ("" goes back to the clock); false, and
// nothing changes, for a text that is no date.
bool SetToday(const std::string& date);

}  // namespace Calendar
