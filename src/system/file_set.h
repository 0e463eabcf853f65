// Files of one directory replaced together, one set at a time per directory: each
// is written whole to a hidden file beside its destination (the file, or the file
// its link names), and all are renamed over their destinations, in the order they
// were added, only once every one is complete. The directory's lock is held from
// `lock` to the end. A set that fails, or is dropped before `commit`, leaves every
// file as it was and no hidden file behind; a signal that ends the program
// removes the hidden files too, and what SIGKILL leaves the next set's sweep
// removes.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/file_hooks.h"
#include "system/files.h"

namespace kesp {

class FileSet {
public:
    // The files of the directory `dir` ("" the working one). `hooks` see each step
    // ("lock", "remove", "create", "write", "close", "rename") on the file named.
    explicit FileSet(std::string dir, FileHooks& hooks = noFileHooks());
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;
    ~FileSet();

    // Takes the directory's lock, waiting for another set there to finish;
    // `waiting` is called once when that takes more than a second.
    void lock(const std::function<void()>& waiting = {});
    // Removes the hidden files of the files `names` that no running process owns,
    // in the directory and in the directories their links lead to.
    void sweep(std::span<const char* const> names);

    // A file of the set, `name` in the directory, shown as `shownAs` in errors; its
    // hidden file is made at once. A destination that cannot be renamed over (a
    // device, a pipe, a link to nothing) is written in place instead, cut to nothing
    // now. Returns the file's index.
    std::size_t add(const std::string& name, const std::string& shownAs);
    // Writes a part of the file's content: 0, or the errno of a failure.
    int write(std::size_t file, std::string_view part);
    // Writes a part, an OutputError on a failure.
    void put(std::size_t file, std::string_view part);
    // The file is complete.
    void finish(std::size_t file);
    // Every file complete: renames them over their destinations.
    void commit();

    // The path of `name` in the directory, and where a replacement of it goes.
    std::string path(const std::string& name) const { return dir_ + name; }
    // Where the file `name` of the directory is replaced (sys::destinationOf), found
    // once in a set: a set replaces its destinations only at its commit.
    const sys::Destination& destination(const std::string& name);

    [[noreturn]] void fail(std::size_t file, int error) const;
    // A step on the file `shownAs`, which the hooks may make fail.
    void step(const char* what, const std::string& shownAs) const;

private:
    struct Entry {
        std::string shownAs;
        std::string destination;
        bool inPlace = false;
        int fd = -1;             // the file written in place
        sys::HiddenFile hidden;  // its path empty once renamed or removed
    };
    void discard();

    std::string dir_;  // "" or ending in a slash (or on Windows a backslash)
    FileHooks& hooks_;
    std::vector<Entry> entries_;
    std::vector<std::pair<std::string, sys::Destination>> destinations_;  // by name, until the commit
    int lock_ = -1;
};

}  // namespace kesp
