#include "system/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace kesp::sys {

namespace {

// The hidden files of the write phase, for the signal handler: a slot holds a
// path while its file exists.
constexpr int kSlots = 16;
char hiddenPath[kSlots][PATH_MAX];
volatile std::sig_atomic_t hiddenInUse[kSlots];

int rememberHidden(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (hiddenInUse[slot] != 0) continue;
        std::memcpy(hiddenPath[slot], path.c_str(), path.size() + 1);
        hiddenInUse[slot] = 1;
        return slot;
    }
    return -1;
}

void forgetHidden(int& slot) {
    if (slot >= 0) hiddenInUse[slot] = 0;
    slot = -1;
}

extern "C" void removeHiddenFilesAndEnd(int signal) {
    for (int slot = 0; slot < kSlots; ++slot)
        if (hiddenInUse[slot] != 0) ::unlink(hiddenPath[slot]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

unsigned defaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

constexpr std::string_view kHiddenMark = ".tmp-";
constexpr std::size_t kUniqueCharacters = 6;  // the XXXXXX of mkstemp

}  // namespace

std::string reasonOf(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

int writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t size = data.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, p, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int openForAppend(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
}

int openForTruncate(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
}

int closeFile(int fd) { return ::close(fd) != 0 ? errno : 0; }

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

int fileSize(int fd, std::int64_t& size) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    size = end;
    return end < 0 ? errno : 0;
}

int truncateFile(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0; }

int byteAt(const std::string& path, std::int64_t offset, char& byte) {
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) return errno;
    const ssize_t got = ::pread(reader, &byte, 1, static_cast<off_t>(offset));
    const int error = got == 1 ? 0 : got < 0 ? errno : EIO;
    ::close(reader);
    return error;
}

int lockFile(int fd, bool wait) {
    while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? EWOULDBLOCK : 0;  // a file system without locks: go on without
    }
    return 0;
}

Destination destinationOf(const std::string& name) {
    Destination d{name, true, defaultMode()};
    struct stat status {};
    if (::lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(name.c_str(), resolved) == nullptr) {
            d.replaceable = false;  // a link to nothing: written through
            return d;
        }
        d.path = resolved;
    }
    if (::stat(d.path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) d.replaceable = false;  // a device or a pipe: written as it is
        d.mode = status.st_mode & 07777;
    }
    return d;
}

int createHiddenFile(const std::string& destination, unsigned mode, HiddenFile& file) {
    const std::size_t nameStart = destination.rfind('/') + 1;  // 0 without a slash
    std::string path = destination.substr(0, nameStart);
    path += '.';
    path += destination.substr(nameStart);
    path += kHiddenMark;
    path.append(kUniqueCharacters, 'X');
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return errno;
    file.path = path;
    file.fd = fd;
    file.slot = rememberHidden(path);
    ::fchmod(fd, static_cast<mode_t>(mode));
    return 0;
}

int closeHiddenFile(HiddenFile& file) {
    if (file.fd < 0) return 0;
    const int fd = file.fd;
    file.fd = -1;
    return closeFile(fd);
}

int renameHiddenFile(HiddenFile& file, const std::string& destination) {
    if (::rename(file.path.c_str(), destination.c_str()) != 0) return errno;
    forgetHidden(file.slot);
    file.path.clear();
    return 0;
}

void removeHiddenFile(HiddenFile& file) {
    (void)closeHiddenFile(file);
    if (file.path.empty()) return;
    ::unlink(file.path.c_str());
    forgetHidden(file.slot);
    file.path.clear();
}

bool isHiddenFileOf(std::string_view entry, std::string_view file) {
    return entry.size() == 1 + file.size() + kHiddenMark.size() + kUniqueCharacters && entry[0] == '.' &&
           entry.substr(1, file.size()) == file && entry.substr(1 + file.size(), kHiddenMark.size()) == kHiddenMark;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
    return names;
}

int removeFile(const std::string& path) { return ::unlink(path.c_str()) != 0 ? errno : 0; }

void removeHiddenFilesOnSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // a signal ignored by whoever started us stays so
        action.sa_handler = removeHiddenFilesAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace kesp::sys
