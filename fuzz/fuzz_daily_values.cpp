// The daily-values reader and the completeness table on arbitrary files; the file
// read a block at a time (its usual lines many at once) must give what it gives
// read line by line from a stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "record/completeness.h"
#include "record/daily_values.h"

namespace {

struct Read {
    std::string console, error;
    kesp::RecordYears years;
    // A fresh grid each time, as a run has: every cell MISSING_FLOW.
    std::unique_ptr<kesp::DailyFlowGrid> grid{new kesp::DailyFlowGrid};
};

Read readRecord(const std::string& text, bool byBlock) {
    Read r;
    std::istringstream file(text);
    std::ostringstream out;
    std::istringstream none;
    kesp::LineSource console(none, "the console");
    kesp::Console c{console, out, out};
    kesp::LineSource lines = byBlock ? kesp::LineSource::ofFile(file, "fuzz") : kesp::LineSource(file, "fuzz");
    try {
        if (kesp::readDailyValues(c, lines, *r.grid, r.years) == kesp::Outcome::Continue) {
            kesp::CompletenessMarks marks;
            kesp::printCompletenessTable(c, *r.grid, r.years.first, r.years.last, marks);
        }
    } catch (const kesp::InputError& e) {
        r.error = e.what();
    }
    r.console = out.str();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Read byBlock = readRecord(text, true);
    const Read byLine = readRecord(text, false);
    if (byBlock.console != byLine.console || byBlock.error != byLine.error ||
        byBlock.years.first != byLine.years.first || byBlock.years.last != byLine.years.last)
        std::abort();
    const kesp::DailyFlowGrid& a = *byBlock.grid;
    const kesp::DailyFlowGrid& b = *byLine.grid;
    for (int slot = 1; slot <= kesp::YEAR_SLOTS; ++slot)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) {
                const float x = a.at(slot, month, day), y = b.at(slot, month, day);
                if (std::memcmp(&x, &y, sizeof x) != 0) std::abort();
            }
    return 0;
}
