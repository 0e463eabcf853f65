// kesp-report.html: one self-contained page (inline SVG and CSS, nothing fetched,
// no script) with the summary and the cautions of the program and of the record,
// the hydrograph of the whole period, a panel per water year that shows the method
// at work, the streamflow, base flow and recharge by water year and the recharge by
// quarter year.
#pragma once

#include <string>

#include "kesp_report/context.h"
#include "kesp_report/outputs.h"
#include "kesp_report/reproduce.h"

namespace kesp {

// kesp-report.html to `files`, a part at a time.
void writeHtmlReport(const ReproducedRun& run, const RunContext& context, TextFiles& files);
// The same held in memory.
std::string htmlReport(const ReproducedRun& run, const RunContext& context);

}  // namespace kesp
