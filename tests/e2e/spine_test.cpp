// The run driver seen from outside: prompts, the five result files, the endings.
#include "e2e/e2e_support.h"
#include "expected_texts.h"

namespace kesp::e2e {
namespace {

using test::kBanner;
using test::kClosing;
using test::kNamePrompt;
const std::vector<std::string> kResultFiles = {"kespWY.txt", "kespmon.txt", "kesppek.txt", "kespqrt.txt",
                                               "kespsum.txt"};

const std::string kRecord =
    "agency_cd\tsite_no\tdatetime\tflow\n5s\t15s\t20d\t14n\n"
    "XX\t1\t1990-01-01\t5\nXX\t1\t1990-01-02\t4\nXX\t1\t1990-01-04\t3\n";

TEST(Spine, AnEmptyNameIsAskedAgainAndEndOfInputThereIsFatal) {
    WorkDir dir;
    auto r = runKesp(dir, "\r\n   \n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.console, kBanner + kNamePrompt + kNamePrompt + kNamePrompt);
    EXPECT_EQ(r.errors, "kesp: the console, line 3: end of file met while reading\n");
    // The five result files are created, empty; no file is made for a blank name.
    std::vector<std::string> expected = kResultFiles;
    EXPECT_EQ(dir.names(), expected);
    for (const auto& name : kResultFiles) EXPECT_EQ(dir.read(name), "");
}

TEST(Spine, AFileThatDoesNotExistIsCreatedEmptyAndEndsTheRun) {
    WorkDir dir;
    auto r = runKesp(dir, "missing.txt and more words\n");
    EXPECT_EQ(r.status, 2);
    // Only the first 16 characters name the file; its trailing blank is not part of the name.
    EXPECT_EQ(r.console, kBanner + kNamePrompt + crlf({" READING FILE NAMED missing.txt and "}));
    EXPECT_EQ(r.errors,
              "kesp: warning: the console, line 1: the file name typed is longer than 16 characters; only "
              "its first 16 are used: \"missing.txt and\"\n"
              "kesp: missing.txt and: the file does not exist (an empty file of that name is left in the "
              "working directory; file names are case-sensitive)\n");
    EXPECT_TRUE(dir.has("missing.txt and"));
}

TEST(Spine, ARunThatEndsEarlyKeepsTheResultFilesAsTheyWere) {
    WorkDir dir;
    dir.write("river.rdb", kRecord);  // 3 January is missing: a break in 1990
    dir.write("kespsum.txt", "earlier run 1\r\nearlier run 2\r\n");
    dir.write("kesppek.txt", "old peaks\r\n");
    dir.write("kespmon.txt", "old months\n");
    auto r = runKesp(dir, "river.rdb\n1990\n1990\n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errors,
              "kesp: no results: the record has no data on 1990-01-03, inside the period 1990: choose years "
              "that the table shows complete\n");
    const std::string& breakBox = test::kBreakBox;
    ASSERT_GE(r.console.size(), breakBox.size() + kClosing.size());
    EXPECT_EQ(r.console.substr(r.console.size() - breakBox.size() - kClosing.size()), breakBox + kClosing);
    EXPECT_EQ(dir.read("kespsum.txt"), "earlier run 1\r\nearlier run 2\r\n");
    EXPECT_EQ(dir.read("kesppek.txt"), "old peaks\r\n");
    EXPECT_EQ(dir.read("kespmon.txt"), "old months\n");
    EXPECT_EQ(dir.read("kespqrt.txt"), "");
    EXPECT_EQ(dir.read("kespWY.txt"), "");
}

TEST(Spine, EndOfInputAtTheClosingPromptIsANormalEnd) {
    WorkDir dir;
    dir.write("river.rdb", kRecord);
    auto r = runKesp(dir, "river.rdb\n1990\n1990");  // no line for the closing prompt
    EXPECT_EQ(r.status, 1);                          // the run ends at its break
    EXPECT_TRUE(r.console.ends_with(kClosing));
    // A fatal error leaves the summary file as it was too.
    dir.write("kespsum.txt", "kept");
    auto fatal = runKesp(dir, "river.rdb\n19x0\n");
    EXPECT_EQ(fatal.status, 2);
    EXPECT_FALSE(fatal.console.ends_with(kClosing));
    EXPECT_EQ(fatal.errors, "kesp: the console, line 2: a value that is not a valid number: \"19x0\"\n");
    EXPECT_EQ(dir.read("kespsum.txt"), "kept");
}

TEST(Spine, AResultFileThatCannotBeWrittenIsReported) {
    WorkDir dir;
    std::filesystem::create_directory(dir.path() / "kesppek.txt");
    auto r = runKesp(dir, "river.rdb\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.errors, "kesp: cannot write kesppek.txt: it is a directory\n");
}

}  // namespace
}  // namespace kesp::e2e
