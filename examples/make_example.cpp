// Writes the example input of kesp into a directory: a synthetic daily-values
// record "Indian.txt" of thirty years (1981 to 2010), the matching lines of
// "station.txt" and "index.txt", and "answers.txt", the console answers of a run
// over 1982 to 2010.
//
// The hydrograph is a ground-water reservoir that recedes by one log cycle every
// 45 days, recharged by storms that are more frequent in spring, plus a quick
// storm runoff that drains within days. A dry summer brings a few days of zero
// flow, and ten days of 1981 have no value (a gap outside the suggested period).
//
//   make_example DIRECTORY [FIRST_YEAR LAST_YEAR]
//
// With the years given, the record spans them instead (for benchmarks), and the
// answers ask for the years after its first one.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "record/calendar.h"

namespace {

// A small deterministic generator, so that every build writes the same record.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    double uniform() {  // in [0, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_;
};

// A flow as a gauging agency publishes it: three significant digits.
std::string published(double flow) {
    char text[32];
    if (flow >= 100.0) {
        std::snprintf(text, sizeof text, "%.0f", std::round(flow));
    } else if (flow >= 10.0) {
        std::snprintf(text, sizeof text, "%.1f", flow);
    } else {
        std::snprintf(text, sizeof text, "%.2f", flow);
    }
    return text;
}

std::string header(const char* what) {
    return std::string("Example ") + what + " for the synthetic record Indian.txt, written by make_example.\r\n" +
           "One line per daily-values file: columns 1-12 the file name as typed,\r\n" +
           "columns 13-20 the value; see the README for the layout.\r\n"
           "\r\n\r\n\r\n\r\n\r\n\r\n"
           "FILE NAME   VALUE   \r\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: make_example DIRECTORY [FIRST_YEAR LAST_YEAR]\n";
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const int firstYear = argc == 4 ? std::atoi(argv[2]) : 1981;
    const int lastYear = argc == 4 ? std::atoi(argv[3]) : 2010;
    if (firstYear < 1891 || lastYear > 2040 || lastYear <= firstYear) {
        std::cerr << "make_example: the years must lie within 1891 to 2040, the first before the last\n";
        return 2;
    }
    std::ofstream record(dir + "Indian.txt", std::ios::binary);
    if (!record) {
        std::cerr << "make_example: cannot write " << dir << "Indian.txt\n";
        return 1;
    }
    record << "# Synthetic daily mean discharge, cubic feet per second, of an imaginary\n"
              "# creek of 55.4 square miles, written by make_example for trying kesp.\n"
              "# Qualifier A: approved.\n"
              "#\n"
              "agency_cd\tsite_no\tdatetime\tdischarge\tdischarge_cd\n"
              "5s\t15s\t20d\t14n\t10s\n";

    const double recessionIndex = 45.0;  // days per log cycle
    const double dailyRecession = std::pow(10.0, -1.0 / recessionIndex);
    Random random(20120201);
    double ground = 30.0;  // ground-water discharge, cfs
    double quick = 0.0;    // storm runoff, cfs
    for (int year = firstYear; year <= lastYear; ++year) {
        const bool drought = year == firstYear + 7;
        for (int month = 1; month <= 12; ++month) {
            // Storms per day: most in March to May, fewest in late summer.
            static const double stormChance[] = {0.06, 0.07, 0.10, 0.11, 0.10, 0.07,
                                                 0.05, 0.04, 0.04, 0.05, 0.06, 0.06};
            for (int day = 1; day <= kesp::daysInMonth(year, month); ++day) {
                ground *= dailyRecession;
                quick *= 0.35;
                double chance = stormChance[month - 1] * (drought && month >= 6 && month <= 9 ? 0.1 : 1.0);
                if (random.uniform() < chance) {
                    double size = -std::log(1.0 - random.uniform());  // exponential, mean 1
                    ground += 6.0 * size;
                    quick += 60.0 * size;
                }
                double flow = ground + quick;
                // The dry summer of the eighth year: the creek stops flowing for a few days.
                if (drought && month == 8 && day >= 14 && day <= 18) flow = 0.0;
                record << "XX\t00000001\t" << year << '-' << (month < 10 ? "0" : "") << month << '-'
                       << (day < 10 ? "0" : "") << day << '\t';
                // Ten days of the first year have no published value.
                if (!(year == firstYear && month == 6 && day >= 10 && day <= 19)) record << published(flow);
                record << "\tA\n";
            }
        }
    }

    std::ofstream(dir + "station.txt", std::ios::binary)
        << header("drainage area, square miles,") << "Indian.txt      55.4\r\n";
    // The index has two implied decimals: 4520 reads as 45.20 days per log cycle.
    std::ofstream(dir + "index.txt", std::ios::binary)
        << header("recession index, days per log cycle,") << "Indian.txt      4520\r\n";
    // File name, first and last year, zero flows become 0.01 cfs, index from
    // index.txt, the default requirement of antecedent recession, and enter.
    std::ofstream(dir + "answers.txt", std::ios::binary) << "Indian.txt\n"
                                                         << firstYear + 1 << "\n"
                                                         << lastYear << "\ny\ny\ny\n\n";
    return 0;
}
