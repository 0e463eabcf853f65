// What a daily-values file says beside the flows, which kesp's reader passes over:
// the station it names in its comment lines and site-number field, and the
// qualifier of each day (the column right after the flow: A approved, P
// provisional, e estimated, or such codes joined by colons, as in A:e).
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_source.h"

namespace kesp {

struct StationIdentity {
    std::string number;  // the site-number field of the first data line, else the comment's
    std::string name;    // from a comment line "# station NUMBER NAME" of the same number; may be empty
};

enum DayQualifier : unsigned char {
    kProvisional = 1,  // P: the value may still be revised
    kEstimated = 2,    // e: the value was estimated, not measured
};

struct RecordNotes {
    StationIdentity station;
    // The DayQualifier bits of the days asked for, the first day at [0]; a date
    // given on two lines takes the later line's, as the reader's grid does.
    std::vector<unsigned char> qualifiers;
};

// Scans a daily-values file as kesp reads it, for the `days` calendar days from
// `firstDay` on: comment lines before the line that begins with "agency", that
// line and the one after it, then the data lines up to the first blank one. A
// data line's fields are separated by tabs: agency, site, date (YYYY-MM-DD), flow,
// qualifier. Lines of another shape give nothing. `addText` takes the file's text
// in pieces, whole lines or not. A line that repeats the start of the one before,
// up to the day of the month, is read by a short way, which the tests can turn off.
// As a TextWatcher it takes the text that the run's own reading of the file reads.
class RecordScanner final : public TextWatcher {
public:
    RecordScanner(std::int32_t firstDay, std::int32_t days, bool shortWay = true);
    void addText(std::string_view text);
    void take(std::string_view text) override { addText(text); }
    RecordNotes finish();

private:
    void line(std::string_view line);
    void dataLine(std::string_view line);
    // The lines at the start of `text` that the short way takes, whole before a
    // line feed: how many characters they hold.
    std::size_t repeatedLines(std::string_view text);
    bool startsWithKept(std::string_view line) const;
    void setQualifier(std::int32_t day, unsigned char flags);
    // The qualifier of the line whose flow field begins at `flow`, for the day `day`.
    void qualify(std::int32_t day, std::string_view line, std::size_t flow);

    std::int32_t firstDay_;
    RecordNotes notes_;
    StationIdentity commented_;
    enum class Part { Heading, FormatLine, Data, Ended } part_ = Part::Heading;
    bool siteSeen_ = false;
    std::string partial_;  // the start of a line that the next piece ends
    bool shortWay_;
    // The start of the last data line read the general way, up to its day
    // ("XX\tSITE\tYYYY-MM-", 10 characters at least).
    char kept_[64] = {};
    std::size_t keptLength_ = 0;                   // 0: none
    std::int32_t monthStart_ = 0, monthDays_ = 0;  // its month's first day's number, and its days
    // The latest day (its place in the notes) given a qualifier; the lowest number: none.
    std::int64_t lastMarked_ = std::numeric_limits<std::int64_t>::min();
};

RecordNotes scanRecordNotes(std::string_view text, std::int32_t firstDay, std::int32_t days);

// The same for a file, read a block at a time; a file that cannot be read gives
// no notes.
RecordNotes readRecordNotes(const std::filesystem::path& path, std::int32_t firstDay, std::int32_t days);

// The notes of the `days` days from day `first` on, out of `notes` of days from
// `notesFirst` on (a day they do not hold has no qualifier).
RecordNotes notesOfDays(RecordNotes notes, std::int32_t notesFirst, std::int32_t first, std::int32_t days);

}  // namespace kesp
