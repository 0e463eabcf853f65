// Setting the line of a daily-values file in station.txt or index.txt.
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "station/recession_index.h"
#include "station/station_file.h"
#include "station/table_edit.h"

namespace kesp {
namespace {

const std::string kTenLf = "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nFILE NAME   INDEX\n";
const std::string kTenCrLf = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nh9\r\nFILE NAME   INDEX\r\n";

struct EditCase {
    const char* name;
    // No value means there is no file yet, and the result starts with the ten-line heading. An
    // empty string is a file that exists with no bytes, which gets ten blank lines instead.
    std::optional<std::string> existing;
    std::string fileName;
    std::string expected;
};

TEST(TableEdit, SetsOrAddsTheLineOfTheFile) {
    const EditCase cases[] = {
        {"a new file: the heading and the line, in CR LF", std::nullopt, "Creek.txt",
         "Recession index of each daily-values file, days per log cycle.\r\n"
         "One line per daily-values file: columns 1-12 the file name as typed,\r\n"
         "columns 13-20 the recession index; without a decimal point the last\r\n"
         "two digits are hundredths (4500 means 45.00).\r\n\r\n\r\n\r\n\r\n\r\n"
         "FILE NAME   INDEX   \r\n"
         "Creek.txt      45.20\r\n"},
        {"the line of the file replaced in columns 1-20, the rest of it and its line end kept",
         kTenLf + "Other.txt       4000\nCreek.txt       6000  old note\nLast.txt        5000\n", "Creek.txt",
         kTenLf + "Other.txt       4000\nCreek.txt      45.20  old note\nLast.txt        5000\n"},
        {"only the first line of the name is replaced", kTenCrLf + "Creek.txt       6000\r\nCreek.txt       7000\r\n",
         "Creek.txt", kTenCrLf + "Creek.txt      45.20\r\nCreek.txt       7000\r\n"},
        {"a line shorter than 12 columns names the file too", kTenLf + "Creek.txt\n", "Creek.txt",
         kTenLf + "Creek.txt      45.20\n"},
        {"a name in the header lines does not count", "Creek.txt       6000\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nh10\n",
         "Creek.txt", "Creek.txt       6000\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nh10\nCreek.txt      45.20\n"},
        {"letter case and leading blanks count", kTenLf + "creek.txt       6000\n Creek.txt      6000\n", "Creek.txt",
         kTenLf + "creek.txt       6000\n Creek.txt      6000\nCreek.txt      45.20\n"},
        {"added after a line end given to the last line, in the file's style", kTenCrLf + "Other.txt       4000",
         "Creek.txt", kTenCrLf + "Other.txt       4000\r\nCreek.txt      45.20\r\n"},
        {"a name of 12 characters fills its columns", kTenLf, "Twelve_chars", kTenLf + "Twelve_chars   45.20\n"},
        {"a file of fewer than 10 lines padded with blank lines first", std::string("h1\nh2\nh3"), "Creek.txt",
         "h1\nh2\nh3\n\n\n\n\n\n\n\nCreek.txt      45.20\n"},
        {"an empty file: ten blank lines in CR LF", std::string(), "Creek.txt",
         "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nCreek.txt      45.20\r\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string_view> existing;
        // The view borrows the string inside the case, which outlives the call. The check comes
        // first because an empty optional must not be dereferenced.
        if (c.existing) existing = *c.existing;
        EXPECT_EQ(withTableEntry(existing, c.fileName, "   45.20", INDEX_TABLE_HEADING), c.expected);
    }
}

// The last field, "  45.20" with a line feed, is 8 characters long, so its width alone would pass;
// it is the control character that has it refused.
TEST(TableEdit, RefusesANameKespCouldNeverMatchAndAFieldOfAnotherWidth) {
    const struct {
        std::string name, field, message;
    } cases[] = {
        {"Thirteen.txtx", "   45.20",
         "the name \"Thirteen.txtx\" is longer than the 12 columns of a table line, so kesp could never match it"},
        {"Tab\there", "   45.20", "the name \"Tab\there\" holds a control character, which a table line cannot hold"},
        {"", "   45.20", "an empty name cannot name a daily-values file in the table"},
        {"Creek.txt", "45.20", "the value field \"45.20\" is not 8 plain characters"},
        {"Creek.txt", "  45.20\n", "the value field \"  45.20\n\" is not 8 plain characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            withTableEntry(std::string_view(kTenLf), c.name, c.field, INDEX_TABLE_HEADING);
            ADD_FAILURE() << "not refused";
        } catch (const TableEditError& e) {
            // The whole message is compared, so a change of wording in the edit has to be made in
            // the table above too.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Decimals are dropped from `most` down towards `least` until number and point fit in 8
// characters. 123456.78 needs 9 with two decimals, so it becomes 123456.8. The width counts after
// rounding: 99999.996 turns into 100000.00, one too many, hence 100000.0. 123456.0 may not go
// below two decimals, and 12345678 leaves no room for the point, so neither has a field.
TEST(TableEdit, AValueFieldWithAPointAndTheDecimalsThatFit) {
    const struct {
        double value;
        int most, least;
        std::optional<std::string> field;
    } cases[] = {
        // clang-format off
        {38.6102158542, 2, 0, "   38.61"}, {45.0, 2, 2, "   45.00"},   {0.125, 2, 2, "    0.12"},  // rounded as to_chars rounds
        {12345.678, 2, 0, "12345.68"},     {123456.78, 2, 0, "123456.8"}, {1234567.4, 2, 0, "1234567."},
        {99999.996, 2, 0, "100000.0"},     {123456.0, 2, 2, std::nullopt}, {12345678.0, 2, 0, std::nullopt},
        {std::numeric_limits<double>::infinity(), 2, 0, std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(tableValueField(c.value, c.most, c.least), c.field) << c.value;
}

// What the edit writes, kesp reads: the index field, an area field, and a new
// file of either heading.
TEST(TableEdit, KespReadsTheValueWritten) {
    const std::string index = withTableEntry(std::nullopt, "Creek.txt", "   45.20", INDEX_TABLE_HEADING);
    // The second edit works on the output of the first, so the heading just written must also
    // serve as the header of an existing file.
    std::istringstream indexFile(withTableEntry(std::string_view(index), "Other.txt", "  123.45", INDEX_TABLE_HEADING));
    // The reader is given the name padded with blanks to 16 characters, while the edit takes it
    // bare.
    const IndexReading other = readIndexFile(indexFile, "Other.txt       ", "index.txt");
    // The f suffix matters: 123.45 as a double is a different number from the nearest float.
    EXPECT_EQ(other.recessionIndex, 123.45f);
    EXPECT_TRUE(other.warnings.empty());
    std::istringstream again(index);
    EXPECT_EQ(readIndexFile(again, "Creek.txt       ", "index.txt").recessionIndex, 45.2f);

    std::istringstream stationFile(
        withTableEntry(std::string_view(kTenCrLf), "Creek.txt", "    55.4", STATION_TABLE_HEADING));
    EXPECT_EQ(readStationFile(stationFile, "Creek.txt       ", "station.txt").drainageArea, 55.4f);
    // With no existing text the station heading itself is written, and the reader must get past it
    // without a warning.
    std::istringstream newStationFile(withTableEntry(std::nullopt, "Creek.txt", "   38.61", STATION_TABLE_HEADING));
    const StationArea area = readStationFile(newStationFile, "Creek.txt       ", "station.txt");
    EXPECT_EQ(area.drainageArea, 38.61f);
    EXPECT_TRUE(area.warnings.empty());
    // Seven digits and the point just fill the field, as "1234567.", and a float holds this whole
    // number exactly.
    std::istringstream largeArea(
        withTableEntry(std::nullopt, "Creek.txt", *tableValueField(1234567.0, 2, 0), STATION_TABLE_HEADING));
    EXPECT_EQ(readStationFile(largeArea, "Creek.txt       ", "station.txt").drainageArea, 1234567.0f);
}

}  // namespace
}  // namespace kesp
