// The single-precision power of the program's arithmetic (10 to a float power in
// the recharge, the area to the power 0.2 in the requirement): the C library's
// powf, by which the program's results are defined.
#pragma once

#include <cmath>

namespace kesp {

inline float singlePower(float base, float exponent) {
#ifdef _WIN32
    // The power of doubles, rounded once to float: of the powers measured against
    // the C library of Linux on the exponents of whole runs (bench/README.md) the
    // best one that is the same on every Windows, being linked into the program
    // (msvcrt.dll's powf is the system's own, and Wine's is not Windows's). It
    // differs from powf in 6 of 11,244 of those exponents, by one unit in the last
    // place. MinGW-w64's own powf gives the same bits.
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
#else
    return std::pow(base, exponent);
#endif
}

}  // namespace kesp
