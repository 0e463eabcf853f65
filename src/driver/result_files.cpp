/*
 * Gathers the texts of the result files in memory and puts them on disk in one write phase under a
 * lock. The reports go to hidden temporary files beside their destinations and are renamed over
 * them once all are written; the summary is appended to instead. open() tests early that the files
 * can be written, streamPeaks() may begin the write phase ahead of time, and close() finishes it,
 * replacing the reports only if they were marked as written. The lock sits on the descriptor
 * summary_ and lasts until that is closed.
 */
#include "driver/result_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace kesp {

const char* const ResultFiles::kNames[kCount] = {"kespsum.txt", "kesppek.txt", "kespmon.txt", "kespqrt.txt",
                                                 "kespWY.txt"};

OutputError::OutputError(const std::string& file, const std::string& reason)
    : RunFailure("cannot write " + file + ": " + reason) {}

FileHooks& noFileHooks() {
    static FileHooks none;
    return none;
}

namespace {

// The hidden files of the write phase, for the signal handler: a slot holds a
// path while its file exists.
constexpr int kSlots = 4;
// Plain arrays of fixed size, because a signal handler may neither allocate nor read a std::string
// that is being changed.
char temporaryPath[kSlots][PATH_MAX];
volatile std::sig_atomic_t temporaryInUse[kSlots];

// Returns the slot, or -1 when the path is too long or the slots are full; the file is still used
// then, but a signal does not remove it.
int rememberTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (temporaryInUse[slot] != 0) continue;
        std::memcpy(temporaryPath[slot], path.c_str(), path.size() + 1);
        // Set after the copy, so that the handler does not meet a half-written path.
        temporaryInUse[slot] = 1;
        return slot;
    }
    return -1;
}

void forgetTemporary(int slot) {
    if (slot >= 0) temporaryInUse[slot] = 0;
}

// Calls only functions allowed in a signal handler. The signal is blocked while its handler runs,
// so the raised one arrives on return and, with the default action restored, ends the process with
// that signal as the cause.
extern "C" void removeTemporariesAndEnd(int signal) {
    for (int slot = 0; slot < kSlots; ++slot)
        if (temporaryInUse[slot] != 0) ::unlink(temporaryPath[slot]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string reasonOf(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// Writes all of [data, data + size) to `fd`; 0, or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

mode_t defaultMode() {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The name of the hidden file of the write phase for a result file, and whether a
// directory entry is one.
constexpr std::string_view kTemporaryMark = ".tmp-";
bool isTemporaryOf(std::string_view entry, std::string_view file) {
    // The length is compared first, which keeps the substr() positions in range. For kesppek.txt
    // it is 1 + 11 + 5 + 6 = 23; the last six characters may be anything.
    return entry.size() == 1 + file.size() + kTemporaryMark.size() + 6 && entry[0] == '.' &&
           entry.substr(1, file.size()) == file && entry.substr(1 + file.size(), kTemporaryMark.size()) == kTemporaryMark;
}

// The pattern of the hidden file beside `path` for mkstemp: ".kesppek.txt.tmp-XXXXXX"
// in the directory of the destination.
std::string temporaryPattern(std::string_view path) {
    // For /data/kespmon.txt this is 6, so the temporary file also lies in /data/; rename() cannot
    // move a file to another file system.
    const std::size_t nameStart = path.rfind('/') + 1;  // 0 without a slash
    std::string temporary(path.substr(0, nameStart));
    temporary += '.';
    temporary += path.substr(nameStart);
    temporary += kTemporaryMark;
    temporary += "XXXXXX";
    return temporary;
}

}  // namespace

void removeTemporariesOnSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // a signal ignored by whoever started us stays so
        action.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// Readers of path see the old content or the new, not a part, because the rename follows a
// complete write and close. On failure the temporary file is removed and the destination stays as
// it was.
void replaceFileWhole(const std::string& path, std::string_view content, const std::string& shownAs) {
    std::string temporary = temporaryPattern(path);
    // mkstemp() fills in the X characters in place and creates the file for its owner alone, so
    // the mode is set afterwards.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw OutputError(shownAs, reasonOf(errno));
    const int slot = rememberTemporary(temporary);
    ::fchmod(fd, defaultMode());
    int error = writeAll(fd, content.data(), content.size());
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    forgetTemporary(slot);
    if (error != 0) throw OutputError(shownAs, reasonOf(error));
}

void GatheredText::newBlock() {
    // Reached when the current block is full or there is none yet. With a sink the gathered blocks
    // go out and the first is reused, so memory stays bounded; without one the text grows by a
    // block.
    if (sink_ != nullptr && !blocks_.empty()) {
        // Handed on and used again; after a failure the text is only dropped.
        for (std::string_view part : parts())
            if (sinkError_ == 0) sinkError_ = sink_->take(part);
        blocks_.resize(1);
    } else {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    }
    char* block = blocks_.back().get();
    setp(block, block + kBlock);
}

GatheredText::int_type GatheredText::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    newBlock();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize GatheredText::xsputn(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (pptr() == epptr()) newBlock();
        const std::streamsize room = epptr() - pptr();
        const std::streamsize part = std::min(room, n - done);
        std::memcpy(pptr(), s + done, static_cast<std::size_t>(part));
        pbump(static_cast<int>(part));
        done += part;
    }
    // Reports success even if the sink failed; that error waits in sinkError_ until prepare() asks
    // for it.
    return n;
}

std::vector<std::string_view> GatheredText::parts() const {
    std::vector<std::string_view> result;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const char* block = blocks_[b].get();
        // Blocks before the last are full; the last counts up to the write position. The views
        // point into the blocks, so they must be used before more text is handed on.
        const std::size_t length = b + 1 < blocks_.size() ? kBlock : static_cast<std::size_t>(pptr() - block);
        if (length > 0) result.emplace_back(block, length);
    }
    return result;
}

ResultFiles::~ResultFiles() {
    discardPending();
    if (summary_ >= 0) ::close(summary_);
}

void ResultFiles::discardPending() {
    for (Replacement& r : pending_) {
        if (r.fd >= 0) ::close(r.fd);
        r.fd = -1;
        if (r.temporary.empty()) continue;
        ::unlink(r.temporary.c_str());
        forgetTemporary(r.slot);
        r.temporary.clear();
    }
    pending_.clear();
}

ResultFiles::Replacement* ResultFiles::openReplacement(int file) {
    for (Replacement& r : pending_)
        if (r.file == file && r.fd >= 0) return &r;
    return nullptr;
}

int ResultFiles::writePart(int file, int fd, std::string_view part) {
    const int error = hooks_.beforeStep("write", kNames[file]);
    return error != 0 ? error : writeAll(fd, part.data(), part.size());
}

int ResultFiles::ToTemporary::take(std::string_view part) {
    const Replacement* r = files_.openReplacement(file_);
    return r != nullptr ? files_.writePart(file_, r->fd, part) : EBADF;  // none open: cannot happen
}

void ResultFiles::fail(int file, int error) { throw OutputError(kNames[file], reasonOf(error)); }

void ResultFiles::step(int file, const char* what) {
    if (const int error = hooks_.beforeStep(what, kNames[file]); error != 0) fail(file, error);
}

// Runs before the first question, so a file that cannot be written stops the run before the user
// has typed anything.
void ResultFiles::open() {
    for (int i = 0; i < kCount; ++i) {
        std::error_code ec;
        if (std::filesystem::is_directory(kNames[i], ec)) throw OutputError(kNames[i], "it is a directory");
        // Creates a missing file, keeps an existing one.
        const int fd = ::open(kNames[i], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fail(i, errno);
        ::close(fd);
    }
}

// Tries without blocking about every 10 ms for one second, then prints the notice, if a stream was
// set for it, and waits in a blocking call.
void ResultFiles::lock(int summary) {
    const auto tryLock = [&] {
        while (::flock(summary, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            return errno == EWOULDBLOCK ? EWOULDBLOCK : 0;  // a file system without locks: go on without
        }
        return 0;
    };
    const auto start = std::chrono::steady_clock::now();
    while (tryLock() == EWOULDBLOCK) {
        if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (notice_ != nullptr)
            *notice_ << "kesp: waiting for another run in this directory to finish writing its result files"
                     << std::endl;
        while (::flock(summary, LOCK_EX) != 0 && errno == EINTR) {
        }
        break;
    }
    step(kSummary, "lock");
}

void ResultFiles::removeStaleTemporaries() {
    // Under the lock every hidden file of a write phase is one that a killed run left.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
        const std::string entryName = entry.path().filename().string();
        for (int i = kPeaks; i < kCount; ++i) {
            if (!isTemporaryOf(entryName, kNames[i])) continue;
            step(i, "remove");
            ::unlink(entryName.c_str());
        }
    }
}

// Returns null when the destination cannot be replaced by a rename; prepare() then writes into it
// directly. Otherwise the new entry in pending_ keeps the descriptor and the temporary name until
// close() renames the file or discardPending() removes it.
ResultFiles::Replacement* ResultFiles::openTemporary(int file) {
    const char* name = kNames[file];
    Replacement r;
    r.file = file;
    r.destination = name;
    struct stat status {};
    mode_t mode = defaultMode();
    // lstat() looks at the link itself; without this step the rename would replace the link and
    // leave its target unchanged.
    if (::lstat(name, &status) == 0 && S_ISLNK(status.st_mode)) {
        // A link is followed: the file it names is replaced, beside itself.
        char resolved[PATH_MAX];
        if (::realpath(name, resolved) == nullptr) return nullptr;  // a link to nothing: written through
        r.destination = resolved;
    }
    if (::stat(r.destination.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) return nullptr;  // a device or a pipe cannot be replaced: written as it is
        mode = status.st_mode & 07777;
    }
    std::string temporary = temporaryPattern(r.destination);
    step(file, "create");
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail(file, errno);
    r.temporary = temporary;
    r.slot = rememberTemporary(temporary);
    r.fd = fd;
    ::fchmod(fd, mode);
    pending_.push_back(r);
    return &pending_.back();
}

void ResultFiles::prepare(int file) {
    const char* name = kNames[file];
    Replacement* r = openReplacement(file);
    if (r == nullptr) r = openTemporary(file);
    GatheredText& text = content_[file].text;
    if (r == nullptr) {
        step(file, "write");
        const int fd = ::open(name, O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fail(file, errno);
        for (std::string_view part : text.parts()) {
            if (const int error = writeAll(fd, part.data(), part.size()); error != 0) {
                ::close(fd);
                fail(file, error);
            }
        }
        if (::close(fd) != 0) fail(file, errno);
        return;
    }
    if (const int error = text.sinkError(); error != 0) fail(file, error);
    // What the sink took has left the blocks, so this writes the remainder, or the whole text
    // where no sink was set.
    for (std::string_view part : text.parts())
        if (const int error = writePart(file, r->fd, part); error != 0) fail(file, error);
    step(file, "close");
    const int fd = r->fd;
    // Cleared before the close, so that discardPending() does not close the same number again
    // after a failure.
    r->fd = -1;
    if (::close(fd) != 0) fail(file, errno);
}

void ResultFiles::appendSummary(int summary) {
    std::string text;
    for (std::string_view part : content_[kSummary].text.parts()) text.append(part);
    if (text.empty()) return;
    // The line of earlier runs that lacks its line end is ended first.
    const off_t before = ::lseek(summary, 0, SEEK_END);
    if (before > 0) {
        const int reader = ::open(kNames[kSummary], O_RDONLY | O_CLOEXEC);
        char last = '\n';
        if (reader >= 0) {
            if (::pread(reader, &last, 1, before - 1) != 1) last = '\n';
            ::close(reader);
        }
        // If the file ends in 7 without a line end, the new text begins with one, so two runs do
        // not share a line.
        if (last != '\n') text.insert(0, "\r\n");
    }
    int error = hooks_.beforeStep("append", kNames[kSummary]);
    if (error == 0) error = writeAll(summary, text.data(), text.size());
    // before was measured under the lock, so cutting back to it removes what this run appended.
    if (error != 0) {
        // Only whole lines: what part of the line reached the file is cut off again.
        if (before >= 0 && hooks_.beforeStep("truncate", kNames[kSummary]) == 0) (void)::ftruncate(summary, before);
        fail(kSummary, error);
    }
}

void ResultFiles::beginWritePhase() {
    if (summary_ >= 0) return;
    const int summary = ::open(kNames[kSummary], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (summary < 0) fail(kSummary, errno);
    // Stored before locking, so that close() or the destructor closes the descriptor if a step
    // below throws.
    summary_ = summary;
    lock(summary_);
    removeStaleTemporaries();
}

void ResultFiles::streamPeaks() {
    beginWritePhase();
    // Where the peak file cannot be replaced, no sink is set and its whole text stays in memory
    // for prepare().
    if (openTemporary(kPeaks) != nullptr) content_[kPeaks].text.handOnTo(peaksToTemporary_);
}

void ResultFiles::close() {
    try {
        beginWritePhase();
        if (reportsWritten_) {
            // Every report is written whole before any is renamed.
            for (int i = kPeaks; i < kCount; ++i) prepare(i);
            for (Replacement& r : pending_) {
                const int file = r.file;
                int error = hooks_.beforeStep("rename", kNames[file]);
                if (error == 0 && ::rename(r.temporary.c_str(), r.destination.c_str()) != 0) error = errno;
                if (error != 0) fail(file, error);
                forgetTemporary(r.slot);
                // An empty name tells discardPending() that nothing is left to remove; reports
                // renamed before a later failure stay.
                r.temporary.clear();
            }
            pending_.clear();
        }
        discardPending();  // a report begun but not finished is not kept
        // Comes last: a failure to replace a report throws before this, and the summary then gains
        // no line.
        appendSummary(summary_);
    } catch (...) {
        discardPending();
        if (summary_ >= 0) ::close(summary_);
        summary_ = -1;
        throw;
    }
    ::close(summary_);  // and with it the lock
    summary_ = -1;
}

}  // namespace kesp
