// The table of kesp-batch: the CSV reader record by record, and the check of the
// table's rows with the values a row gives its run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kesp_batch/csv_reader.h"
#include "kesp_batch/stamp.h"
#include "kesp_batch/table.h"

namespace kesp {
namespace {

// The records as "LINE:[field|field]" and the malformed ones as "LINE!problem", a line each.
std::string readAll(const std::string& text) {
    std::istringstream in(text);
    CsvReader reader(in);
    std::vector<std::string> fields;
    std::string problem;
    std::string shown;
    for (CsvReader::Got got; (got = reader.next(fields, problem)) != CsvReader::Got::End;) {
        shown += std::to_string(reader.line());
        // A malformed record does not end the reading. The loop goes on, so the cases also show
        // where the reader picks up again.
        if (got == CsvReader::Got::Malformed) {
            shown += "!" + problem + "\n";
            continue;
        }
        shown += ":[";
        // The bar goes between fields only, so two commas alone give "[||]", three empty fields,
        // while a single empty field gives "[]".
        for (std::size_t i = 0; i < fields.size(); ++i) shown += (i > 0 ? "|" : "") + fields[i];
        shown += "]\n";
    }
    return shown;
}

TEST(CsvReader, ReadsRecordsAsRfc4180HasThem) {
    struct Case {
        std::string text;
        std::string records;
    };
    // Blank lines give no record but are counted, a lone carriage return stays in its field, and
    // an unclosed quote takes the rest of the text with it. The longest record is tried at its
    // limit and one character beyond. The byte-order mark has a literal of its own, because the
    // "f" of "file" would otherwise be read as another hex digit of the escape.
    const Case cases[] = {
        {"a,b\r\nc,d\r\n", "1:[a|b]\n2:[c|d]\n"},
        {"a,b\nc,d", "1:[a|b]\n2:[c|d]\n"},
        {",,\n", "1:[||]\n"},
        {"\"\"\n", "1:[]\n"},
        {"\"a,b\",c\n", "1:[a,b|c]\n"},
        {"\"say \"\"hi\"\"\",x\n", "1:[say \"hi\"|x]\n"},
        {"\"two\r\nlines\",x\ny\n", "1:[two\r\nlines|x]\n3:[y]\n"},
        {"\n\r\na\n\nb\n", "3:[a]\n5:[b]\n"},
        {"\xEF\xBB\xBF"
         "file\n",
         "1:[file]\n"},
        {"a\rb,c\r\n", "1:[a\rb|c]\n"},
        {"", ""},
        {"\"a\"b,c\nd\n", "1!text after the closing quote of a field\n2:[d]\n"},
        {"a\"b\nc\n", "1!a quote inside a field that does not begin with one\n2:[c]\n"},
        {"x\n\"open,\nmore\n", "1:[x]\n2!the quote opened on line 2 is not closed\n"},
        {std::string(CsvReader::LONGEST_RECORD, 'x') + "\nshort\n",
         "1:[" + std::string(CsvReader::LONGEST_RECORD, 'x') + "]\n2:[short]\n"},
        {std::string(CsvReader::LONGEST_RECORD + 1, 'x') + "\nshort\n",
         "1!a row longer than 65536 characters\n2:[short]\n"},
    };
    // Only the first 40 characters label a failure, as two of the texts are longer than 65536.
    for (const Case& c : cases) EXPECT_EQ(readAll(c.text), c.records) << c.text.substr(0, 40);
}

// Each test gets a new directory, removed with all it holds when the test ends, so no table is
// left for the next one.
class Tables : public ::testing::Test {
protected:
    Tables() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kesp-table-XXXXXX").string();
        // mkdtemp puts the real name over the X's in the string itself, which is why the pattern
        // is a modifiable string and is copied to dir_ only afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        dir_ = pattern;
    }
    ~Tables() override { std::filesystem::remove_all(dir_); }
    // The table written as DIR/t.csv, and its path.
    std::string table(const std::string& text) const {
        // Every call writes the same file, so a path returned earlier now leads to the newest
        // text. A table has to be read before the next one is made.
        const std::string path = (dir_ / "t.csv").string();
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the path is returned. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::vector<RowValues> rows(const std::string& text) const {
        TableReader reader(table(text));
        // These expectations let the reading go on after a failure, so a test that uses the rows
        // by index first has to assert how many came back.
        EXPECT_EQ(reader.headerProblems(), std::vector<std::string>{});
        std::vector<RowValues> result;
        RowValues row;
        std::vector<std::string> problems;
        while (reader.next(row, problems)) result.push_back(row);
        EXPECT_EQ(problems, std::vector<std::string>{});
        return result;
    }
    std::filesystem::path dir_;
};

TEST_F(Tables, ARowGivesItsRunsAnswersAndPlaces) {
    const std::vector<RowValues> r = rows(
        " file , first_year,last_year,zero_flow,recession_index,drainage_area_sq_mi,antecedent_increase,name\n"
        "data/Mill.rdb,1982, 2010 ,0.01,,,,\n"
        "/abs/Otter.txt,1900,1900,0.050,45.2,12.5,3,otter-1900\n"
        "Plain,2000,2001,,,,0,\n");
    ASSERT_EQ(r.size(), 3u);
    // A relative file is looked for from the table's own folder, not the working directory:
    // "data/Mill.rdb" gives DIR/data/ as inputs, while "/abs/Otter.txt" keeps its folder. Without
    // a name column value, the run is named after the file less its extension.
    const std::string folder = dir_.string() + "/";
    EXPECT_EQ(r[0].inputs, folder + "data/");
    EXPECT_EQ(r[0].fileName, "Mill.rdb");
    EXPECT_EQ(r[0].name, "Mill");
    EXPECT_EQ(r[0].firstYear, 1982);
    EXPECT_EQ(r[0].lastYear, 2010);
    EXPECT_FALSE(r[0].zeroFlow);  // 0.01 is the default: the dialogue is answered yes
    EXPECT_FALSE(r[0].recessionIndex);
    EXPECT_FALSE(r[0].drainageArea);
    // The row counts the heading as row 1, so the first run is row 2, whereas position counts the
    // runs alone, from 0.
    EXPECT_EQ(r[0].row, 2);
    EXPECT_EQ(r[0].position, 0);
    EXPECT_EQ(r[1].inputs, "/abs/");
    EXPECT_EQ(r[1].zeroFlow, 0.05f);
    EXPECT_EQ(r[1].recessionIndex, 45.2f);
    EXPECT_EQ(r[1].drainageArea, 12.5f);
    EXPECT_EQ(r[1].antecedentIncrease, 3);
    EXPECT_EQ(r[1].name, "otter-1900");
    EXPECT_EQ(r[2].name, "Plain");
    EXPECT_EQ(r[2].position, 2);
}

TEST_F(Tables, TheCheckNamesEachProblemByRowAndColumnInRowOrder) {
    struct Case {
        const char* table;
        std::vector<std::string> problems;  // after "t.csv, "
    };
    // Repeated names all point to the first row that has the name: rows 3 and 4 both cite row 2. A
    // row with a bad year still claims its name, and the bounds 1891 and 2040 themselves are
    // accepted. A heading without rows is no problem, but a missing file column is.
    const Case cases[] = {
        {"file,first_year,last_year\nA.txt,1982,2010\n", {}},
        {"file,first_year,last_year\n", {}},
        {"file,first_year,last_year,name\nA.txt,1982,2010,same\nB.txt,1982,2010,same\nC.txt,1982,2010,same\n",
         {"row 3, column name: the folder name \"same\" is row 2's too: give one of them another name",
          "row 4, column name: the folder name \"same\" is row 2's too: give one of them another name"}},
        {"file,first_year,last_year\nA.txt,1890,2010\nA.txt,1891,2040\n",
         {"row 2, column first_year: 1890 is outside 1891-2040",
          "row 3, column name: the folder name \"A\" is row 2's too: give one of them another name"}},
        {"file,first_year,last_year,antecedent_increase,zero_flow\nA.txt,1982,2010,-1,1e-3\n",
         {"row 2, column antecedent_increase: -1 is outside 0-3"}},
        {"first_year,last_year\n1982,2010\n", {"row 1: no column \"file\", which every table needs"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        // The messages begin with the table's full path, known only once the directory is made, so
        // it is added here.
        for (const std::string& p : c.problems) expected.push_back(dir_.string() + "/t.csv, " + p);
        EXPECT_EQ(checkTable(table(c.table)).problems, expected) << c.table;
    }
    // The count leaves out the heading: three lines give 2.
    EXPECT_EQ(checkTable(table("file,first_year,last_year\nA.txt,1982,2010\nB.txt,1982,2010\n")).rows, 2);
}

TEST(FolderNames, PlainOnesOnly) {
    for (const char* name : {"Indian", "deckers-1947", "a b", "x.y", "Ünïcode"})
        EXPECT_TRUE(isPlainFolderName(name)) << name;
    // Refused are the empty name, names with a leading dot, a slash or a control character, and
    // one particular name made of ordinary characters.
    for (const char* name : {"", ".", "..", ".hidden", "a/b", "tab\there", "kesp-batch-summary"})
        EXPECT_FALSE(isPlainFolderName(name)) << name;
    // One byte more than the 255 that common file systems allow in a name.
    EXPECT_FALSE(isPlainFolderName(std::string(256, 'n')));
}

TEST(Stamps, KeepTheResultForTheInputsTheyWereMadeFor) {
    RowResult ok;
    ok.status = RowStatus::Ok;
    ok.drainageArea = 55.4f;
    ok.recessionIndex = 45.2f;
    ok.requirement = 3;
    ok.peaks = 560;
    ok.complete = true;
    ok.meanRecharge = 2.3914912f;
    ok.waterYears = {{1983, 2.5f}, {1984, -99.99f}};
    // The number passed with the result stands for the inputs, and the same number must be given
    // to get the result back.
    const std::string text = stampText(0x0123456789abcdefULL, ok);
    const std::optional<RowResult> back = resultOfStamp(text, 0x0123456789abcdefULL);
    ASSERT_TRUE(back);
    // Writing the result again and comparing the texts covers all that the stamp holds in one
    // check; the next two look at the values themselves.
    EXPECT_EQ(stampText(0x0123456789abcdefULL, *back), text);
    // Exact equality: the text must carry enough digits to give back the same float, not merely a
    // near one.
    EXPECT_EQ(back->meanRecharge, ok.meanRecharge);
    EXPECT_EQ(back->waterYears.size(), 2u);
    // This number differs from the stamped one in its last hex digit only, f against e, and that
    // is enough to refuse the stamp.
    EXPECT_FALSE(resultOfStamp(text, 0x0123456789abcdeeULL));                             // other inputs
    EXPECT_FALSE(resultOfStamp(text.substr(0, text.size() - 3), 0x0123456789abcdefULL));  // cut short

    RowResult none;
    none.status = RowStatus::NoResults;
    // The comma and the quotes are there on purpose: the reason must come back unchanged even with
    // characters that often separate or enclose fields.
    none.reason = "the period, \"1980-2012\", has a break";
    const std::optional<RowResult> kept = resultOfStamp(stampText(7, none), 7);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, RowStatus::NoResults);
    EXPECT_EQ(kept->reason, none.reason);
}

}  // namespace
}  // namespace kesp
