// The console of a run: the answers typed and the messages shown.
#pragma once

#include <ostream>

#include "text/reading.h"

namespace kesp {

struct Console {
    LineSource& in;
    std::ostream& out;
};

// What a stage tells the driver: go on with the next stage, or end the run
// through the common ending (the stage has written its own message).
enum class Outcome { Continue, EndRun };

}  // namespace kesp
