// The names of the five result files in the working directory.
#pragma once

namespace kesp {

inline constexpr const char* SUMMARY_FILE_NAME = "kespsum.txt";
inline constexpr const char* PEAK_FILE_NAME = "kesppek.txt";
inline constexpr const char* MONTHLY_FILE_NAME = "kespmon.txt";
inline constexpr const char* QUARTER_FILE_NAME = "kespqrt.txt";
inline constexpr const char* WATER_YEAR_FILE_NAME = "kespWY.txt";

// In the order the write phase takes them.
inline constexpr const char* RESULT_FILE_NAMES[] = {SUMMARY_FILE_NAME, PEAK_FILE_NAME, MONTHLY_FILE_NAME,
                                                    QUARTER_FILE_NAME, WATER_YEAR_FILE_NAME};

}  // namespace kesp
