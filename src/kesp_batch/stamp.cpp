/*
 * Hashes what a row's run depends on into a 64-bit fingerprint, writes a row's result beside it as
 * a small CSV text, and reads such a text back. runRow takes the fingerprint before the run, so
 * with resume it can first look for a stamp that matches, and otherwise it writes a new one at the
 * end. Writer and reader share one layout, in this order: heading, inputs, result, water years,
 * end. A text that departs from it gives no result, which makes runRow run the row again.
 */
#include "kesp_batch/stamp.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "analysis/run_settings.h"
#include "kesp_batch/csv_reader.h"
#include "station/station_table.h"
#include "text/csv.h"
#include "text/diagnostic.h"
#include "text/file_path.h"
#include "text/input_file.h"
#include "text_reports/period_reports.h"

namespace kesp {

namespace {

// A 64-bit hash, eight bytes a step; each step is invertible, so a change of one
// word always changes the result.
class Hash {
public:
    // The bytes left after the whole words go in as one zero-padded word, and the size after it
    // tells "ab" from "ab" followed by a zero byte, which pad to the same word. Words are taken in
    // the machine's own byte order, so the value is not portable between machines that differ in
    // it.
    void add(std::string_view bytes) {
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
        mix(tail);
        mix(bytes.size());
    }
    // A text and its end, so that two texts cannot run into each other.
    void field(std::string_view text) {
        add(text);
        mix(0x7c);
    }
    void file(const std::string& path) {
        std::ifstream in(filePath(path), std::ios::binary);
        if (!in) {
            field("no such file");
            return;
        }
        // Each block is added with its own length, so the block size is part of the hash: with
        // another size, the stamps of files longer than a block would no longer match.
        std::string block(1 << 16, '\0');
        std::uint64_t length = 0;
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            add(std::string_view(block).substr(0, got));
            length += got;
        }
        mix(in.bad() ? ~length : length);  // a file that cannot be read is not the file that can
    }
    std::uint64_t value() const { return h_; }

private:
    // The multiplier is odd, so the product loses nothing modulo 2^64. The shift then brings high
    // bits down, since multiplication carries changes only upwards.
    void mix(std::uint64_t word) {
        h_ ^= word;
        h_ *= 0xbf58476d1ce4e5b9ULL;
        h_ ^= h_ >> 31;
    }
    std::uint64_t h_ = 0x9e3779b97f4a7c15ULL;
};

std::string hex(std::uint64_t value) {
    char digits[17];
    // to_chars writes neither leading zeros nor a terminator, so the text is built from the end
    // pointer and padded: 255 gives fourteen zeros and "ff".
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return std::string(static_cast<std::size_t>(16 - (end - digits)), '0') + std::string(digits, end);
}

std::string optionalReal(const std::optional<float>& value) { return value ? shortestText(*value) : std::string("-"); }

constexpr std::string_view kStampHeading = "kesp-batch stamp";

template <typename T>
bool parse(const std::string& text, T& value) {
    // The number must fill the whole text: "12x" fails although 12 was read from it, and so does a
    // leading blank or plus sign.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

// The row's name is left out, as the stamp is looked for in the folder of that name. The order of
// the fields counts: changing it makes every earlier stamp stale.
std::uint64_t inputsFingerprint(const RowValues& row, bool report) {
    Hash h;
    h.field("kesp-batch " KESP_VERSION);
    h.field(report ? "report" : "no report");
    h.field(row.inputs);
    h.field(row.fileName);
    h.field(std::to_string(row.firstYear));
    h.field(std::to_string(row.lastYear));
    h.field(optionalReal(row.recessionIndex));
    h.field(optionalReal(row.drainageArea));
    h.field(std::to_string(row.antecedentIncrease));
    h.field(optionalReal(row.zeroFlow));
    h.file(row.inputs + withoutTrailingBlanks(streamflowName(row.fileName)));
    // With the value in the table, a change to this file does not make the row run again.
    if (!row.drainageArea) h.file(row.inputs + STATION_FILE_NAME);
    if (!row.recessionIndex) h.file(row.inputs + INDEX_FILE_NAME);
    return h.value();
}

std::string stampText(std::uint64_t fingerprint, const RowResult& r) {
    CsvTable t({kStampHeading, KESP_VERSION});
    t.text("inputs").text(hex(fingerprint)).endRow();
    t.text("result").text(statusText(r.status)).text(r.reason);
    if (r.status == RowStatus::Ok) {
        t.real(r.drainageArea).real(r.recessionIndex).integer(r.requirement).integer(r.peaks).yesNo(r.complete);
        t.real(r.meanRecharge);
    } else {
        // Six empty fields keep the record at nine, the number resultOfStamp requires whatever the
        // status.
        t.empty().empty().empty().empty().empty().empty();
    }
    t.endRow();
    for (const WaterYearRecharge& w : r.waterYears) t.text("water_year").integer(w.year).real(w.recharge).endRow();
    t.text("end").endRow();  // a stamp is whole only with it
    return t.content();
}

std::optional<RowResult> resultOfStamp(const std::string& text, std::uint64_t fingerprint) {
    std::istringstream in(text);
    CsvReader reader(in);
    std::vector<std::string> f;
    std::string problem;
    // Tests the field count too, so the conditions after it may index f without going past its
    // end.
    const auto record = [&](std::size_t fields) {
        return reader.next(f, problem) == CsvReader::Got::Record && f.size() == fields;
    };
    if (!record(2) || f[0] != kStampHeading || f[1] != KESP_VERSION) return std::nullopt;
    if (!record(2) || f[0] != "inputs" || f[1] != hex(fingerprint)) return std::nullopt;
    if (!record(9) || f[0] != "result") return std::nullopt;
    RowResult r;
    if (f[1] == statusText(RowStatus::Ok)) {
        r.status = RowStatus::Ok;
        if (!parse(f[3], r.drainageArea) || !parse(f[4], r.recessionIndex) || !parse(f[5], r.requirement) ||
            !parse(f[6], r.peaks) || (f[7] != "true" && f[7] != "false") || !parse(f[8], r.meanRecharge))
            return std::nullopt;
        r.complete = f[7] == "true";
    } else if (f[1] == statusText(RowStatus::NoResults) || f[1] == statusText(RowStatus::Error)) {
        r.status = f[1] == statusText(RowStatus::Error) ? RowStatus::Error : RowStatus::NoResults;
    } else {
        return std::nullopt;
    }
    r.reason = f[2];
    for (;;) {
        const CsvReader::Got got = reader.next(f, problem);
        // Nothing may follow the end record, and a text that stops before it falls through to the
        // test below, which fails on Got::End.
        if (got == CsvReader::Got::Record && f.size() == 1 && f[0] == "end")
            return reader.next(f, problem) == CsvReader::Got::End ? std::optional<RowResult>(r) : std::nullopt;
        WaterYearRecharge w;
        if (got != CsvReader::Got::Record || f.size() != 3 || f[0] != "water_year" || !parse(f[1], w.year) ||
            !parse(f[2], w.recharge))
            return std::nullopt;
        r.waterYears.push_back(w);
    }
}

}  // namespace kesp
