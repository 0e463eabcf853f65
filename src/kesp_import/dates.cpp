/*
 * Turns the text of a cell into a calendar date in two steps, because 03/04/2024 cannot be settled
 * from one cell. readWrittenDate splits the text into numbers and notes only whether the year came
 * first; calendarDate then applies an order and rejects days that do not exist. Between the two,
 * DateOrderEvidence can be fed the written dates of many lines to find out which order they show.
 * The parsing helpers share one string view by reference, and each removes from its front what it
 * accepts, so their calls must follow the order of the text.
 */
#include "kesp_import/dates.h"

#include <charconv>

#include "text/diagnostic.h"
#include "text/numbers.h"

namespace kesp {

namespace {

// Up to `most` digits at the front of `text`, taken off it: their value, or
// nullopt when there are none or more; `count` tells how many there were.
std::optional<int> takeDigits(std::string_view& text, std::size_t most, std::size_t& count) {
    // All leading digits are counted before the limit is applied, so "20245" with `most` 4 is
    // refused rather than read as 2024 with a 5 left over. On refusal `text` is unchanged. Callers
    // ask for at most nine digits, which always fit an int.
    count = 0;
    while (count < text.size() && isDigit(text[count])) ++count;
    if (count == 0 || count > most) return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + count, value);
    text.remove_prefix(count);
    return value;
}

bool takeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// Exactly two digits, at most `limit`.
bool takeTwoDigits(std::string_view& text, int limit) {
    if (text.size() < 2 || !isDigit(text[0]) || !isDigit(text[1])) return false;
    const int value = (text[0] - '0') * 10 + (text[1] - '0');
    text.remove_prefix(2);
    return value <= limit;
}

// A time of day: HH:MM[:SS[.fraction]], then "Z" or an offset +HH[[:]MM], or nothing.
bool isTimeOfDay(std::string_view text) {
    if (!takeTwoDigits(text, 23) || !takeChar(text, ':') || !takeTwoDigits(text, 59)) return false;
    if (takeChar(text, ':')) {
        // 60 is let through for a leap second, as in 23:59:60.
        if (!takeTwoDigits(text, 60)) return false;
        if (takeChar(text, '.')) {
            std::size_t count = 0;
            if (!takeDigits(text, 9, count)) return false;
        }
    }
    if (takeChar(text, 'Z')) return text.empty();
    if (takeChar(text, '+') || takeChar(text, '-')) {
        if (!takeTwoDigits(text, 23)) return false;
        takeChar(text, ':');
        if (!text.empty() && !takeTwoDigits(text, 59)) return false;
    }
    return text.empty();
}

}  // namespace

// Numbers are padded with zeros to their width but never cut: year 987, month 3, day 5 gives
// "0987-03-05".
std::string isoText(const CalendarDate& date) {
    char text[16];
    char* p = text;
    auto put = [&p](int value, int width) {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        for (auto length = end - digits; length < width; ++length) *p++ = '0';
        for (const char* d = digits; d < end; ++d) *p++ = *d;
    };
    put(date.year, 4);
    *p++ = '-';
    put(date.month, 2);
    *p++ = '-';
    put(date.day, 2);
    return std::string(text, p);
}

std::optional<WrittenDate> readWrittenDate(std::string_view cell) {
    std::string_view text = trimmedBlanks(cell);
    std::size_t firstCount = 0, secondCount = 0, thirdCount = 0;
    const auto a = takeDigits(text, 4, firstCount);
    if (!a || text.empty()) return std::nullopt;
    const char separator = text.front();
    if (separator != '-' && separator != '/' && separator != '.') return std::nullopt;
    text.remove_prefix(1);
    const auto b = takeDigits(text, 2, secondCount);
    // The second separator must equal the first, so "2024-03/05" is no date.
    if (!b || !takeChar(text, separator)) return std::nullopt;
    // Up to four digits, since this may be a day or a year; the digit counts decide below.
    const auto c = takeDigits(text, 4, thirdCount);
    if (!c) return std::nullopt;
    // The time of day, after a "T" or blanks.
    if (!text.empty()) {
        if (text.front() != 'T' && text.front() != ' ') return std::nullopt;
        text.remove_prefix(1);
        if (!isTimeOfDay(trimmedBlanks(text))) return std::nullopt;
    }
    // "2024-3-5" has counts 4 and 1 and is year first; "5/3/2024" has 1 and 4 and keeps 5 and 3 in
    // written order. "24-03-05" fits neither form and gives nullopt.
    if (firstCount == 4 && thirdCount <= 2) return WrittenDate{true, *a, *b, *c};
    if (firstCount <= 2 && thirdCount == 4) return WrittenDate{false, *c, *a, *b};
    return std::nullopt;
}

// With the year first, `order` has no effect. Otherwise 3 and 4 become March 4 under MonthFirst
// and 3 April under DayFirst; Detect is treated like DayFirst here.
std::optional<CalendarDate> calendarDate(const WrittenDate& date, DateOrder order) {
    if (!date.yearFirst && order == DateOrder::Iso) return std::nullopt;
    const bool monthFirst = date.yearFirst || order == DateOrder::MonthFirst;
    const CalendarDate day{date.year, monthFirst ? date.first : date.second, monthFirst ? date.second : date.first};
    // The month is checked before daysInMonth is called, so that function only gets 1 to 12.
    if (day.year < 1 || day.month < 1 || day.month > 12 || day.day < 1 || day.day > daysInMonth(day.year, day.month))
        return std::nullopt;
    return day;
}

// Only the first line of each kind is kept, and 0 means none, so `line` must count from 1. 25/03
// shows day first, 03/25 month first, 03/04 leaves it open, and 05/05 is not recorded.
void DateOrderEvidence::add(const WrittenDate& date, std::int64_t line) {
    if (date.yearFirst) return;
    auto isMonth = [](int n) { return n >= 1 && n <= 12; };
    auto isDayOnly = [](int n) { return n > 12 && n <= 31; };
    // A date that no order makes real is no evidence; reading it fails later.
    if (isDayOnly(date.first) && isMonth(date.second)) {
        if (dayFirstLine_ == 0) dayFirstLine_ = line;
    } else if (isMonth(date.first) && isDayOnly(date.second)) {
        if (monthFirstLine_ == 0) monthFirstLine_ = line;
    } else if (isMonth(date.first) && isMonth(date.second) && date.first != date.second) {
        if (openLine_ == 0) openLine_ = line;
    }
}

// Open dates matter only when no line settles the order; a single 25/03 outweighs any number of
// 03/04.
DateOrderEvidence::Finding DateOrderEvidence::finding() const {
    if (dayFirstLine_ > 0 && monthFirstLine_ > 0) return Finding::Conflicting;
    if (dayFirstLine_ == 0 && monthFirstLine_ == 0 && openLine_ > 0) return Finding::Ambiguous;
    return Finding::Settled;
}

}  // namespace kesp
