// The dates of a record brought in: the forms they are written in, the calendar
// they must name, and which way round day and month are when the form does not say.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/calendar.h"

namespace kesp {

// YYYY-MM-DD.
std::string isoText(const CalendarDate& date);

// How dates that put two numbers before the year are to be read.
enum class DateOrder { Detect, Iso, DayFirst, MonthFirst };

// A date as written, before its order is known: year first (YYYY-MM-DD, also with
// slashes or points), or two numbers before a year of four digits (DD/MM/YYYY or
// MM/DD/YYYY, with slashes, points or hyphens).
struct WrittenDate {
    bool yearFirst = false;
    int year = 0;
    int first = 0;   // year first: the month
    int second = 0;  // year first: the day
};

// The date of a cell, with or without a time of day after a "T" or blanks
// (HH:MM, HH:MM:SS, fractions of a second, "Z" or an offset); nullopt for any
// other text. Blanks around the cell are ignored.
std::optional<WrittenDate> readWrittenDate(std::string_view cell);

// The day the date names in the given order (DayFirst or MonthFirst for dates
// with two numbers before the year; Iso takes only dates with the year first);
// nullopt when there is no such day in the Gregorian calendar.
std::optional<CalendarDate> calendarDate(const WrittenDate& date, DateOrder order);

// What the dates of a file say about the order of day and month: a number above
// 12 settles it. Dates whose two numbers are equal read the same either way.
class DateOrderEvidence {
public:
    void add(const WrittenDate& date, std::int64_t line);

    enum class Finding { Settled, Ambiguous, Conflicting };
    Finding finding() const;
    // Settled: the order (DayFirst also when no date needs one).
    DateOrder order() const {
        return dayFirstLine_ > 0 || monthFirstLine_ == 0 ? DateOrder::DayFirst : DateOrder::MonthFirst;
    }
    // The first line that shows day first, month first, or either (0: none).
    std::int64_t dayFirstLine() const { return dayFirstLine_; }
    std::int64_t monthFirstLine() const { return monthFirstLine_; }
    std::int64_t openLine() const { return openLine_; }

private:
    std::int64_t dayFirstLine_ = 0;
    std::int64_t monthFirstLine_ = 0;
    std::int64_t openLine_ = 0;
};

}  // namespace kesp
