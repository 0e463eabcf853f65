// The system layer's rules that are the same on every system: the names of the
// hidden files and which of them are stale, and file names as UTF-8 text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/files.h"
#include "system/hidden_names.h"
#include "text/file_path.h"

namespace kesp {
namespace {

TEST(HiddenNames, BesideTheDestinationNamedByTheProcess) {
    EXPECT_EQ(sys::hiddenStemOf("kesppek.txt", 42), ".kesppek.txt.tmp-42-");
    EXPECT_EQ(sys::hiddenStemOf("runs/a/kesp-days.csv", 7), "runs/a/.kesp-days.csv.tmp-7-");
    EXPECT_EQ(sys::directoryOf("runs/a/kesp-days.csv"), "runs/a/");
    EXPECT_EQ(sys::directoryOf("kesp-days.csv"), "");
}

TEST(HiddenNames, StaleWhenNoRunningProcessOwnsThem) {
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string entry;
        bool stale;
    };
    const Case cases[] = {
        {".kesppek.txt.tmp-" + self + "-0", false},  // this process's
        {".kesppek.txt.tmp-4000000001-3", true},     // no process's (and beyond a 32-bit long)
        {".kesppek.txt.tmp-Ab12Cd", true},           // an earlier version's, without its process
        {".kesppek.txt.tmp-Ab12C", false},           // not one of those
        {".kesppek.txt.tmp-12x-0", false},
        {".kesppek.txt.tmp--0", false},
        {".kespmon.txt.tmp-4000000001-0", false},  // another file's
        {"kesppek.txt", false},
        {".kesppek.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::isStaleHiddenFileOf(c.entry, "kesppek.txt"), c.stale) << c.entry;
}

TEST(FileNames, Utf8IsToldFromOtherBytes) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"Indian.txt", true},
        {"R\xc3\xado.txt", true},        // Río
        {"\xe6\xb2\xb3.txt", true},      // a three-byte letter
        {"\xf0\x9f\x8c\x8a.txt", true},  // a four-byte one
        {"R\xedo.txt", false},           // Río in Latin-1
        {"R\xc3", false},                // cut short
        {"\xc0\xaf", false},             // an overlong slash
        {"\xe0\x80\xaf", false},         // overlong in three bytes
        {"\xed\xa0\x80", false},         // a surrogate
        {"\xf4\x90\x80\x80", false},     // beyond U+10FFFF
        {"\x80", false},                 // a continuation alone
    };
    for (const Case& c : cases) EXPECT_EQ(isUtf8(c.text), c.utf8) << c.text;
}

TEST(FileNames, ThePathOfANameGivesTheNameBack) {
    for (const std::string name : {"Indian.txt", "runs/R\xc3\xado.txt", "R\xedo.txt"})
        EXPECT_EQ(nameOf(filePath(name)), name);
#ifndef _WIN32
    EXPECT_EQ(filePath("R\xedo.txt").native(), "R\xedo.txt");  // the bytes are the name
#endif
}

// The names of a directory are those a directory stream gives, for a directory
// of more entries than one read of the system gives.
TEST(Directories, EntriesAreThoseOfADirectoryStream) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "kesp-entries-test";
    fs::remove_all(dir);
    fs::create_directories(dir / "a folder");
    for (int i = 0; i < 300; ++i) std::ofstream(dir / (".kesppek.txt.tmp-" + std::to_string(i) + std::string(40, 'x')));
    std::vector<std::string> expected;
    for (const auto& entry : fs::directory_iterator(dir)) expected.push_back(entry.path().filename().string());
    std::vector<std::string> names = sys::entriesOf(dir.string());
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.size(), 301u);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(sys::entriesOf((dir / "none").string()).empty());
    fs::remove_all(dir);
}

#ifndef _WIN32
// A hidden file has the permission bits asked for, whether the creation mask
// leaves them whole (made with them) or not (set after), special bits too.
TEST(HiddenFiles, HaveTheModeAskedFor) {
    const std::string destination = ::testing::TempDir() + "kesp-mode-test.txt";
    for (const unsigned mode : {0644u, 0640u, 0600u, 0444u, 0664u, 0666u, 0777u, 01644u}) {
        sys::HiddenFile file;
        ASSERT_EQ(sys::createHiddenFile(destination, mode, file), 0) << std::oct << mode;
        struct stat status {};
        ASSERT_EQ(::fstat(file.fd, &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
        sys::removeHiddenFile(file);
    }
}
#endif

}  // namespace
}  // namespace kesp
