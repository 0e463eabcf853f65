// The recession index of the station: from "index.txt" or typed.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "text/diagnostic.h"
#include "text/input_file.h"

namespace kesp {

// The range of the recession indexes of streams, days per log cycle: an index
// outside it is warned of.
inline constexpr float LOWEST_USUAL_INDEX = 5.0f;
inline constexpr float HIGHEST_USUAL_INDEX = 500.0f;

// The index must be greater than zero: every recharge is proportional to it.
inline bool isUsableIndex(float index) { return index > 0.0f; }

// What to say of an index greater than zero that lies outside the usual range;
// nothing for any other.
std::optional<std::string> unusualIndex(float index);

struct IndexReading {
    float recessionIndex = 0.0f;  // days per log cycle
    Warnings warnings;            // about the index field and its value
};

// Finds the line of `streamflowFileName` in the index file `path` and gives its
// recession index; the stream version reads an already opened file, shown as
// `shownAs` in messages.
IndexReading readIndexFile(const std::string& path, const std::string& streamflowFileName,
                           MissingInput missing = MissingInput::CreateEmpty);
IndexReading readIndexFile(std::istream& file, const std::string& streamflowFileName, const std::string& shownAs);

}  // namespace kesp
