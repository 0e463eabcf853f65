#include "station/antecedent.h"

#include <cmath>

#include "text/console.h"
#include "text/reading.h"
#include "text/render.h"

namespace kesp {

Outcome defaultAntecedentRequirement(Console& console, float drainageArea, std::int32_t& antecedentRequirement) {
    // A zero area, like a negative one, has no meaningful requirement and would put
    // infinite recharge into every report.
    if (drainageArea > 0.0f) {
        for (int n = 1; n <= LARGEST_DEFAULT_REQUIREMENT; ++n) {
            float p = std::pow(drainageArea, AREA_EXPONENT);
            if (static_cast<float>(n) > p) {
                antecedentRequirement = n;
                return Outcome::Continue;
            }
        }
    }
    writeFreeForm(console.out, {"PROBLEMS WITH CALCULATION OF THE REQUIREMENT "});
    writeFreeForm(console.out, {"OF ANTECEDENT RECESSION. PROGRAM ENDED"});
    return Outcome::NoRequirement;
}

std::int32_t computeRecessionTimeLimit(float recessionIndex) {
    return truncateToInt(criticalTime(recessionIndex));
}

void chooseAntecedentRequirement(Console& console, std::int32_t& antecedentRequirement,
                                 std::int32_t& recessionTimeLimit) {
    auto& out = console.out;
    writeFreeForm(out, {" "});
    writeFreeForm(out, {"DO YOU WANT THE PROGRAM TO EXECUTE USING THE      "});
    writeFreeForm(out, {"DEFAULT VALUE FOR THE REQUIREMENT OF ANTECEDENT   "});
    writeFreeForm(out, {"RECESSION?                                        "});
    writeFreeForm(out, {"               (y or n)   "});
    if (!readYesNo(console)) {
        writeFreeForm(out, {" "});
        writeFreeForm(out, {" "});
        writeFreeForm(out, {"BY DEFAULT, THE REQUIREMENT OF ANTECEDENT RECESSION"});
        writeFreeForm(out, {"IS THE FOLLOWING, IN DAYS ............... ", antecedentRequirement});
        writeFreeForm(out, {" "});
        writeFreeForm(out, {"NOTE: AN INCREASE IN THIS VARIABLE CAN REDUCE THE "});
        writeFreeForm(out, {"INFLUENCE OF ERRORS DUE TO DIRECT SURFACE RUNOFF  "});
        writeFreeForm(out, {"BUT MAY ALSO INDUCE OTHER ERRORS BECAUSE THERE WILL"});
        writeFreeForm(out, {"BE A REDUCTION IN THE NUMBER OF PEAKS THAT ARE     "});
        writeFreeForm(out, {"DETECTED. "});
        writeFreeForm(out, {" "});
        writeFreeForm(out, {"ENTER THE NUMBER OF DAYS BY WHICH THE        "});
        writeFreeForm(out, {"REQUIREMENT OF ANTECEDENT RECESSION IS       "});
        writeFreeForm(out, {"TO BE INCREASED, OR SPECIFY ZERO IF YOU      "});
        writeFreeForm(out, {"WANT IT TO REMAIN UNCHANGED:                 "});
        writeFreeForm(out, {"             (ENTER 1, 2, 3, OR 0)           "});
        std::int32_t increase = 0;
        for (;;) {
            Target answer[] = {{increase}};
            readFreeForm(console.in, answer);
            if (increase >= 0 && increase <= 3) break;
            writeFreeForm(out, {"SPECIFY CHANGING THE REQUIREMENT OF ANTECEDENT"});
            writeFreeForm(out, {"RECESSION BY 1, 2, OR 3 OR ELSE ENTER 0.      "});
        }
        antecedentRequirement += increase;
    }
    if (recessionTimeLimit < antecedentRequirement) {
        writeFreeForm(out, {" **********************************************"});
        writeFreeForm(out, {" THE REQUIREMENT OF ANTECEDENT RECESSION EXCEEDS"});
        writeFreeForm(out, {" THE TIME LIMIT FOR THE END OF RECESSION.  WILL "});
        writeFreeForm(out, {" SET TIME LIMIT TO BE EQUAL TO THE REQUIREMENT "});
        writeFreeForm(out, {" OF ANTECEDENT RECESSION.  RESULTS MAY BE      "});
        writeFreeForm(out, {" QUESTIONABLE.                                 "});
        writeFreeForm(out, {" **********************************************"});
        recessionTimeLimit = antecedentRequirement;
    }
}

}  // namespace kesp
