// The calls to the operating system that the program's files need, in one place:
// descriptors, the write loop, links, hidden files, renames and the advisory lock.
// Each gives 0 or the errno value of its failure; none throws or prints. files.cpp
// is the POSIX implementation, files_windows.cpp the Windows one (descriptors are
// the C runtime's there, each on a handle of the system; names are UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesp::sys {

// The system's words for an errno value.
std::string reasonOf(int error);

// Writes all of `data` to `fd`, writing again where the system wrote only part or
// was interrupted by a signal.
int writeAll(int fd, std::string_view data);

// Opens `path` for writing at its end (O_APPEND), creating it empty when it is missing.
int openForAppend(const std::string& path, int& fd);
// Opens `path` for writing from its beginning, cut to nothing, creating it when missing.
int openForTruncate(const std::string& path, int& fd);
int closeFile(int fd);
bool isDirectory(const std::string& path);

// The length of the open file, and the file cut back to `size` bytes.
int fileSize(int fd, std::int64_t& size);
int truncateFile(int fd, std::int64_t size);
// The byte at `offset` of the file `path` (read through a descriptor of its own).
int byteAt(const std::string& path, std::int64_t offset, char& byte);

// An exclusive advisory lock on the open file or directory: taken at once, or
// EWOULDBLOCK when another process holds it and `wait` is false. A file system
// without locks counts as locked. (On Windows a lock on one byte far past the
// file's end, so that the file's own bytes stay free to read and write.)
int lockFile(int fd, bool wait);
// The directory `dir` ("" the working one) opened to be locked. Windows cannot
// lock a directory: there it is the directory's lock file ".kesp-lock", made when
// missing, which closeFile removes again when no other process has it open.
int openDirectory(const std::string& dir, int& fd);
// The directory part of a path: "" for a name without one, else up to its last
// slash (or backslash, on Windows).
std::string directoryOf(const std::string& path);

// The whole content of the file `path`.
int readWhole(const std::string& path, std::string& content);

// Where a result file is replaced: the file itself, or the file its symbolic link
// names. `replaceable` is false for what cannot be replaced by a rename (a device,
// a pipe, a link to nothing): that is written in place. `mode` is the permission
// bits the new file gets: the old file's, or the default ones.
struct Destination {
    std::string path;
    bool replaceable = true;
    unsigned mode = 0;
};
Destination destinationOf(const std::string& name);

// A hidden file beside a destination, open for writing, which a signal that ends
// the program removes (see removeHiddenFilesOnSignals).
struct HiddenFile {
    std::string path;
    int fd = -1;
    int slot = -1;  // where the signal handler knows it
};
// Creates the hidden file of `destination` in its directory, with the permission
// bits `mode`: ".NAME.tmp-PID-N", named by the process that makes it. The name is
// known to the signal handler before the file exists, so that a signal at any
// moment leaves none behind.
int createHiddenFile(const std::string& destination, unsigned mode, HiddenFile& file);
// Closes its descriptor if open.
int closeHiddenFile(HiddenFile& file);
// Whether `destination` can be renamed over now: 0, or EBUSY while another
// program holds it open, which on Windows keeps a rename from replacing it (and
// then reasonOf says so). Asked of every file of a set before the first rename.
int checkReplaceable(const std::string& destination);
// Renames it over `destination`; from then on it is no longer hidden.
int renameHiddenFile(HiddenFile& file, const std::string& destination);
// Closes and removes it.
void removeHiddenFile(HiddenFile& file);

// Whether `entry` (a name in a directory) is a hidden file of a file named `file`
// that no running process owns: one whose process has ended, or one named the way
// of earlier versions (".NAME.tmp-XXXXXX", without the process).
bool isStaleHiddenFileOf(std::string_view entry, std::string_view file);
// Whether the process `pid` runs.
bool processRuns(long pid);
// The names in the directory `dir` (none when it cannot be read).
std::vector<std::string> entriesOf(const std::string& dir);
int removeFile(const std::string& path);

// Has SIGINT, SIGTERM and SIGHUP remove the hidden files of a write phase, then end
// the program with that signal's usual status. A signal ignored by whoever started
// the program stays ignored. On Windows: Ctrl-C, Ctrl-Break and the closing of the
// console, and the status is that of Ctrl-C (STATUS_CONTROL_C_EXIT, 0xC000013A).
void removeHiddenFilesOnSignals();

}  // namespace kesp::sys
