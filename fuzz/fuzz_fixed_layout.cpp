// Fixed-layout reads of arbitrary lines in the layouts of the station files and
// the console, and the number conversions on their own.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "text/reading.h"
#include "text/fields.h"
#include "text/render.h"

// Nothing is compared with a known answer. The reads need only finish or throw InputError, while
// the conversions are held to exact widths and to agreement between two ways of writing; a broken
// rule aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Static, so the layouts are built on the first call and reused for every later input.
    static const kesp::Layout layouts[] = {kesp::Layout("(A12, F8.0)"), kesp::Layout("(A12, F8.2)"),
                                           kesp::Layout("(F8.0, F8.3, F2.1)"), kesp::Layout("(A5, A)")};
    // A new stream and source for each layout, so each one reads the input from its start,
    // whatever the layout before it consumed or threw.
    for (const kesp::Layout& layout : layouts) {
        std::istringstream in(text);
        kesp::LineSource source(in, "fuzz");
        std::string name, rest;
        float a = 0, b = 0, c = 0;
        try {
            // The targets must suit the descriptors: a leading A takes a name and then a real or a
            // text, by the second descriptor; the all-F layout takes three reals.
            if (layout.descriptors()[0].kind == kesp::Descriptor::Kind::Text) {
                kesp::Target targets[] = {{name, 16}, {a}};
                kesp::Target texts[] = {{name, 16}, {rest, 80}};
                while (kesp::readFixedLayout(source, layout,
                                             layout.descriptors()[1].kind == kesp::Descriptor::Kind::Real
                                                 ? std::span<kesp::Target>(targets)
                                                 : std::span<kesp::Target>(texts),
                                             kesp::AtEndOfFile::Report) == kesp::ReadResult::Done) {
                }
            } else {
                kesp::Target targets[] = {{a}, {b}, {c}};
                while (kesp::readFixedLayout(source, layout, targets, kesp::AtEndOfFile::Report) ==
                       kesp::ReadResult::Done) {
                }
            }
        } catch (const kesp::InputError&) {
        }
    }
    // Whatever number a field gives, it renders in every field width: exactly that
    // many columns, and the short way of the tables writes what the general way writes.
    const auto written = [](auto&& put) {
        // The flush comes before the return so that the comparisons see all that was put.
        std::string line;
        kesp::LineWriter w(line);
        put(w);
        w.flush();
        return line;
    };
    // The second argument runs from 0 to 3: an input of 10 bytes gives 10 % 4 = 2.
    if (auto v = kesp::parseFixedReal(text.substr(0, 40), size % 4)) {
        for (int w = 1; w <= 18; ++w) {
            for (int d = 0; d <= 8; ++d) {
                const std::string general =
                    written([&](kesp::LineWriter& l) { kesp::putFixedRealGenerally(l, *v, w, d); });
                // This holds even where the decimals cannot fit, as with w = 1 and d = 8.
                if (general.size() != static_cast<std::size_t>(w)) std::abort();
                if (kesp::renderFixedReal(*v, w, d) != general) std::abort();
                const kesp::FixedRealColumn column(w, d);
                bool taken = false;
                const std::string quick = written([&](kesp::LineWriter& l) { taken = column.putShortWay(l, *v); });
                // The short way may decline a value; what it left in the line then does not count.
                if (taken && quick != general) std::abort();
            }
        }
        if (kesp::renderFreeFormReal(*v).size() != 15) std::abort();
    }
    if (auto v = kesp::parseFreeFormInteger(text.substr(0, 40))) {
        // Narrow widths are meant to be too small for some values: 12345 at w = 3 must still fill
        // exactly 3 columns.
        for (int w = 1; w <= 18; ++w)
            if (kesp::renderInteger(*v, w).size() != static_cast<std::size_t>(w)) std::abort();
    }
    return 0;
}
