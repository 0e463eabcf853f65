// The command line of kesp-import and the files it names: the options read and
// checked, the output's path, the edits of the station files, the input read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesp_import/record_import.h"
#include "station/table_edit.h"

namespace kesp {

struct ImportOptions {
    std::string input;
    std::optional<std::string> out;
    ImportSettings settings;
    bool stationFiles = false;
    std::optional<std::string> areaField;   // --area in square miles, as station.txt's value field
    std::optional<std::string> indexField;  // --index, as index.txt's value field
};

enum class Request { Import, Help, Version };
struct Arguments {
    Request request = Request::Import;
    ImportOptions options;
};

// The arguments after the program's name; UsageError for a wrong one.
Arguments parseArguments(std::span<const std::string_view> arguments);

// --out, or the input's name with the extension .txt in the working directory;
// ImportError when that names no file or is the input file itself.
std::string outputPath(const ImportOptions& options);

// Where the output goes: its directory ("" for the working one) and its name there.
struct OutputPlace {
    std::string directory;
    std::string name;
};
OutputPlace outputPlace(const std::string& output);

// A line of a station file beside the output to be set to the output's name and
// `field`, and the heading of the file when it is made new.
struct StationFileEdit {
    const char* file;  // station.txt or index.txt
    std::string field;
    const char* unit;  // of the value, for the console
    const TableHeading* heading;
};
// The edits that --station-files asks for: station.txt, and with --index
// index.txt. UsageError when kesp could not find the output's name in them (more
// than 12 characters) or the output is one of them.
std::vector<StationFileEdit> stationFileEdits(const ImportOptions& options, const OutputPlace& output);

// Warnings on an output name that kesp cannot take whole.
std::vector<std::string> nameWarnings(const std::string& output);

// The whole input file; InputError when it does not exist or cannot be read.
std::string readInputFile(const std::string& path);
// The whole file, or nullopt when there is none.
std::optional<std::string> readFileIfThere(const std::string& path);

}  // namespace kesp
