/*
 * Builds the names of hidden files and judges whether a directory entry is one left by an ended
 * process. Both sides rely on the same layout, a dot, the file's name, the mark and the process
 * number, so they must change together.
 */
#include "system/hidden_names.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "system/files.h"

namespace kesp::sys {

namespace {

constexpr std::string_view kHiddenMark = ".tmp-";
constexpr std::size_t kEarlierUnique = 6;  // the XXXXXX of mkstemp, as earlier versions named them

}  // namespace

std::string decimal(unsigned long value) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string hiddenStemOf(std::string_view destination, unsigned long pid) {
    // For out/a.csv and process 42 the name starts at 4, which gives out/.a.csv.tmp-42- as the
    // stem.
    const std::size_t nameStart = directoryOf(std::string(destination)).size();
    return std::string(destination.substr(0, nameStart)) + '.' + std::string(destination.substr(nameStart)) +
           std::string(kHiddenMark) + decimal(pid) + '-';
}

std::string directoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of(PATH_SEPARATORS);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

bool isStaleHiddenFileOf(std::string_view entry, std::string_view file) {
    const std::size_t start = 1 + file.size() + kHiddenMark.size();
    if (entry.size() <= start || entry[0] != '.' || entry.substr(1, file.size()) != file ||
        entry.substr(1 + file.size(), kHiddenMark.size()) != kHiddenMark)
        return false;
    // Searched from start, so a dash in the file's own name or in the mark is not taken for the
    // one after the number.
    const std::size_t dash = entry.find('-', start);
    if (dash == std::string_view::npos) return entry.size() - start == kEarlierUnique;  // no process named: stale
    std::int64_t pid = 0;
    const auto [end, error] = std::from_chars(entry.data() + start, entry.data() + dash, pid);
    // Refuses an empty number and one with other characters in it, such as 12x.
    if (error != std::errc() || end != entry.data() + dash) return false;
    // A number beyond a long (32 bits on Windows) is no running process's.
    return pid > std::numeric_limits<long>::max() || !processRuns(static_cast<long>(pid));
}

}  // namespace kesp::sys
