// Texts the program writes in several places, as the tests expect them.
#pragma once

#include <string>

#include "crlf.h"

namespace kesp::test {

// The banner and the question for the daily-values file.
inline const std::string kBanner =
    crlf({"   THIS PROGRAM DETERMINES RECHARGE BY ", " THE \"RORABAUGH METHOD.\" ", "     "});
inline const std::string kNamePrompt =
    crlf({" GIVE THE NAME OF THE STREAMFLOW DAILY-VALUES  ", " FILE  (the program is case-sensitive)         ",
          " (Example file that is included: \"Indian.txt\") "});

// The box of a break in the record.
inline const std::string kBreakBox =
    crlf({" ***************************************", " *** THERE IS A BREAK IN THE STREAM- ***",
          " *** FLOW RECORD WITHIN THE PERIOD OF **", " *** INTEREST.  PROGRAM TERMINATION. ***",
          " ***************************************"});

// The closing prompt of the common ending.
inline const std::string kClosing = crlf({"  ", "  Click the \"enter\" key to terminate. "});

// The question whether the default requirement of antecedent recession is kept.
inline const std::string kRequirementQuestion = crlf(
    {"  ", " DO YOU WANT THE PROGRAM TO EXECUTE USING THE      ", " DEFAULT VALUE FOR THE REQUIREMENT OF ANTECEDENT   ",
     " RECESSION?                                        ", "                (y or n)   "});

// The box of a time limit raised to the requirement.
inline const std::string kTimeLimitBox =
    crlf({"  **********************************************", "  THE REQUIREMENT OF ANTECEDENT RECESSION EXCEEDS",
          "  THE TIME LIMIT FOR THE END OF RECESSION.  WILL ", "  SET TIME LIMIT TO BE EQUAL TO THE REQUIREMENT ",
          "  OF ANTECEDENT RECESSION.  RESULTS MAY BE      ", "  QUESTIONABLE.                                 ",
          "  **********************************************"});

// The heading of kespWY.txt.
inline const std::string kWaterYearHeading =
    crlf({"  ", " Results on the basis of the ", " water year (Oct 1 to Sept 30) ", "  ",
          "       Year                Total ", " -------------------       ----- "});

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
