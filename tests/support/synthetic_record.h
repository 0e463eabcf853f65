// Synthetic daily-values records of a known recession index, for the tests of
// kesp-index.
//
// The flow is the outflow of three linear reservoirs filled by storms: ground
// water, which recedes by one log cycle every K days, a faster store that drains
// in days, and quick flow that drains in a day or two. Storms come at random, more
// often in the wet season, with random depths, many small and a few large. The daily flow is then disturbed by
// up to `noise` (uniformly, day by day), rounded to three significant digits as an
// agency publishes it, and some stretches of days lose their value. The text is a
// daily-values file as kesp reads it (agency XX, site 77700001).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kesp::test {

struct SyntheticSpec {
    double k = 45.0;  // ground water: days per log cycle
    std::int32_t firstYear = 1981;
    std::int32_t years = 20;
    std::uint64_t seed = 1;
    double fastK = 4.0;   // the faster store: days per log cycle
    double quickK = 0.7;  // quick flow: days per log cycle
    double stormsPerYear = 40.0;
    double seasonality = 0.7;   // 0: storms as likely all year; towards 1: a dry season without storms
    int wettestDay = 60;        // day of the year (from 1 January) when storms are likeliest
    double meanStorm = 200.0;   // mean storm volume, cfs-days
    double groundShare = 0.25;  // mean share of a storm that recharges ground water
    double fastShare = 0.35;    // mean share to the faster store; the rest is quick flow
    double noise = 0.02;        // largest relative disturbance of a day's flow
    double gapsPerYear = 1.0;   // stretches of missing days, each 1 to 20 days long
};

struct SyntheticRecord {
    std::string text;               // the daily-values file
    std::vector<double> published;  // the flow of each day as written; NaN where missing
};

// A small deterministic generator: every build writes the same records.
class SyntheticRandom {
public:
    explicit SyntheticRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
        for (int i = 0; i < 4; ++i) next();
    }
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    double uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }  // [0, 1)
    double exponential(double mean) { return -mean * std::log(1.0 - uniform()); }

private:
    std::uint64_t state_;
};

inline bool syntheticLeapYear(std::int32_t year) { return year % 4 == 0; }  // the years used lie within 1901-2099

inline int syntheticDaysInMonth(std::int32_t year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && syntheticLeapYear(year) ? 29 : days[month - 1];
}

// A flow rounded to three significant digits, and its text as an agency writes it.
inline double threeDigits(double flow, std::string& text) {
    const int magnitude = static_cast<int>(std::floor(std::log10(flow)));
    const int decimals = magnitude >= 2 ? 0 : 2 - magnitude;
    const double scale = std::pow(10.0, 2 - magnitude);
    const double rounded = std::round(flow * scale) / scale;
    char digits[48];
    const auto end = std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, decimals).ptr;
    text.assign(digits, end);
    return rounded;
}

inline std::string twoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

inline SyntheticRecord makeSyntheticRecord(const SyntheticSpec& spec) {
    SyntheticRandom random(spec.seed);
    // The share of a reservoir's content that leaves it in a day.
    auto dailyShare = [](double k) { return 1.0 - std::pow(10.0, -1.0 / k); };
    const double ground = dailyShare(spec.k), fast = dailyShare(spec.fastK), quick = dailyShare(spec.quickK);
    // Ground water starts near its long-term level, so that the first years are not a long recession.
    double groundStore = spec.stormsPerYear * spec.meanStorm * spec.groundShare / 365.0 / ground;
    double fastStore = 0.0, quickStore = 0.0;
    constexpr double kPi = 3.14159265358979323846;

    SyntheticRecord record;
    record.text =
        "# Synthetic creek near Nowhere, daily mean discharge, cubic feet per second\n"
        "agency_cd\tsite_no\tdatetime\tdischarge\tdischarge_cd\n"
        "5s\t15s\t20d\t14n\t10s\n";
    int missingLeft = 0;
    for (std::int32_t year = spec.firstYear; year < spec.firstYear + spec.years; ++year) {
        int dayOfYear = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= syntheticDaysInMonth(year, month); ++day, ++dayOfYear) {
                const double season =
                    1.0 + spec.seasonality * std::cos(2.0 * kPi * (dayOfYear - spec.wettestDay) / 365.25);
                if (random.uniform() < spec.stormsPerYear * season / 365.25) {
                    // Many small storms and a few large ones: the square of an exponential variate.
                    const double x = random.exponential(1.0);
                    const double volume = spec.meanStorm * x * x / 2.0;
                    // Each storm divides itself a little differently.
                    const double g = spec.groundShare * (0.5 + random.uniform());
                    const double f = spec.fastShare * (0.5 + random.uniform());
                    groundStore += volume * g;
                    fastStore += volume * f;
                    quickStore += volume * std::max(0.0, 1.0 - g - f);
                }
                // The day's mean flow: what each reservoir gives up during the day.
                const double flow = groundStore * ground + fastStore * fast + quickStore * quick;
                groundStore -= groundStore * ground;
                fastStore -= fastStore * fast;
                quickStore -= quickStore * quick;
                const double disturbed = flow * (1.0 + spec.noise * (2.0 * random.uniform() - 1.0));

                if (missingLeft == 0 && random.uniform() < spec.gapsPerYear / 365.25)
                    missingLeft = 1 + static_cast<int>(random.uniform() * 20.0);
                std::string written;
                if (missingLeft > 0) {
                    --missingLeft;
                    record.published.push_back(NAN);
                } else {
                    record.published.push_back(threeDigits(disturbed, written));
                }
                char yearText[8];
                const auto yearEnd = std::to_chars(yearText, yearText + sizeof yearText, year).ptr;
                record.text += "XX\t77700001\t" + std::string(yearText, yearEnd) + "-" + twoDigits(month) + "-" +
                               twoDigits(day) + "\t" + written + "\tA\n";
            }
        }
    }
    return record;
}

}  // namespace kesp::test
