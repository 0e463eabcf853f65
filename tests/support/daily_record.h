// Daily-values files for tests: consecutive days whose flows a function gives.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "record/calendar.h"

namespace kesp::test {

// A daily-values file of `days` consecutive days from 1 January of `firstYear`,
// the flow of day d (from 0) given by `flow`; a negative flow leaves the day
// without data (an empty flow field).
inline std::string dailyRecord(int firstYear, int days, const std::function<double(int)>& flow) {
    std::string text = "# Synthetic record\nagency_cd\tsite_no\tdatetime\tflow\tflow_cd\n5s\t15s\t20d\t14n\t10s\n";
    std::int32_t number = dayNumber(firstYear, 1, 1);
    for (int d = 0; d < days; ++d, ++number) {
        const CalendarDate date = dateOfDay(number);
        char line[96];
        const double q = flow(d);
        const int n = q < 0 ? std::snprintf(line, sizeof line, "XX\t77700001\t%04d-%02d-%02d\t\tA\n", date.year,
                                            date.month, date.day)
                            : std::snprintf(line, sizeof line, "XX\t77700001\t%04d-%02d-%02d\t%.2f\tA\n", date.year,
                                            date.month, date.day, q);
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace kesp::test
