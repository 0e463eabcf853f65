// The daily-values reader and the completeness table on arbitrary files.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "text/console_output.h"
#include "record/completeness.h"
#include "record/daily_values.h"

using kesp::DiscardOutput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh grid each time, as a run has: every cell MISSING_FLOW.
    auto grid = std::unique_ptr<kesp::DailyFlowGrid>(new kesp::DailyFlowGrid);
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    DiscardOutput discard;
    std::ostream out(&discard);
    std::istringstream none;
    kesp::LineSource console(none, "the console");
    kesp::Console c{console, out, out};
    kesp::LineSource lines = kesp::LineSource::ofFile(file, "fuzz");
    kesp::RecordYears years;
    try {
        if (kesp::readDailyValues(c, lines, *grid, years) == kesp::Outcome::Continue) {
            kesp::CompletenessMarks marks;
            kesp::printCompletenessTable(c, *grid, years.first, years.last, marks);
        }
    } catch (const kesp::InputError&) {
    }
    return 0;
}
