// kesp-report.html: one self-contained page (inline SVG and CSS, nothing fetched,
// no script) with the hydrograph of the whole period, a panel per water year that
// shows the method at work, the recharge by water year and by quarter year, and the
// summary with the program's cautions.
#pragma once

#include <string>

#include "kesp_report/reproduce.h"

namespace kesp {

std::string htmlReport(const ReproducedRun& run);

}  // namespace kesp
