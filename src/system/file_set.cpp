/*
 * Writes a group of result files through hidden files beside their destinations, which commit
 * renames into place. A file whose destination is not replaceable is truncated and written
 * directly instead, and discard only closes it. The calls run in order: add gives the index by
 * which write, put and finish refer to a file, and commit or discard ends the set and makes the
 * indexes void. The lock, once taken, outlasts both and is held until the object is destroyed.
 * Steps that change the disk are announced to the hooks, which can make them fail.
 */
#include "system/file_set.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "system/hidden_names.h"
#include "text/run_failure.h"

namespace kesp {

FileSet::FileSet(std::string dir, FileHooks& hooks)
    : dir_(dir.empty() || sys::PATH_SEPARATORS.find(dir.back()) != std::string_view::npos ? std::move(dir) : dir + '/'),
      hooks_(hooks) {}

FileSet::~FileSet() {
    discard();
    if (lock_ >= 0) (void)sys::closeFile(lock_);  // and with it the lock
}

void FileSet::discard() {
    for (Entry& e : entries_) {
        sys::removeHiddenFile(e.hidden);
        if (e.fd >= 0) (void)sys::closeFile(e.fd);
        e.fd = -1;
    }
    entries_.clear();
    destinations_.clear();
}

// Each name is resolved once until the set ends, so sweep and add work on the same destination
// even if a link is changed between them.
const sys::Destination& FileSet::destination(const std::string& name) {
    for (const auto& [known, where] : destinations_)
        if (known == name) return where;
    destinations_.emplace_back(name, sys::destinationOf(path(name)));
    return destinations_.back().second;
}

void FileSet::fail(std::size_t file, int error) const {
    throw OutputError(entries_[file].shownAs, sys::reasonOf(error));
}

void FileSet::step(const char* what, const std::string& shownAs) const {
    if (const int error = hooks_.beforeStep(what, shownAs); error != 0)
        throw OutputError(shownAs, sys::reasonOf(error));
}

void FileSet::lock(const std::function<void()>& waiting) {
    if (lock_ >= 0) return;
    const std::string shown = dir_.empty() ? "the working directory" : dir_;
    if (const int error = sys::openDirectory(dir_, lock_); error != 0) throw OutputError(shown, sys::reasonOf(error));
    const auto start = std::chrono::steady_clock::now();
    // Tries every 10 ms for about a second before calling waiting, so that a short wait passes
    // without a word.
    while (sys::lockFile(lock_, false) == EWOULDBLOCK) {
        if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (waiting) waiting();
        (void)sys::lockFile(lock_, true);
        break;
    }
    step("lock", shown);
}

void FileSet::sweep(std::span<const char* const> names) {
    // Each file's hidden files lie beside its destination: in the directory, or in
    // the one its link leads to, under the name there.
    struct Place {
        std::string dir, name;
    };
    std::vector<Place> places;
    for (const char* name : names) {
        places.push_back({dir_, name});
        const std::string destination = this->destination(name).path;
        const std::string there = sys::directoryOf(destination);
        // A link a.txt that leads to /data/b.txt adds the place "/data/", "b.txt" to the one for
        // a.txt itself.
        if (destination != path(name)) places.push_back({there, destination.substr(there.size())});
    }
    // Each directory is listed once, however many of the names lie in it.
    std::vector<std::string> dirs;
    for (const Place& p : places)
        if (std::find(dirs.begin(), dirs.end(), p.dir) == dirs.end()) dirs.push_back(p.dir);
    for (const std::string& dir : dirs)
        for (const std::string& entry : sys::entriesOf(dir.empty() ? "." : dir))
            for (const Place& p : places)
                if (p.dir == dir && sys::isStaleHiddenFileOf(entry, p.name)) {
                    step("remove", p.name);
                    (void)sys::removeFile(dir + entry);
                    // One match is enough; going on could remove the same entry a second time.
                    break;
                }
}

std::size_t FileSet::add(const std::string& name, const std::string& shownAs) {
    const sys::Destination destination = this->destination(name);
    const std::size_t file = entries_.size();
    entries_.push_back({shownAs, destination.path, !destination.replaceable, -1, {}});
    Entry& e = entries_.back();
    if (e.inPlace) {
        // Announced before the open, because that already empties the file; write then does not
        // announce it again.
        step("write", shownAs);
        if (const int error = sys::openForTruncate(path(name), e.fd); error != 0) fail(file, error);
        return file;
    }
    step("create", shownAs);
    if (const int error = sys::createHiddenFile(destination.path, destination.mode, e.hidden); error != 0)
        fail(file, error);
    return file;
}

// Returns the error for the caller to handle, where put throws it.
int FileSet::write(std::size_t file, std::string_view part) {
    Entry& e = entries_[file];
    if (!e.inPlace)
        if (const int error = hooks_.beforeStep("write", e.shownAs); error != 0) return error;
    return sys::writeAll(e.inPlace ? e.fd : e.hidden.fd, part);
}

void FileSet::put(std::size_t file, std::string_view part) {
    if (const int error = write(file, part); error != 0) fail(file, error);
}

void FileSet::finish(std::size_t file) {
    Entry& e = entries_[file];
    if (e.inPlace) {
        const int fd = e.fd;
        // Cleared before the close, so that discard does not close the descriptor again when
        // closing fails.
        e.fd = -1;
        if (const int error = sys::closeFile(fd); error != 0) fail(file, error);
        return;
    }
    step("close", e.shownAs);
    if (const int error = sys::closeHiddenFile(e.hidden); error != 0) fail(file, error);
}

void FileSet::commit() {
    // A file that another program holds open is found before any is renamed (on
    // Windows it cannot be renamed over), so that the set then leaves every file as it was.
    for (std::size_t file = 0; file < entries_.size(); ++file)
        if (!entries_[file].inPlace)
            if (const int error = sys::checkReplaceable(entries_[file].destination); error != 0) fail(file, error);
    for (std::size_t file = 0; file < entries_.size(); ++file) {
        Entry& e = entries_[file];
        if (e.inPlace) continue;
        step("rename", e.shownAs);
        if (const int error = sys::renameHiddenFile(e.hidden, e.destination); error != 0) fail(file, error);
    }
    // With the entries gone, the discard in the destructor has nothing left to remove.
    entries_.clear();
    destinations_.clear();
}

}  // namespace kesp
