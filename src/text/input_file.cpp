#include "text/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "text/file_path.h"
#include "text/reading.h"

namespace kesp {

std::ifstream openInputFile(const std::string& path, MissingInput missing) {
    std::error_code ec;
    auto cannotOpen = [&](const std::string& reason) {
        throw InputError(InputError::Kind::CannotOpen, path, 0, reason);
    };
    // No file can have such a name, and the system would take it as the name before the NUL.
    if (path.find('\0') != std::string::npos) cannotOpen("a file name cannot hold a NUL character");
    const std::filesystem::path name = filePath(path);
    const std::filesystem::file_status status = std::filesystem::status(name, ec);  // one look for both
    if (std::filesystem::is_directory(status)) cannotOpen("it is a directory");
    if (!std::filesystem::exists(status)) {
        if (missing == MissingInput::LeaveAlone) throw InputError(InputError::Kind::NotThere, path, 0, "");
        // Created empty, as the program has always done; the run then ends saying so.
        std::ofstream create(name, std::ios::app | std::ios::binary);
        if (!create) cannotOpen(std::strerror(errno));
        throw InputError(InputError::Kind::Missing, path, 0, "");
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) cannotOpen(std::strerror(errno));
    return file;
}

std::string withoutTrailingBlanks(const std::string& text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace kesp
