// Compiled with the include root of the record layer: its own headers and those of
// the text layer below it are found.
#include "record/day_series.h"
#include "text/reading.h"
