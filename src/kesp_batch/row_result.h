// What a row of a batch gives: its status, why it has no results, and the values
// of the summary tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesp {

enum class RowStatus { Ok, NoResults, Error };

// As the summary table writes it.
inline const char* statusText(RowStatus status) {
    switch (status) {
        case RowStatus::Ok: return "ok";
        case RowStatus::NoResults: return "no results";
        case RowStatus::Error: return "error";
    }
    return "";
}

struct WaterYearRecharge {
    std::int32_t year = 0;  // the water year, named by the year it ends in
    float recharge = 0;     // inches; INCOMPLETE_MONTH_VALUE when incomplete
};

struct RowResult {
    RowStatus status = RowStatus::Error;
    std::string reason;  // when not ok: the words of kesp's line on standard error
    std::string hint;    // what kesp says besides, after an input error: what the user may do
    // The run's values, when it is ok.
    float drainageArea = 0;        // square miles
    float recessionIndex = 0;      // days per log cycle
    std::int32_t requirement = 0;  // days of antecedent recession
    std::int32_t peaks = 0;
    bool complete = false;
    float meanRecharge = 0;  // inches per year, when complete
    std::vector<WaterYearRecharge> waterYears;
};

}  // namespace kesp
