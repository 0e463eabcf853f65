// The single-precision power functions that a build can use, side by side, for
// the comparison of a Windows build's with the C library of Linux (see
// bench/README.md, "The power function on Windows"). Built for both systems:
//
//   single_power PAIRS        one line per pair "BASE EXPONENT" (the bits of two
//                             floats in hex): the bits of each function's power
//   single_power --areas      the same for the drainage areas of two decimals near
//                             the areas where the default requirement steps (n^5)
//
// The functions: the compiler's library's powf (std::pow of two floats), the
// power of doubles rounded to float, and on Windows the powf and pow of the
// system's msvcrt.dll (under Wine: Wine's own).
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using FloatPower = float (*)(float, float);
using DoublePower = double (*)(double, double);

FloatPower systemPowf = nullptr;
DoublePower systemPow = nullptr;

std::vector<std::uint32_t> powers(float base, float exponent) {
    std::vector<std::uint32_t> bits = {std::bit_cast<std::uint32_t>(std::pow(base, exponent)),
                                       std::bit_cast<std::uint32_t>(static_cast<float>(
                                           std::pow(static_cast<double>(base), static_cast<double>(exponent))))};
    if (systemPowf != nullptr) bits.push_back(std::bit_cast<std::uint32_t>(systemPowf(base, exponent)));
    if (systemPow != nullptr)
        bits.push_back(std::bit_cast<std::uint32_t>(
            static_cast<float>(systemPow(static_cast<double>(base), static_cast<double>(exponent)))));
    return bits;
}

// Eight hex digits.
std::string hex(std::uint32_t bits) {
    char digits[8];
    char* end = std::to_chars(digits, digits + 8, bits, 16).ptr;
    return std::string(8 - static_cast<std::size_t>(end - digits), '0') + std::string(digits, end);
}

void print(float base, float exponent) {
    std::string line = hex(std::bit_cast<std::uint32_t>(base)) + " " + hex(std::bit_cast<std::uint32_t>(exponent));
    for (std::uint32_t b : powers(base, exponent)) line += " " + hex(b);
    std::cout << line << "\n";
}

std::uint32_t bitsOf(const std::string& text) {
    std::uint32_t bits = 0;
    std::from_chars(text.data(), text.data() + text.size(), bits, 16);
    return bits;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    if (HMODULE msvcrt = LoadLibraryA("msvcrt.dll")) {
        systemPowf = reinterpret_cast<FloatPower>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "powf")));
        systemPow = reinterpret_cast<DoublePower>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "pow")));
    }
#endif
    if (argc != 2) {
        std::cerr << "usage: single_power PAIRS | --areas\n";
        return 2;
    }
    if (std::string(argv[1]) == "--areas") {
        // Within a square mile of each n^5, every area of two decimals.
        for (int n = 2; n <= 10; ++n) {
            const long step = std::lround(std::pow(n, 5) * 100.0);
            for (long cents = step - 100; cents <= step + 100; ++cents)
                print(static_cast<float>(static_cast<double>(cents) / 100.0), 0.2f);
        }
        return 0;
    }
    std::ifstream in(argv[1]);
    std::string base, exponent;
    while (in >> base >> exponent) print(std::bit_cast<float>(bitsOf(base)), std::bit_cast<float>(bitsOf(exponent)));
    return 0;
}
