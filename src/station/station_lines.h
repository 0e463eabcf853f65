// The table shared by "station.txt" and "index.txt": 10 header lines, then one
// line per daily-values file with its name in columns 1-12 and a value after it.
#pragma once

#include <string>

#include "text/layout.h"
#include "text/reading.h"

namespace kesp {

// Reads the lines of `source` in `layout` (A12 and one F field) until the name of a
// line, padded to 16 characters, equals `streamflowFileName`; sets `name` and
// `value` from that line. The value of every line is read before its name is
// compared. The end of the file ends the run with an input error naming the
// streamflow file that was looked for.
void findStationLine(LineSource& source, const Layout& layout, const std::string& streamflowFileName,
                     std::string& name, float& value);

}  // namespace kesp
