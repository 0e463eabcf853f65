// Texts the program writes in several places, as the tests expect them.
#pragma once

#include <string>

#include "crlf.h"

namespace kesp::test {

// The question whether the recession index comes from index.txt.
inline const std::string kRecessionIndexQuestion = crlf({
    " DO YOU WANT TO OBTAIN THE RECESSION INDEX ",
    " FROM FILE index.txt?  ONLY ANSWER \"y\" IF ",
    " THERE IS A LINE IN \"index.txt\" THAT GIVES",
    " THE RECESSION INDEX FOR THIS STATION.",
    "            (ENTER y OR n)                    ",
});

// The first lines of kesppek.txt, before the lines of the run.
inline const std::string kPeakFileNotice = crlf({
    "  THIS IS FILE kesppek.txt: PEAK BY PEAK CALCULATIONS OF PROGRAM kesp.",
    "  ",
    "  NOTE: RESULTS AT THIS SMALL TIME SCALE ARE FOR SCREENING PURPOSES ",
    "  AND SHOULD NOT BE REPORTED OR USED QUANTITATIVELY. USE FILES     ",
    "  OUTKESP.SUM OR OUTKESP.QRT INSTEAD. ",
    "  ",
});

}  // namespace kesp::test
