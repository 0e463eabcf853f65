#include "record/data_line_reader.h"

namespace kesp {

namespace {

// A plain value at `p`, ended by a separator: true with `p` just after the
// separator and the value's end in `valueEnd`.
inline bool takeField(const char*& p, const char* end, const char*& valueEnd) {
    const char* start = p;
    while (p < end && DATA_LINE_CLASS(*p) == kPlain) ++p;
    if (p == start || p == end || DATA_LINE_CLASS(*p) != kSeparator) return false;
    valueEnd = p++;
    return true;
}

inline bool wholeNumber(const char* start, const char* end, std::int32_t& value) {
    const auto general = parseFreeFormInteger(std::string_view(start, static_cast<std::size_t>(end - start)));
    if (!general) return false;
    value = *general;
    return true;
}

// A whole number ended by a separator at `p`: true with `p` just after the
// separator. Plain digits are read at once, anything else as a plain value.
inline bool takeWholeNumber(const char*& p, const char* end, std::int32_t& value) {
    // Most often two digits (a month, a day) or four (a year) and a separator.
    const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
    if (end - p >= 5 && digit(p[0]) <= 9 && digit(p[1]) <= 9) {
        const std::int32_t two = static_cast<std::int32_t>(10 * digit(p[0]) + digit(p[1]));
        if (DATA_LINE_CLASS(p[2]) == kSeparator) {
            value = two;
            p += 3;
            return true;
        }
        if (digit(p[2]) <= 9 && digit(p[3]) <= 9 && DATA_LINE_CLASS(p[4]) == kSeparator) {
            value = 100 * two + static_cast<std::int32_t>(10 * digit(p[2]) + digit(p[3]));
            p += 5;
            return true;
        }
    }
    const char* stop = scanPlainWholeNumber(p, end, value);
    if (stop != nullptr && stop < end && DATA_LINE_CLASS(*stop) == kSeparator) {
        p = stop + 1;
        return true;
    }
    const char* start = p;
    const char* valueEnd;
    return takeField(p, end, valueEnd) && wholeNumber(start, valueEnd, value);
}

}  // namespace

bool PlainDataLineReader::readAnyStart(std::string_view line, PlainDataLine& values) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    const bool sameStart = prefixLength_ > 0 && line.size() > prefixLength_ && startsWithPrefix(begin);
    std::int32_t year = year_, month = month_;
    const char* valueEnd = nullptr;  // agency and site are checked, not kept
    // A line of another month most often has the agency and site of the kept
    // start: the same characters, read the same way.
    const bool sameSite =
        !sameStart && siteLength_ > 0 && line.size() > siteLength_ && startsWith(begin, prefix_, siteLength_);
    if (sameStart) {
        p += prefixLength_;
    } else if (sameSite) {
        p += siteLength_;
    } else if (!takeField(p, end, valueEnd) || !takeField(p, end, valueEnd)) {
        return false;
    }
    const char* const yearStart = p;
    if (!sameStart && (!takeWholeNumber(p, end, year) || !takeWholeNumber(p, end, month))) return false;
    const char* const dayStart = p;
    std::int32_t day;
    if (!takeWholeNumber(p, end, day)) return false;
    bool flowGiven = false;
    float flow = 0.0f;
    if (p == end || DATA_LINE_CLASS(*p) != kSeparator) {
        if (!endsPlainFlow(scanPlainDecimal(p, end, flow), end)) {
            // Not plain digits: a plain value read the general way.
            const char* start = p;
            while (p < end && DATA_LINE_CLASS(*p) == kPlain) ++p;
            if (p == start || (p < end && DATA_LINE_CLASS(*p) == kSpecial)) return false;
            const auto value = parseFreeFormReal(std::string_view(start, static_cast<std::size_t>(p - start)));
            if (!value) return false;
            flow = *value;
        }
        flowGiven = true;
    }
    if (!sameStart) {
        // Keeps the start of this line through its month for the lines after it.
        const std::size_t length = static_cast<std::size_t>(dayStart - begin);
        year_ = year;
        month_ = month;
        prefixLength_ = 0;
        siteLength_ = 0;
        if (length <= sizeof prefix_) {
            std::memcpy(prefix_, begin, length);
            prefixLength_ = length;
            siteLength_ = static_cast<std::size_t>(yearStart - begin);
        }
    }
    values.year = year;
    values.month = month;
    values.day = day;
    values.flowGiven = flowGiven;
    values.flow = flow;
    return true;
}

GeneralDataLine readDataLine(std::string_view line, const std::string& source, std::int64_t lineNumber) {
    GeneralDataLine read;
    std::string agency, site;
    PlainDataLine& v = read.values;
    LineSource text(line, source, lineNumber);
    Target targets[] = {{agency, 5}, {site, 15}, {v.year}, {v.month}, {v.day}, {v.flow}};
    if (readFreeForm(text, targets, AtEndOfFile::Report, FreeFormSeparators::DataLine) == ReadResult::EndOfFile) {
        read.kind = DataLineKind::EndsRecord;
        return read;
    }
    v.flowGiven = targets[5].assigned();
    read.kind = targets[2].assigned() && targets[3].assigned() && targets[4].assigned() ? DataLineKind::Values
                                                                                        : DataLineKind::Skipped;
    return read;
}

}  // namespace kesp
