// Free-form reads of arbitrary text into every kind of target; each line is also
// read as a daily-values data line, by the quick read of the usual lines (which
// knows the lines before) and by the general read of the line alone, and where
// the quick read takes a line the two must agree.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "record/daily_values.h"
#include "text/reading.h"

namespace {

struct Values {
    std::string a, b;
    std::int32_t i = 7, j = 7, k = 7;
    float x = 7.0f;
    bool assigned[6] = {};
    int outcome = 0;  // 0 done, 1 end of file, 2 input error
};

Values readLine(std::string_view text) {
    Values v;
    kesp::LineSource source(text, "fuzz", 1);
    kesp::Target targets[] = {{v.a, 5}, {v.b, 15}, {v.i}, {v.j}, {v.k}, {v.x}};
    try {
        v.outcome = kesp::readFreeForm(source, targets, kesp::AtEndOfFile::Report, kesp::FreeFormSeparators::DataLine) ==
                              kesp::ReadResult::Done
                        ? 0
                        : 1;
    } catch (const kesp::InputError&) {
        v.outcome = 2;
    }
    for (int n = 0; n < 6; ++n) v.assigned[n] = targets[n].assigned();
    return v;
}

std::string padded(std::string_view text, std::size_t length) {
    std::string out(text.substr(0, length));
    out.resize(length, ' ');
    return out;
}

// The quick read's values against the general read's.
bool same(const kesp::PlainDataLine& quick, const Values& general) {
    if (general.outcome != 0) return false;
    for (int n = 0; n < 5; ++n)
        if (!general.assigned[n]) return false;
    if (quick.flowGiven != general.assigned[5]) return false;
    if (quick.flowGiven && std::memcmp(&quick.flow, &general.x, sizeof quick.flow) != 0) return false;
    return padded(quick.agency, 5) == general.a && padded(quick.site, 15) == general.b &&
           quick.year == general.i && quick.month == general.j && quick.day == general.k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t shape = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // A statement of up to 8 targets of kinds chosen by the first byte, on the console rules.
    {
        std::istringstream in(text);
        kesp::LineSource source(in, "fuzz");
        std::string texts[8];
        std::int32_t integers[8] = {};
        float reals[8] = {};
        std::vector<kesp::Target> targets;
        for (int n = 0; n < 1 + (shape & 7); ++n) {
            switch ((shape >> 3 ^ n) % 3) {
                case 0: targets.emplace_back(texts[n], 1 + n * 3); break;
                case 1: targets.emplace_back(integers[n]); break;
                default: targets.emplace_back(reals[n]); break;
            }
        }
        try {
            while (kesp::readFreeForm(source, targets, kesp::AtEndOfFile::Report) == kesp::ReadResult::Done) {
            }
        } catch (const kesp::InputError&) {
        }
    }

    // Each line as a data line, cut after 180 characters.
    std::istringstream in(text);
    kesp::LineSource lines(in, "fuzz");
    std::string_view line;
    kesp::PlainDataLineReader reader;  // knows the lines before
    while (lines.nextLine(line)) {
        std::string_view cut = line.substr(0, 180);
        kesp::PlainDataLine quick;
        if (reader.read(cut, quick) && !same(quick, readLine(cut))) __builtin_trap();
    }
    return 0;
}
