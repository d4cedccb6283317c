// UTC dates and day numbers (the proleptic Gregorian calendar).
#include "platform/base/calendar.h"

#include <cstdio>
#include <ctime>

namespace Calendar {
namespace {

// Turns dates into a plain count of days and back, so that date arithmetic becomes integer
// addition. Text enters through Parse, which rejects impossible dates, and leaves through Format;
// AddDays and DaysBetween work on day numbers in between. Today prefers the text kept in
// GivenToday, which SetToday checks and stores, and otherwise converts the system clock.
bool Leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}

// The run's today, when it was given one (the program sets it once, from its options).
std::string& GivenToday() {
    static std::string given;
    return given;
}

}  // namespace

std::optional<Date> Parse(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const char c = text[static_cast<size_t>(starts[p] + i)];
            if (c < '0' || c > '9') return std::nullopt;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    const Date d{parts[0], parts[1], parts[2]};
    // The month is tested before DaysInMonth runs, because it indexes its table with m - 1.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > DaysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

std::string Format(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Howard Hinnant's days-from-civil and civil-from-days.
long DayNumber(const Date& date) {
    // The year is counted from March, which puts the leap day last: 2024-02-29 gives y 2023, mp 11
    // and doy 337 + 28 = 365.
    const long y = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first: y = -1 gives era -1 and
    // yoe 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long mp = (date.month + 9) % 12;
    const long doy = (153 * mp + 2) / 5 + date.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era is 4 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

Date FromDayNumber(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    // Leap days are taken out before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and stays in year 399; without the last term it would reach 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

std::optional<std::string> AddDays(const std::string& date, long days) {
    const std::optional<Date> d = Parse(date);
    if (!d) return std::nullopt;
    const Date later = FromDayNumber(DayNumber(*d) + days);
    if (later.year < 1 || later.year > 9999) return std::nullopt;
    return Format(later);
}

std::optional<long> DaysBetween(const std::string& from, const std::string& to) {
    const std::optional<Date> a = Parse(from), b = Parse(to);
    if (!a || !b) return std::nullopt;
    return DayNumber(*b) - DayNumber(*a);
}

std::string Today() {
    if (!GivenToday().empty()) return GivenToday();
    const std::time_t now = std::time(nullptr);
    // Rounds down before 1970: one second before the epoch is day -1, not day 0.
    return Format(FromDayNumber(static_cast<long>(now / 86400) - (now % 86400 < 0 ? 1 : 0)));
}

bool SetToday(const std::string& date) {
    if (!date.empty() && !Parse(date)) return false;
    GivenToday() = date;
    return true;
}

}  // namespace Calendar
