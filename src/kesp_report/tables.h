// The CSV tables of a repeated run: one per result of kesp, one of its days and one of the cautions that the record
// gives.
#pragma once

#include <string>
#include <vector>

#include "kesp_report/context.h"
#include "kesp_report/outputs.h"
#include "kesp_report/reproduce.h"

namespace kesp {

// The tables: kesp-peaks.csv, kesp-days.csv, kesp-months.csv, kesp-quarters.csv,
// kesp-water-years.csv, kesp-summary.csv and kesp-cautions.csv, one after the other.
void writeCsvTables(const ReproducedRun& run, const RunContext& context, TextFiles& files);
// The same held in memory.
std::vector<NamedText> csvTables(const ReproducedRun& run, const RunContext& context);

}  // namespace kesp
