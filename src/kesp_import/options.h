// The command line of kesp-import and the files it names: the options read and
// checked, the output's path, the request for the station files, the input read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesp_import/record_import.h"

namespace kesp {

// The lines kesp-import is to add or replace in station.txt and index.txt beside
// its output, keyed by the output's file name.
struct StationFilesRequest {
    std::string directory;                      // of the output ("." for the working directory)
    std::string fileName;                       // the output's name as kesp is given it: at most 12 characters
    std::string areaSquareMiles;                // with a decimal point, at most 8 characters
    std::optional<std::string> recessionIndex;  // days per log cycle, with a decimal point, at most 8 characters
};

struct ImportOptions {
    std::string input;
    std::optional<std::string> out;
    ImportSettings settings;
    bool stationFiles = false;
    std::optional<std::string> areaSquareMiles;  // --area in square miles, as station.txt is to hold it
    std::optional<std::string> recessionIndex;   // --index, as index.txt is to hold it
};

enum class Request { Import, Help, Version };
struct Arguments {
    Request request = Request::Import;
    ImportOptions options;
};

// The arguments after the program's name; UsageError for a wrong one.
Arguments parseArguments(std::span<const std::string_view> arguments);

// --out, or the input's name with the extension .txt in the working directory;
// ImportError when that is the input file itself.
std::string outputPath(const ImportOptions& options);

// The station files' request for an output; UsageError when kesp could not find
// the output's name in them (more than 12 characters).
StationFilesRequest stationFilesRequest(const ImportOptions& options, const std::string& output);

// Warnings on an output name that kesp cannot take whole.
std::vector<std::string> nameWarnings(const std::string& output);

// The whole input file; InputError when it does not exist or cannot be read.
std::string readInputFile(const std::string& path);

}  // namespace kesp
