// Free-form reads of arbitrary text into every kind of target; each line is also
// read as a daily-values data line, by the quick read of the usual lines (which
// knows the lines before) and by the general read of the line alone, and where
// the quick read takes a line the two must agree.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "record/data_line_reader.h"
#include "support/data_line_check.h"
#include "text/reading.h"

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
        if (reader.read(cut, quick) && !kesp::test::agreesWithGeneralRead(quick, cut)) __builtin_trap();
    }
    return 0;
}
