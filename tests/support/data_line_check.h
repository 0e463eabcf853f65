// The quick read of the usual data lines checked against the general free-form
// read of the same line, for the tests and the fuzz targets.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "record/data_line_reader.h"

namespace kesp::test {

// The values of a data line that the reader stores.
struct DataLineRead {
    std::int32_t year = -1, month = -1, day = -1;
    bool flowGiven = false;
    float flow = -999.0f;
    bool operator==(const DataLineRead& o) const {
        return year == o.year && month == o.month && day == o.day && flowGiven == o.flowGiven &&
               (!flowGiven || std::memcmp(&flow, &o.flow, sizeof flow) == 0);
    }
};

// What the general read gives the line alone; nullopt when it does not give the
// date (the line is skipped, ends the record, or is an input error).
inline std::optional<DataLineRead> generalRead(std::string_view line) {
    try {
        const GeneralDataLine read = readDataLine(line, "data line", 1);
        if (read.kind != DataLineKind::Values) return std::nullopt;
        const PlainDataLine& v = read.values;
        return DataLineRead{v.year, v.month, v.day, v.flowGiven, v.flow};
    } catch (const InputError&) {
        return std::nullopt;
    }
}

inline DataLineRead asRead(const PlainDataLine& plain) {
    return {plain.year, plain.month, plain.day, plain.flowGiven, plain.flow};
}

// Whether the quick read of `line` gave what the general read gives.
inline bool agreesWithGeneralRead(const PlainDataLine& quick, std::string_view line) {
    const auto general = generalRead(line);
    return general.has_value() && *general == asRead(quick);
}

}  // namespace kesp::test
