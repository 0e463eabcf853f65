// "kesppek.txt": the run's settings and one row per counted peak.
#pragma once

#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "analysis/peak_table.h"
#include "analysis/run_settings.h"
#include "record/day_series.h"
#include "text/layout.h"
#include "text_reports/file_names.h"

namespace kesp {

// The layout of a peak row and the heading name of each of its fields.
inline constexpr Layout PEAK_ROW_LAYOUT("(3I5, 2F8.2, F7.1, 3F7.3, F8.3, 2F7.3, I6, I4)");
inline constexpr std::string_view PEAK_ROW_FIELDS[] = {"TP", "TS", "TE", "TA",   "TBC",  "QP",   "QA",
                                                       "QB", "QC", "C",  "DELQ", "RECH", "YEAR", "MON"};
static_assert(std::size(PEAK_ROW_FIELDS) == PEAK_ROW_LAYOUT.descriptors().size());

void writePeakReport(std::ostream& file, const ReportSettings& settings, const PeakTable& peaks,
                     const DaySeries& series);

// The lines of the heading: the notice, the settings and the two lines of the
// column names.
inline constexpr std::size_t PEAK_HEADING_LINES = 13;

// The settings that the heading of a peak file shows, read back by the code that
// writes them.
struct PeakFileHeading {
    std::string streamflowFileName;  // 16 characters
    std::int32_t startYear = 0;
    std::int32_t endYear = 0;
    std::int32_t antecedentRequirement = 0;
    std::string indexField;  // the 15 columns in which K is written
};

// The heading of the lines of a peak file (without their line ends); an
// InputError naming the first line that is not as a peak file of kesp has it.
PeakFileHeading readPeakFileHeading(std::span<const std::string> lines);

}  // namespace kesp
