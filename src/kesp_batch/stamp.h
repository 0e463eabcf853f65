// The stamp of a finished row, written last in its folder: the fingerprint of the
// inputs it ran on and the result it gave. With --resume a row whose stamp has
// the fingerprint of its inputs as they are now is not run again; its summary
// rows come from the stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kesp_batch/row_result.h"
#include "kesp_batch/table.h"

namespace kesp {

inline constexpr const char* STAMP_FILE_NAME = "kesp-batch-stamp.txt";

// A hash of what the row's run depends on: the program's version, the row's
// values, whether the report is written, the daily-values file and, where the row
// reads them, station.txt and index.txt (a missing file counts as such).
std::uint64_t inputsFingerprint(const RowValues& row, bool report);

std::string stampText(std::uint64_t fingerprint, const RowResult& result);
// The result that a stamp keeps, when it is a stamp of this version for inputs of
// that fingerprint; nothing otherwise (the row is run again).
std::optional<RowResult> resultOfStamp(const std::string& text, std::uint64_t fingerprint);

}  // namespace kesp
