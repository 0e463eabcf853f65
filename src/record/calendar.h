// The calendar of the program: the Gregorian one. Two primitives turn a date into a
// count of days and back; every other rule of the calendar (leap years, month and
// year lengths) follows from them, so that no part of the program can disagree
// with another about a date.
#pragma once

#include <compare>
#include <cstdint>

namespace kesp {

struct CalendarDate {
    std::int32_t year;
    int month;  // 1 to 12
    int day;    // 1 to 31
    // In calendar order.
    friend constexpr auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// The number of the day: 0 is 1 January 1970, earlier days are negative. Valid for
// every date of the program's years, and far beyond.
constexpr std::int32_t dayNumber(std::int32_t year, int month, int day) {
    // Years taken to begin on 1 March, so that a leap day ends its year; 400-year eras.
    const std::int32_t y = year - (month <= 2 ? 1 : 0);
    const std::int32_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int32_t yearOfEra = y - era * 400;                                                  // 0 to 399
    const std::int32_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // 0 to 365
    const std::int32_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;   // 0 to 146096
    return era * 146097 + dayOfEra - 719468;
}

constexpr CalendarDate dateOfDay(std::int32_t number) {
    const std::int32_t z = number + 719468;
    const std::int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int32_t dayOfEra = z - era * 146097;  // 0 to 146096
    const std::int32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;                  // 0 to 399
    const std::int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // 0 to 365
    const std::int32_t shiftedMonth = (5 * dayOfYear + 2) / 153;                                    // 0 = March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Derived from the two above.
constexpr int daysInMonth(std::int32_t year, int month) {
    return static_cast<int>(month == 12 ? dayNumber(year + 1, 1, 1) - dayNumber(year, 12, 1)
                                        : dayNumber(year, month + 1, 1) - dayNumber(year, month, 1));
}
constexpr bool isLeapYear(std::int32_t year) { return daysInMonth(year, 2) == 29; }
constexpr int daysInYear(std::int32_t year) {
    return static_cast<int>(dayNumber(year + 1, 1, 1) - dayNumber(year, 1, 1));
}

static_assert(dayNumber(1970, 1, 1) == 0 && dateOfDay(-1).year == 1969);
static_assert(!isLeapYear(1900) && isLeapYear(2000) && isLeapYear(1896) && !isLeapYear(2039));

}  // namespace kesp
