#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "system/hidden_names.h"

namespace kesp::sys {

namespace {

// The hidden files of the write phase, for the signal handler: a slot holds a
// path from just before its file is made until it is renamed or removed. Slots
// are claimed by threads at once (a batch writes many runs), each with an atomic
// exchange that a signal handler may read.
// A path of fewer than kShortPath bytes, as nearly all are, goes to a short slot,
// so that a run's few hidden files share a page of memory, not a page each.
constexpr int kSlots = 256;
constexpr std::size_t kShortPath = 256;
char shortPath[kSlots][kShortPath];
char longPath[kSlots][PATH_MAX];
std::atomic<int> hiddenInUse[kSlots];  // 0 free, 1 claimed, 2 holds a short path, 3 a long one
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

int rememberHidden(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    const bool isShort = path.size() < kShortPath;
    for (int slot = 0; slot < kSlots; ++slot) {
        int free = 0;
        if (!hiddenInUse[slot].compare_exchange_strong(free, 1)) continue;
        std::memcpy(isShort ? shortPath[slot] : longPath[slot], path.c_str(), path.size() + 1);
        hiddenInUse[slot].store(isShort ? 2 : 3);  // the path is whole before the handler may read it
        return slot;
    }
    return -1;
}

void forgetHidden(int& slot) {
    if (slot >= 0) hiddenInUse[slot].store(0);
    slot = -1;
}

extern "C" void removeHiddenFilesAndEnd(int signal) {
    for (int slot = 0; slot < kSlots; ++slot) {
        const int held = hiddenInUse[slot].load();
        if (held == 2) ::unlink(shortPath[slot]);
        if (held == 3) ::unlink(longPath[slot]);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The process's file creation mask, read once (reading it means setting it), and
// nothing here sets another.
mode_t creationMask() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// The permission bits of a new file.
unsigned defaultMode() { return 0666u & ~static_cast<unsigned>(creationMask()); }

// The process's number, asked once: the program makes no processes of its own.
unsigned long processNumber() {
    static const auto pid = static_cast<unsigned long>(::getpid());
    return pid;
}

// The hidden files this process makes are numbered, so that their names differ.
std::atomic<unsigned long> hiddenMade{0};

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

int openDirectory(const std::string& dir, int& fd) {
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int readWhole(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    content.clear();
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            ::close(fd);
            return error;
        }
        content.append(block, static_cast<std::size_t>(got));
    }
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
    bool known = ::lstat(name.c_str(), &status) == 0;  // of the file itself, unless it is a link
    if (known && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(name.c_str(), resolved) == nullptr) {
            d.replaceable = false;  // a link to nothing: written through
            return d;
        }
        d.path = resolved;
        known = ::stat(d.path.c_str(), &status) == 0;
    }
    if (known) {
        if (!S_ISREG(status.st_mode)) d.replaceable = false;  // a device or a pipe: written as it is
        d.mode = status.st_mode & 07777;
    }
    return d;
}

int createHiddenFile(const std::string& destination, unsigned mode, HiddenFile& file) {
    const std::string stem = hiddenStemOf(destination, processNumber());
    for (int tries = 0;; ++tries) {
        const std::string path = stem + decimal(hiddenMade.fetch_add(1));
        // Known to the handler first: a signal before the file exists finds nothing to remove.
        file.slot = rememberHidden(path);
        // Made with its mode where the creation mask leaves it whole, as it most
        // often does (the default mode is already masked); else set after.
        const auto wanted = static_cast<mode_t>(mode);
        const bool masked = (wanted & ~static_cast<mode_t>(0777)) != 0 || (wanted & creationMask()) != 0;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, masked ? 0600 : wanted);
        if (fd < 0) {
            const int error = errno;
            forgetHidden(file.slot);
            if (error == EEXIST && tries < 100) continue;  // one a process of the same number left
            return error;
        }
        file.path = path;
        file.fd = fd;
        if (masked) ::fchmod(fd, wanted);
        return 0;
    }
}

int closeHiddenFile(HiddenFile& file) {
    if (file.fd < 0) return 0;
    const int fd = file.fd;
    file.fd = -1;
    return closeFile(fd);
}

int checkReplaceable(const std::string&) { return 0; }  // a rename replaces a file that is open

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

bool processRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::vector<std::string> entriesOf(const std::string& dir) {
    // Read straight from the system, a few calls fewer than a directory stream
    // makes (and no buffer of 32 KiB).
    std::vector<std::string> names;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    alignas(struct dirent64) char block[4096];
    for (;;) {
        const ssize_t got = ::getdents64(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            unsigned short length = 0;
            std::memcpy(&length, block + at + offsetof(struct dirent64, d_reclen), sizeof length);
            if (length == 0) break;
            const std::string_view name(block + at + offsetof(struct dirent64, d_name));
            if (name != "." && name != "..") names.emplace_back(name);
            at += length;
        }
    }
    ::close(fd);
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
