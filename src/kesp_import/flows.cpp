#include "kesp_import/flows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "text/diagnostic.h"
#include "text/numbers.h"

namespace kesp {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The cfs in one unit.
double cfsPer(FlowUnit unit) {
    switch (unit) {
        case FlowUnit::Cfs: return 1.0;
        case FlowUnit::CubicMetresPerSecond: return 35.3146667;
        case FlowUnit::LitresPerSecond: return 0.0353146667;
    }
    return 1.0;
}

// Cells that mean the value is missing, in any letter case: the usual marks of
// tables and the qualifier words that agency records write in place of a flow
// (ice, equipment failure, backwater, discontinued, seasonal, maintenance, and
// stars for an unpublished value).
constexpr std::array<std::string_view, 15> kNoFlowWords = {"NA",  "N/A", "#N/A", "NaN", "null", "none", "-",  "--",
                                                           "Ice", "Eqp", "Bkw",  "Dis", "Ssn",  "Mnt",  "***"};

bool isNoFlowWord(std::string_view cell) {
    return std::any_of(kNoFlowWords.begin(), kNoFlowWords.end(),
                       [cell](std::string_view w) { return equalsIgnoringCase(cell, w); });
}

// -99, -999, -9999.0 and the like: a sentinel rather than a flow below zero.
bool isNinesSentinel(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(1, point == std::string_view::npos ? std::string_view::npos : point - 1);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    return text.front() == '-' && whole.size() >= 2 && whole.find_first_not_of('9') == std::string_view::npos &&
           decimals.find_first_not_of("09") == std::string_view::npos;
}

// Plain digits with at most one point: kesp reads such a flow as written.
bool passesAsWritten(std::string_view text) {
    return text.size() <= LONGEST_FLOW_TEXT && isPlainNumber(text) && text.front() != '+' && text.front() != '-';
}

}  // namespace

std::optional<FlowUnit> flowUnitNamed(std::string_view name) {
    for (std::string_view cfs : {"cfs", "ft3/s", "ft^3/s"})
        if (equalsIgnoringCase(name, cfs)) return FlowUnit::Cfs;
    for (std::string_view cms : {"m3/s", "m^3/s", "cms"})
        if (equalsIgnoringCase(name, cms)) return FlowUnit::CubicMetresPerSecond;
    if (equalsIgnoringCase(name, "l/s")) return FlowUnit::LitresPerSecond;
    return std::nullopt;
}

std::string_view unitText(FlowUnit unit) {
    switch (unit) {
        case FlowUnit::Cfs: return "cfs";
        case FlowUnit::CubicMetresPerSecond: return "m3/s";
        case FlowUnit::LitresPerSecond: return "l/s";
    }
    return "cfs";
}

std::optional<WrittenNumber> readWrittenNumber(std::string_view text, bool decimalComma) {
    // The text checked here, so that from_chars sees only this form (it would also
    // take "nan" and "inf").
    std::string number(text);
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    bool point = false;
    int digits = 0, significant = 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (isDigit(c)) {
            ++digits;
            if (c != '0' || significant > 0) ++significant;
        } else if (!point && (c == '.' || (decimalComma && c == ','))) {
            point = true;
            number[i] = '.';
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < number.size() && (number[j] == '+' || number[j] == '-')) ++j;
        const std::size_t exponentDigits = j;
        while (j < number.size() && isDigit(number[j])) ++j;
        if (j == exponentDigits) return std::nullopt;
        i = j;
    }
    if (i != number.size()) return std::nullopt;
    // from_chars takes no leading plus.
    const char* begin = number.data() + (number.front() == '+' ? 1 : 0);
    WrittenNumber result;
    const auto [end, error] = std::from_chars(begin, number.data() + number.size(), result.value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(result.value))
        return std::nullopt;
    result.significantDigits = result.value == 0 ? 0 : significant;
    return result;
}

std::string plainDecimal(double value, int digits) {
    if (value == 0) return "0";
    digits = std::clamp(digits, 1, 17);
    // The digits, correctly rounded, and the power of ten of the first: d.ddde±XX.
    char scientific[48];
    const auto end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, digits - 1).ptr;
    const std::string_view written(scientific, static_cast<std::size_t>(end - scientific));
    const std::size_t e = written.find('e');
    int exponent = 0;
    const char* exponentText = written.data() + e + 1 + (written[e + 1] == '+' ? 1 : 0);
    std::from_chars(exponentText, end, exponent);
    std::string mantissa;
    for (char c : written.substr(0, e))
        if (isDigit(c)) mantissa += c;
    std::string text = value < 0 ? "-" : "";
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += mantissa;
    } else if (static_cast<std::size_t>(exponent) + 1 >= mantissa.size()) {
        text += mantissa;
        text.append(static_cast<std::size_t>(exponent) + 1 - mantissa.size(), '0');
    } else {
        text += mantissa.substr(0, static_cast<std::size_t>(exponent) + 1);
        text += '.';
        text += mantissa.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return text;
}

FlowCell readFlowCell(std::string_view cell, FlowUnit unit, bool decimalComma) {
    const std::string_view text = trimmedBlanks(cell);
    if (text.empty()) return {FlowCell::Kind::NoFlow, "empty"};
    if (isNoFlowWord(text)) return {FlowCell::Kind::NoFlow, std::string(text)};
    const auto number = readWrittenNumber(text, decimalComma);
    if (!number) return {FlowCell::Kind::Unreadable, "neither a number nor a mark of a day without a flow"};
    if (number->value < 0) return {FlowCell::Kind::NoFlow, isNinesSentinel(text) ? std::string(text) : "negative"};
    if (unit == FlowUnit::Cfs && passesAsWritten(text)) return {FlowCell::Kind::Flow, std::string(text)};
    // One digit would round a converted flow by up to a fifth (0.5 m3/s is 17.66
    // cfs: 20 is 13 per cent off, 18 is 2); two keep it within about 3 per cent.
    const int digits = unit == FlowUnit::Cfs ? number->significantDigits : std::max(number->significantDigits, 2);
    const double cfs = number->value * cfsPer(unit);
    std::string flow = std::isfinite(cfs) ? plainDecimal(cfs, digits) : std::string();
    if (flow.empty() || flow.size() > LONGEST_FLOW_TEXT)
        return {FlowCell::Kind::Unreadable, "a flow too large or too small to write"};
    return {FlowCell::Kind::Flow, std::move(flow)};
}

}  // namespace kesp
