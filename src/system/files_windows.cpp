// The calls of files.h on Windows. Descriptors are the C runtime's, each on a
// handle of the system, so that the layers above keep their ints; names are UTF-8
// and go to the system as UTF-16. Where POSIX has no word for a failure of
// Windows, the nearest errno value stands for it: EBUSY for a file that another
// program holds open, which reasonOf says in those words.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "system/files.h"
#include "system/hidden_names.h"
#include "text/file_path.h"

namespace kesp::sys {

namespace {

// A file that another program holds open is tried again for about a second: a
// virus scanner or an indexer holds a new file for a moment only.
constexpr int kTries = 20;
constexpr DWORD kPauseMs = 50;

// The byte locked by lockFile, far past the end of any file.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFF0;

constexpr const char* kLockFileName = ".kesp-lock";

std::wstring wide(const std::string& name) { return filePath(name).wstring(); }

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_TOO_LARGE: return EFBIG;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return EPIPE;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        default: return EIO;
    }
}

// The failure of the last call on `path`: a directory refused for what only a
// file can do is EISDIR, as on POSIX.
int failureOn(const std::string& path) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && isDirectory(path)) return EISDIR;
    return errnoOf(error);
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor of the C runtime on `handle`, which it then owns.
int descriptorOf(HANDLE handle, int flags, int& fd) {
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (fd >= 0) return 0;
    CloseHandle(handle);
    return EMFILE;
}

// Whether a program holds the file open, so that nobody may have it alone.
bool heldOpen(const std::wstring& path) {
    const HANDLE h = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The descriptors opened for appending (every write goes to the end of the file)
// and the directories' lock files, by descriptor.
std::mutex tablesMutex;
std::vector<int> appending;
struct LockFile {
    int fd;
    HANDLE handle;
    std::wstring path;
};
std::vector<LockFile> lockFiles;

bool isAppending(int fd) {
    const std::lock_guard<std::mutex> hold(tablesMutex);
    return std::find(appending.begin(), appending.end(), fd) != appending.end();
}

// Removes a lock file that no process has open: opened alone, it cannot be opened
// by another until it is gone, and one that another holds is left to that one.
void removeUnusedLockFile(const std::wstring& path) {
    const HANDLE h = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// The hidden files of the write phase, for the console's handler, as on POSIX: a
// slot holds a path from just before its file is made until it is renamed or
// removed. The handler runs in a thread of its own while the program's threads
// go on, so each step that makes, renames or removes a hidden file holds
// `hiddenSteps` shared, and the handler takes it whole and keeps it: no step is
// half done when it looks, and none begins after.
constexpr int kSlots = 256;
std::wstring hiddenPath[kSlots];
std::atomic<int> hiddenInUse[kSlots];  // 0 free, 1 claimed, 2 holds a path
SRWLOCK hiddenSteps = SRWLOCK_INIT;

class HiddenStep {
public:
    HiddenStep() { AcquireSRWLockShared(&hiddenSteps); }
    HiddenStep(const HiddenStep&) = delete;
    HiddenStep& operator=(const HiddenStep&) = delete;
    ~HiddenStep() { ReleaseSRWLockShared(&hiddenSteps); }
};

int rememberHidden(const std::wstring& path) {
    for (int slot = 0; slot < kSlots; ++slot) {
        int free = 0;
        if (!hiddenInUse[slot].compare_exchange_strong(free, 1)) continue;
        hiddenPath[slot] = path;
        hiddenInUse[slot].store(2);
        return slot;
    }
    return -1;
}

void forgetHidden(int& slot) {
    if (slot >= 0) hiddenInUse[slot].store(0);
    slot = -1;
}

BOOL WINAPI removeHiddenFilesAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT &&
        event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    AcquireSRWLockExclusive(&hiddenSteps);  // never released: the process ends here
    for (int slot = 0; slot < kSlots; ++slot)
        if (hiddenInUse[slot].load() == 2) DeleteFileW(hiddenPath[slot].c_str());
    tablesMutex.lock();
    for (const LockFile& lock : lockFiles) {
        CloseHandle(lock.handle);
        removeUnusedLockFile(lock.path);
    }
    // The status with which Windows ends a console program on Ctrl-C.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

// The hidden files this process makes are numbered, so that their names differ.
std::atomic<unsigned long> hiddenMade{0};

}  // namespace

std::string reasonOf(int error) {
    // The words of the C library of Linux, so that a message reads the same on both.
    switch (error) {
        case 0: return "unknown error";
        case EBUSY: return "it is open in another program";
        case ENOENT: return "No such file or directory";
        case EACCES: return "Permission denied";
        case EEXIST: return "File exists";
        case EISDIR: return "Is a directory";
        case ENOTDIR: return "Not a directory";
        case ENOSPC: return "No space left on device";
        case EFBIG: return "File too large";
        case EROFS: return "Read-only file system";
        case ENAMETOOLONG: return "File name too long";
        case EINVAL: return "Invalid argument";
        case EIO: return "Input/output error";
        case ENOMEM: return "Cannot allocate memory";
        case EBADF: return "Bad file descriptor";
        case EMFILE: return "Too many open files";
        case EPIPE: return "Broken pipe";
        case EXDEV: return "Invalid cross-device link";
        default: return std::strerror(error);
    }
}

int writeAll(int fd, std::string_view data) {
    const HANDLE h = handleOf(fd);
    if (h == INVALID_HANDLE_VALUE) return EBADF;
    const bool append = isAppending(fd);
    const char* p = data.data();
    std::size_t size = data.size();
    while (size > 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        // Both offsets all ones: at the end of the file, as O_APPEND writes.
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        if (!WriteFile(h, p, part, &written, append ? &atEnd : nullptr)) return errnoOf(GetLastError());
        if (written == 0) return EIO;
        p += written;
        size -= written;
    }
    return 0;
}

// The file `path` opened for writing, made when it is not there, shared as a POSIX
// descriptor would be; INVALID_HANDLE_VALUE (and fd -1) on a failure.
HANDLE openToWrite(const std::string& path, int& fd) {
    const HANDLE h =
        CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fd = -1;
    return h;
}

int openForAppend(const std::string& path, int& fd) {
    const HANDLE h = openToWrite(path, fd);
    if (h == INVALID_HANDLE_VALUE) return failureOn(path);
    if (const int error = descriptorOf(h, _O_WRONLY | _O_APPEND, fd); error != 0) return error;
    const std::lock_guard<std::mutex> hold(tablesMutex);
    appending.push_back(fd);
    return 0;
}

int openForTruncate(const std::string& path, int& fd) {
    const HANDLE h = openToWrite(path, fd);
    if (h == INVALID_HANDLE_VALUE) return failureOn(path);
    if (!SetEndOfFile(h)) {
        const int error = errnoOf(GetLastError());
        CloseHandle(h);
        fd = -1;
        return error;
    }
    return descriptorOf(h, _O_WRONLY, fd);
}

int closeFile(int fd) {
    std::wstring lockPath;
    {
        const std::lock_guard<std::mutex> hold(tablesMutex);
        appending.erase(std::remove(appending.begin(), appending.end(), fd), appending.end());
        const auto lock =
            std::find_if(lockFiles.begin(), lockFiles.end(), [&](const LockFile& l) { return l.fd == fd; });
        if (lock != lockFiles.end()) {
            lockPath = lock->path;
            lockFiles.erase(lock);
        }
    }
    const int error = _close(fd) == 0 ? 0 : errno;
    if (!lockPath.empty()) removeUnusedLockFile(lockPath);
    return error;
}

bool isDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int fileSize(int fd, std::int64_t& size) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handleOf(fd), &length)) return errnoOf(GetLastError());
    size = length.QuadPart;
    return 0;
}

int truncateFile(int fd, std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end) ? 0 : errnoOf(GetLastError());
}

int byteAt(const std::string& path, std::int64_t offset, char& byte) {
    const HANDLE h =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failureOn(path);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    const int error = ReadFile(h, &byte, 1, &got, &at) ? (got == 1 ? 0 : EIO) : EIO;
    CloseHandle(h);
    return error;
}

int openDirectory(const std::string& dir, int& fd) {
    fd = -1;
    std::string path = dir;
    if (!path.empty() && PATH_SEPARATORS.find(path.back()) == std::string_view::npos) path += '/';
    path += kLockFileName;
    const std::wstring w = wide(path);
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 1;; ++tries) {
        h = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
        // Held alone for a moment by a process that removes it (removeUnusedLockFile).
        const DWORD error = GetLastError();
        if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) && tries < kTries) {
            Sleep(error == ERROR_SHARING_VIOLATION ? 1 : kPauseMs);
            continue;
        }
        if (error == ERROR_PATH_NOT_FOUND) return ENOENT;
        return errnoOf(error);
    }
    if (const int error = descriptorOf(h, _O_RDWR, fd); error != 0) return error;
    const std::lock_guard<std::mutex> hold(tablesMutex);
    lockFiles.push_back({fd, h, w});
    return 0;
}

int readWhole(const std::string& path, std::string& content) {
    const HANDLE h =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failureOn(path);
    content.clear();
    char block[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, block, sizeof block, &got, nullptr)) {
            const int error = errnoOf(GetLastError());
            CloseHandle(h);
            return error;
        }
        if (got == 0) break;
        content.append(block, got);
    }
    CloseHandle(h);
    return 0;
}

int lockFile(int fd, bool wait) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(handleOf(fd), flags, 0, 1, 0, &at)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return EWOULDBLOCK;
    return 0;  // a file system without locks: go on without
}

Destination destinationOf(const std::string& name) {
    // A link is replaced by the new file, not followed (see the README): Windows
    // has links only where their owner may make them, and a rename replaces the
    // link itself. A directory cannot be replaced: it is "written" in place, which
    // fails as on POSIX.
    return {name, !isDirectory(name), 0};
}

int createHiddenFile(const std::string& destination, unsigned /*mode*/, HiddenFile& file) {
    const std::string stem = hiddenStemOf(destination, GetCurrentProcessId());
    for (int tries = 0;; ++tries) {
        const std::string path = stem + decimal(hiddenMade.fetch_add(1));
        const std::wstring w = wide(path);
        const HiddenStep step;
        // Known to the handler first: an event before the file exists finds nothing to remove.
        file.slot = rememberHidden(w);
        // Shared for deleting, so that the handler may remove it while it is open.
        const HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            forgetHidden(file.slot);
            if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && tries < 100) continue;
            return errnoOf(error);
        }
        file.path = path;
        return descriptorOf(h, _O_WRONLY, file.fd);
    }
}

int closeHiddenFile(HiddenFile& file) {
    if (file.fd < 0) return 0;
    const int fd = file.fd;
    file.fd = -1;
    return closeFile(fd);
}

int checkReplaceable(const std::string& destination) {
    const std::wstring w = wide(destination);
    for (int tries = 1; heldOpen(w); ++tries) {
        if (tries == kTries) return EBUSY;
        Sleep(kPauseMs);
    }
    return 0;
}

int renameHiddenFile(HiddenFile& file, const std::string& destination) {
    const std::wstring from = wide(file.path), to = wide(destination);
    const HiddenStep step;
    // The hidden mark would stay with the file through the rename. A destination
    // marked read-only, which Windows does not replace, is replaced as on POSIX,
    // and the new file is read-only as the old one was (as on POSIX it keeps the
    // old file's permissions).
    SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    const DWORD old = GetFileAttributesW(to.c_str());
    const bool readOnly =
        old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0 && (old & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (readOnly) SetFileAttributesW(to.c_str(), old & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    for (int tries = 1; !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
         ++tries) {
        const DWORD error = GetLastError();
        const bool held = (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) && heldOpen(to);
        if (held && tries < kTries) {
            Sleep(kPauseMs);
            continue;
        }
        SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_HIDDEN);
        if (readOnly) SetFileAttributesW(to.c_str(), old);
        if (held) return EBUSY;
        SetLastError(error);
        return failureOn(destination);
    }
    if (readOnly) SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY);
    forgetHidden(file.slot);
    file.path.clear();
    return 0;
}

void removeHiddenFile(HiddenFile& file) {
    (void)closeHiddenFile(file);
    if (file.path.empty()) return;
    const HiddenStep step;
    DeleteFileW(wide(file.path).c_str());
    forgetHidden(file.slot);
    file.path.clear();
}

bool processRuns(long pid) {
    if (pid <= 0 || static_cast<unsigned long>(pid) > MAXDWORD) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's: it runs
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(filePath(dir), ec))
        names.push_back(nameOf(entry.path().filename()));
    return names;
}

int removeFile(const std::string& path) { return DeleteFileW(wide(path).c_str()) ? 0 : failureOn(path); }

void removeHiddenFilesOnSignals() { SetConsoleCtrlHandler(removeHiddenFilesAndEnd, TRUE); }

}  // namespace kesp::sys
