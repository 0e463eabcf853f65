// The daily-values reader and the completeness marks on arbitrary files; the file
// read a block at a time (its usual lines many at once) must give what it gives
// read line by line from a stream. And kesp-report's scan of the same file for its
// notes: its short way, whole or in pieces, gives what its general way gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "kesp_report/record_notes.h"
#include "record/calendar.h"
#include "record/completeness.h"
#include "record/daily_values.h"
#include "text/input_error.h"

namespace {

struct Read {
    std::string found, error;
    // A fresh grid each time, as a run has: every cell MISSING_FLOW.
    std::unique_ptr<kesp::DailyFlowGrid> grid{new kesp::DailyFlowGrid};
};

Read readRecord(const std::string& text, bool byBlock) {
    Read r;
    std::istringstream file(text);
    kesp::LineSource lines = byBlock ? kesp::LineSource::ofFile(file, "fuzz") : kesp::LineSource(file, "fuzz");
    try {
        const kesp::RecordReading reading = kesp::readDailyValues(lines, *r.grid);
        r.found = std::to_string(reading.years.first) + " " + std::to_string(reading.years.last) + " " +
                  std::to_string(reading.storedLines) + " " + std::to_string(reading.skippedLines) + " " +
                  std::to_string(reading.endingLine);
        if (reading.end() == kesp::EndReason::None) {
            auto marks = std::make_unique<kesp::CompletenessMarks>();
            kesp::markCompleteness(*r.grid, reading.years.first, reading.years.last, *marks);
        }
    } catch (const kesp::InputError& e) {
        r.error = e.what();
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Read byBlock = readRecord(text, true);
    const Read byLine = readRecord(text, false);
    if (byBlock.found != byLine.found || byBlock.error != byLine.error) std::abort();
    const kesp::DailyFlowGrid& a = *byBlock.grid;
    const kesp::DailyFlowGrid& b = *byLine.grid;
    for (int slot = 1; slot <= kesp::YEAR_SLOTS; ++slot)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) {
                const float x = a.at(slot, month, day), y = b.at(slot, month, day);
                if (std::memcmp(&x, &y, sizeof x) != 0) std::abort();
            }
    const std::int32_t first = kesp::dayNumber(1990, 1, 1), days = 12000;
    kesp::RecordScanner general(first, days, false);
    general.addText(text);
    const kesp::RecordNotes expected = general.finish();
    kesp::RecordScanner pieces(first, days);
    const std::size_t piece = size % 61 + 1;
    for (std::size_t at = 0; at < text.size(); at += piece) pieces.addText(std::string_view(text).substr(at, piece));
    const kesp::RecordNotes quick = pieces.finish();
    if (quick.qualifiers != expected.qualifiers || quick.station.number != expected.station.number ||
        quick.station.name != expected.station.name)
        std::abort();
    // Whole, where the short way takes the most lines.
    const kesp::RecordNotes whole = kesp::scanRecordNotes(text, first, days);
    if (whole.qualifiers != expected.qualifiers || whole.station.number != expected.station.number ||
        whole.station.name != expected.station.name)
        std::abort();
    return 0;
}
