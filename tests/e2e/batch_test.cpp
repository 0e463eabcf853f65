// kesp-batch run as a program: each row's folder against an interactive run of
// kesp (and kesp-report) on the same inputs, the summary tables against
// kesp-report's, a table refused with its problems named, rows that fail among
// rows that finish, a batch killed at random moments and resumed, shards, and the
// same bytes from one thread and from eight.
#include <map>
#include <random>

#include "e2e/e2e_support.h"

namespace kesp::e2e {
namespace {

// Runs the kesp-batch program through the shell, or by fork and exec where it must be killed, and
// judges it by exit status, standard error and the files it leaves. The expected output comes
// mostly from other runs and not from stored files: interactive runs of kesp and kesp-report, or
// an uninterrupted batch of the same table. tree() turns an output folder into a map of paths and
// contents, so comparing two folders is comparing two maps. Exit status 0 means that each row gave
// results, 1 that some row didn't, and 2 that the table or the arguments were refused. The status
// here stays -1 when the program didn't exit by itself.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// kesp-batch with `args` (already quoted for the shell) in `dir`.
Outcome runBatch(const fs::path& dir, const std::string& args) {
    // The captured output goes to a directory of its own, because tests compare or list what is in
    // the batch's directory and extra files there would upset them.
    WorkDir io;
    const std::string command = "cd '" + dir.string() + "' && '" KESP_BATCH_BINARY "' " + args + " > '" +
                                (io.path() / "out").string() + "' 2> '" + (io.path() / "err").string() + "'";
    // std::system returns a wait status and not the exit code, so it is unpacked below. The two
    // captured files are read while io still exists; its directory is needed until then.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, io.read("out"), io.read("err")};
}

// Every file under `root`, hidden ones too, by its path from there.
std::map<std::string, std::string> tree(const fs::path& root) {
    // The keys are paths relative to the root, so trees from different folders can be compared
    // directly. A missing, extra or changed file makes the maps differ; an empty folder leaves no
    // trace in them.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readFile(entry.path());
    return files;
}

// Cuts a text at each CR LF and drops the line ends. Text after the last CR LF is left out:
// "a\r\nb\r\nc" gives a and b.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    // The next search starts 2 beyond the line end found, past both of its characters; an empty
    // line therefore gives an empty string and isn't lost.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        result.push_back(text.substr(start, end - start));
    return result;
}

// Splits at each comma and knows nothing of quotes, so it suits only lines whose fields hold no
// commas. It starts with one empty field: "a,,b" gives three fields and an empty line gives one.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result(1);
    for (char c : line) {
        if (c == ',') {
            result.emplace_back();
        } else {
            result.back() += c;
        }
    }
    return result;
}

// Writes a field as the summary table is expected to hold it: quoted only if it has a comma or a
// quote in it, with inner quotes doubled. So a,"b" becomes "a,""b""", and a plain text stays as it
// is.
std::string csvText(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// What a run of kesp writes, compared byte for byte with the batch's copy in each row's folder.
// console.txt is not in the list because an interactive run has its console text in the RunResult.
const char* const kResultFiles[] = {"kesppek.txt", "kespsum.txt", "kespmon.txt", "kespqrt.txt", "kespWY.txt"};
// What --report adds to the folder of a row that has results.
const char* const kReportFiles[] = {"kesp-peaks.csv",    "kesp-days.csv",        "kesp-months.csv",
                                    "kesp-quarters.csv", "kesp-water-years.csv", "kesp-summary.csv",
                                    "kesp-cautions.csv", "kesp-report.html"};

// Seven columns describe the row and its outcome, and the six after them hold results. A row
// without results must still have all 13 fields.
const std::string kSummaryHeader =
    "table_row,name,file,first_year,last_year,status,reason,drainage_area_sq_mi,recession_index_days_per_log_cycle,"
    "antecedent_requirement_days,peaks,mean_recharge_in_per_year,record_complete\r\n";
const std::string kWaterYearHeader = "name,water_year,recharge_in\r\n";

// A row of the table and the answers a person types for it.
struct Row {
    const char* file;  // from the table's folder
    const char* years;
    const char* more;  // recession_index,antecedent_increase,zero_flow,name
    const char* name;
    const char* answers;            // without the file name and the years
    const char* zeroFlow;           // for kesp-report, when the run typed one
    const char* warning = nullptr;  // what the run warns of its answers
};

// Without program name, row or line number, since the test puts the batch's own prefix in front of
// it.
constexpr const char* kPastTheRecord =
    "the period 1980-2012 reaches past the record, which runs from 1981-01-01 to "
    "2010-12-31: 1980 and 2011-2012 have no data (their months show -99.99)";
constexpr const char* kPastTheEnd =
    "the period 2005-2012 reaches past the record, which runs from 1981-01-01 to "
    "2010-12-31: 2011-2012 have no data (their months show -99.99)";

// The answers must match the questions that each period brings up. For 1982-2010 the zero-flow
// question comes first, so "y\ny\ny\n\n" accepts the zero flow, the index and the requirement; the
// shorter periods skip that question. A table value becomes n and the typed value, as in
// "n\n0.05\n", except that a zero flow of 0.01 is what the program offers and is answered with y.
const Row kExampleRows[] = {
    {"../example/Indian.txt", "1982,2010", ",,,", "Indian", "y\ny\ny\n\n", nullptr},
    {"../example/Indian.txt", "1982,2010", ",1,0.05,indian-custom", "indian-custom", "n\n0.05\ny\nn\n1\n\n", "0.05"},
    {"../example/Indian.txt", "1982,2010", "45.2,3,0.01,indian-typed", "indian-typed", "y\nn\n45.2\nn\n3\n\n", nullptr},
    {"../example/Indian.txt", "1980,2012", ",,,indian-break", "indian-break", "\n", nullptr, kPastTheRecord},
    {"../example/Indian.txt", "2005,2012", ",,,indian-past-end", "indian-past-end", "y\ny\n\n", nullptr, kPastTheEnd},
    {"../example/Indian.txt", "1985,1985", ",,,indian-one-year", "indian-one-year", "y\ny\n\n", nullptr},
};
// No zero-flow question arises in these runs, so the answers begin with the index. The row
// deckers-break stops at its period, before any of the later questions.
const Row kSharedRows[] = {
    {"deckers.txt", "1947,1968", ",,,", "deckers", "y\ny\n\n", nullptr},
    {"frbroad.txt", "1896,1999", ",,,", "frbroad", "y\ny\n\n", nullptr},
    {"verde.txt", "1990,2022", ",2,,", "verde", "y\nn\n2\n\n", nullptr},
    {"yahara.txt", "1996,2022", "55.5,,,", "yahara", "n\n55.5\ny\n\n", nullptr},
    {"wbdelaw.txt", "2006,2007", ",,,", "wbdelaw", "y\ny\n\n", nullptr},
    {"deckers.txt", "1960,2015", ",,,deckers-break", "deckers-break", "\n", nullptr},
};

// The example record and the shared records, each beside its station.txt and
// index.txt, and a table over them in the shared records' folder.
struct Inputs {
    WorkDir dir;
    std::vector<Row> rows;
    // The table's file names are relative to this folder, which is why the example rows begin with
    // "../example/".
    fs::path tableFolder() const { return dir.path() / "data"; }
};

// Each row fills the seven columns from three strings: the file, the two years and the four
// optional values. ",,," stands for four empty fields, so the commas inside years and more have to
// fit the header written here.
void writeTable(const fs::path& path, const std::vector<Row>& rows) {
    std::string table = "file,first_year,last_year,recession_index,antecedent_increase,zero_flow,name\r\n";
    for (const Row& r : rows) table += std::string(r.file) + "," + r.years + "," + r.more + "\r\n";
    writeFile(path, table);
}

// Fills its argument and returns nothing because ASSERT_EQ can be used only in functions that
// return void.
void makeInputs(Inputs& in) {
    fs::create_directories(in.dir.path() / "data");
    fs::create_directories(in.dir.path() / "example");
    ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + (in.dir.path() / "example").string() + "'").c_str()), 0);
    in.rows.assign(std::begin(kExampleRows), std::end(kExampleRows));
    // The shared records are optional: without them the example rows still make a full test. They
    // are put in front, so the row numbers of the example rows depend on them and are worked out
    // from the position in the test.
    if (const fs::path shared = sharedDir("data"); !shared.empty()) {
        copyFiles(shared, in.tableFolder());
        in.rows.insert(in.rows.begin(), std::begin(kSharedRows), std::end(kSharedRows));
    }
    writeTable(in.tableFolder() / "table.csv", in.rows);
}

TEST(Batch, EachRowIsAnInteractiveRunOfKespAndKespReport) {
    Inputs in;
    makeInputs(in);
    if (in.rows.size() == std::size(kExampleRows)) std::cout << "../shared/data is absent: the example rows only\n";
    // The batch runs once over the whole table with four threads. The expected texts below are
    // built in table order, so the test also requires that messages and summaries follow the table
    // and not the order in which rows finish.
    const Outcome batch = runBatch(in.tableFolder(), "table.csv --out ../out --report --jobs 4");
    const fs::path out = in.dir.path() / "out";

    std::string summary = kSummaryHeader;
    std::string waterYears = kWaterYearHeader;
    std::string errors;  // standard error: what each row warns of, and each row that fails
    int ok = 0, noResults = 0, failed = 0;
    for (std::size_t i = 0; i < in.rows.size(); ++i) {
        const Row& row = in.rows[i];
        SCOPED_TRACE(row.name);
        // The header is row 1 of the table, so the row at index 0 is number 2.
        const std::string tableRow = std::to_string(i + 2);
        // The warning is expected before the row's outcome, because it arises while the answers
        // are taken.
        if (row.warning)
            errors += "kesp-batch: " + std::string(row.name) + ": warning: table.csv, line " + tableRow + ": " +
                      row.warning + "\n";
        // The interactive run, in a directory holding the same three inputs.
        WorkDir interactive;
        const fs::path record = in.tableFolder() / row.file;
        // The record's own folder supplies station.txt and index.txt, so example and shared rows
        // each get the pair that belongs to them.
        for (const fs::path& file : {record, record.parent_path() / "station.txt", record.parent_path() / "index.txt"})
            fs::copy(file, interactive.path() / file.filename());
        std::string years = row.years;
        // One string serves the table and the console: "1982,2010" becomes two lines here, one for
        // each year question.
        years[years.find(',')] = '\n';
        const RunResult kesp = runKesp(interactive, record.filename().string() + "\n" + years + "\n" + row.answers);
        const fs::path folder = out / row.name;
        // Compared whatever the outcome, so a row that stops early must leave the same files as
        // kesp does when it stops there.
        for (const char* name : kResultFiles) EXPECT_EQ(readFile(folder / name), interactive.read(name)) << name;
        EXPECT_EQ(readFile(folder / "console.txt"), kesp.console);

        std::string status = "ok", reason;
        // The exit status of kesp decides the row's status in the summary: 1 is a run without
        // results, 2 an input error.
        if (kesp.status == 1) {
            status = "no results";
            // 18 is the length of "kesp: no results: ". The rest is taken up to and including its
            // line end.
            reason = kesp.errors.substr(kesp.errors.find("kesp: no results: ") + 18);
            ++noResults;
        } else if (kesp.status == 2) {
            status = "error";
            // 6 skips "kesp: ", and the length keeps the line end for the pop_back below: in
            // "kesp: bad\n" the line end is at 9, so 9 - 5 = 4 characters give "bad\n".
            reason = kesp.errors.substr(6, kesp.errors.find('\n') - 5);  // its first line; a hint may follow
            ++failed;
        } else {
            ++ok;
        }
        if (!reason.empty()) {
            reason.pop_back();  // the line end
            errors += "kesp-batch: " + std::string(row.name) + ": " + status + ": " + reason + "\n";
            // The hint follows as a line of its own in the batch's errors but isn't part of the
            // summary's reason. 12 is the length of "kesp: hint: ", and the text keeps its line
            // end.
            if (const std::size_t hint = kesp.errors.find("kesp: hint: "); hint != std::string::npos)
                errors += "kesp-batch: " + std::string(row.name) + ": hint: " + kesp.errors.substr(hint + 12);
        }
        summary += tableRow + "," + row.name + "," + row.file + "," + row.years + "," + status + "," + csvText(reason);
        if (kesp.status != 0) {
            // Six commas give the six empty result fields. No report is expected for such a row
            // either, so the rest of the loop is passed over.
            summary += ",,,,,,\r\n";
            EXPECT_FALSE(fs::exists(folder / "kesp-summary.csv"));
            continue;
        }
        // The report, and the summary tables from its tables.
        const std::string zeroFlow = row.zeroFlow ? std::string(" --zero-flow ") + row.zeroFlow : "";
        // This has to succeed before going on, since the tables it writes are read next. Its
        // output is thrown away.
        ASSERT_EQ(std::system(("cd '" + interactive.path().string() + "' && '" KESP_REPORT_BINARY "'" + zeroFlow +
                               " > /dev/null 2>&1")
                                  .c_str()),
                  0);
        for (const char* name : kReportFiles) EXPECT_EQ(readFile(folder / name), interactive.read(name)) << name;
        const std::vector<std::string> s = fields(lines(interactive.read("kesp-summary.csv")).at(1));
        summary += "," + s[1] + "," + s[4] + "," + s[6] + "," + s[7] + "," + s[8] + "," + s[9] + "\r\n";
        const std::vector<std::string> years_ = lines(interactive.read("kesp-water-years.csv"));
        // Starts at 1 to pass over the header. Fields 0 and 3, the water year and its recharge, go
        // into the joint table behind the row's name, so the rows stay grouped in table order.
        for (std::size_t y = 1; y < years_.size(); ++y) {
            const std::vector<std::string> w = fields(years_[y]);
            waterYears += std::string(row.name) + "," + w[0] + "," + w[3] + "\r\n";
        }
    }
    EXPECT_EQ(readFile(out / "kesp-batch-summary.csv"), summary);
    EXPECT_EQ(readFile(out / "kesp-batch-water-years.csv"), waterYears);
    // The closing line counts the outcomes and names the summary by the folder given with --out.
    // Only the word error changes with its number: "1 error", but "0 errors".
    errors += "kesp-batch: " + std::to_string(in.rows.size()) + " rows: " + std::to_string(ok) + " ok, " +
              std::to_string(noResults) + " no results, " + std::to_string(failed) +
              (failed == 1 ? " error" : " errors") + "; summary in ../out/kesp-batch-summary.csv\n";
    EXPECT_EQ(batch.err, errors);
    // At least indian-break gives no results, so the batch ends with 1 although the other rows
    // were completed.
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "");
}

// The example record in a folder of its own, with a table there.
struct Example {
    WorkDir dir;
    // EXPECT_EQ and not ASSERT_EQ, because the latter returns from the function and can't be used
    // in a constructor.
    Example() { EXPECT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0); }
    // Writes the table afresh on each call, in the folder of Indian.txt, so its rows can name that
    // file without a path.
    Outcome run(const std::string& table, const std::string& args) const {
        dir.write("table.csv", table);
        return runBatch(dir.path(), "table.csv " + args);
    }
};

TEST(Batch, RefusesATableWithEveryProblemNamed) {
    struct Case {
        const char* table;
        const char* errors;
    };
    // Rows are counted with the header as row 1. A row that can't be split properly, such as 9 or
    // 13, gets that one message, while others get one for each bad column. A folder name taken
    // from the file counts as a clash too: other.txt in row 15 meets the name "other" given in row
    // 4. AVeryLongName.txt has 17 characters, one more than allowed.
    const Case cases[] = {
        {"file,first_year,last_year,recession_index,drainage_area_sq_mi,antecedent_increase,zero_flow,name\r\n"
         "Indian.txt,1982,2010,,,,,\r\n"
         ",1982,2010,,,,,\r\n"
         "Indian.txt,19x2,,,,,,other\r\n"
         "Indian.txt,1850,2041,,,,,\r\n"
         "Indian.txt,2010,1982,,,,,\r\n"
         "Indian.txt,1982,2010,abc,\"4,5\",4,0,\r\n"
         "Indian.txt,1982,2010,,,1.5,-1,a/b\r\n"
         "\"Indian.txt\",1982\r\n"
         "data/,1982,2010,,,,,x\r\n"
         "AVeryLongName.txt,1982,2010,,,,,y\r\n"
         ".hidden,1982,2010,,,,,\r\n"
         "\"Indian\".txt,1982,2010,,,,,z\r\n"
         "Indian.txt,1982,2010,,,,,kesp-batch-summary\r\n"
         "other.txt,1982,2010,,,,,\r\n"
         "Indian.txt,1982,2010,,,,,\r\n",
         "kesp-batch: table.csv, row 3, column file: empty: every row needs its daily-values file\n"
         "kesp-batch: table.csv, row 4, column first_year: \"19x2\" is not a whole number\n"
         "kesp-batch: table.csv, row 4, column last_year: empty: every row needs its last year\n"
         "kesp-batch: table.csv, row 5, column first_year: 1850 is outside 1891-2040\n"
         "kesp-batch: table.csv, row 5, column last_year: 2041 is outside 1891-2040\n"
         "kesp-batch: table.csv, row 5, column name: the folder name \"Indian\" is row 2's too: give one of them "
         "another name\n"
         "kesp-batch: table.csv, row 6, column last_year: 1982 is before the first year, 2010\n"
         "kesp-batch: table.csv, row 6, column name: the folder name \"Indian\" is row 2's too: give one of them "
         "another name\n"
         "kesp-batch: table.csv, row 7, column recession_index: \"abc\" is not a number\n"
         "kesp-batch: table.csv, row 7, column drainage_area_sq_mi: \"4,5\" is not a number\n"
         "kesp-batch: table.csv, row 7, column antecedent_increase: 4 is outside 0-3\n"
         "kesp-batch: table.csv, row 7, column zero_flow: 0 is not greater than zero\n"
         "kesp-batch: table.csv, row 7, column name: the folder name \"Indian\" is row 2's too: give one of them "
         "another name\n"
         "kesp-batch: table.csv, row 8, column antecedent_increase: \"1.5\" is not a whole number\n"
         "kesp-batch: table.csv, row 8, column zero_flow: -1 is not greater than zero\n"
         "kesp-batch: table.csv, row 8, column name: \"a/b\" is not a plain folder name (no \"/\", no control "
         "characters, not beginning with \".\" or \"kesp-batch-\")\n"
         "kesp-batch: table.csv, row 9: 2 fields, but the header has 8\n"
         "kesp-batch: table.csv, row 10, column file: \"data/\" names a folder, not a file\n"
         "kesp-batch: table.csv, row 11, column file: the file's name \"AVeryLongName.txt\" is longer than 16 "
         "characters, all that kesp reads of a name\n"
         "kesp-batch: table.csv, row 12, column name: the file's name gives the folder name \".hidden\", which is not "
         "a "
         "plain folder name: give the row a name\n"
         "kesp-batch: table.csv, row 13: text after the closing quote of a field\n"
         "kesp-batch: table.csv, row 14, column name: \"kesp-batch-summary\" is not a plain folder name (no \"/\", no "
         "control characters, not beginning with \".\" or \"kesp-batch-\")\n"
         "kesp-batch: table.csv, row 15, column name: the folder name \"other\" is row 4's too: give one of them "
         "another name\n"
         "kesp-batch: table.csv, row 16, column name: the folder name \"Indian\" is row 2's too: give one of them "
         "another name\n"
         "kesp-batch: 24 problems in the table: nothing was run\n"},
        {"file,first_year,colour,file\n",
         "kesp-batch: table.csv, row 1: unknown column \"colour\" (the columns are "
         "file, first_year, last_year, recession_index, drainage_area_sq_mi, "
         "antecedent_increase, zero_flow, name)\n"
         "kesp-batch: table.csv, row 1: the column \"file\" is there twice\n"
         "kesp-batch: table.csv, row 1: no column \"last_year\", which every table needs\n"
         "kesp-batch: 3 problems in the table: nothing was run\n"},
        {"",
         "kesp-batch: table.csv: the table is empty: its first row must name the columns\n"
         "kesp-batch: 1 problem in the table: nothing was run\n"},
        {"file,first_year,last_year\nIndian.txt,\"1982,2010\n",
         "kesp-batch: table.csv, row 2: the quote opened on line 2 is not closed\n"
         "kesp-batch: 1 problem in the table: nothing was run\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case gets a folder of its own, so the check for the output folder below can't be
        // upset by an earlier case.
        Example example;
        const Outcome o = example.run(c.table, "");
        EXPECT_EQ(o.err, c.errors);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        // kesp-batch is the output folder when --out isn't given. It must not even be created for
        // a refused table.
        EXPECT_FALSE(fs::exists(example.dir.path() / "kesp-batch"));
    }
    WorkDir empty;
    const Outcome missing = runBatch(empty.path(), "missing.csv");
    EXPECT_EQ(missing.err,
              "kesp-batch: missing.csv: the file does not exist\n"
              "kesp-batch: 1 problem in the table: nothing was run\n");
    // The captured output lies elsewhere, so an empty list shows that the program created nothing
    // in its working directory.
    EXPECT_EQ(empty.names(), std::vector<std::string>{});
}

// The example record with the days 1990-02-03 to 1990-02-10 left out.
std::string withBreak(const std::string& record) {
    std::string kept;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        // The tab in front ties the match to the start of a date field. The pattern has 9
        // characters, so the two digits of the day begin at at + 9; with two digits each,
        // comparing them as text gives the order of the days.
        const std::size_t at = line.find("\t1990-02-");
        if (at != std::string::npos && line.substr(at + 9, 2) >= "03" && line.substr(at + 9, 2) <= "10") continue;
        kept += line + "\n";
    }
    return kept;
}

// Mixes a break in the record and a missing file with two good rows. Each failure must be reported
// and entered in the summary without keeping the rows after it from running.
TEST(Batch, RowsWithoutResultsOrWithAnErrorLeaveTheOthersToFinish) {
    Example example;
    example.dir.write("Broken.txt", withBreak(example.dir.read("Indian.txt")));
    const Outcome o = example.run(
        "file,first_year,last_year,recession_index,drainage_area_sq_mi,name\n"
        "Indian.txt,1982,2010,,,\n"
        "Broken.txt,1982,2010,45.2,55.4,\n"
        "Gone.txt,1982,2010,45.2,55.4,\n"
        "Indian.txt,1990,1999,,,nineties\n",
        "--jobs 2");
    EXPECT_EQ(o.err,
              "kesp-batch: Broken: no results: the record has no data from 1990-02-03 to 1990-02-10 (its data "
              "resume on 1990-02-11), inside the period 1982-2010: choose years that the table shows complete\n"
              "kesp-batch: Gone: error: Gone.txt: the file does not exist\n"
              "kesp-batch: 4 rows: 2 ok, 1 no results, 1 error; summary in kesp-batch/kesp-batch-summary.csv\n");
    EXPECT_EQ(o.status, 1);
    const std::vector<std::string> summary = lines(example.dir.read("kesp-batch/kesp-batch-summary.csv"));
    // The header and four rows: a row that fails still has its line, in its place in the table.
    ASSERT_EQ(summary.size(), 5u);
    // The first row leaves area and index empty, and the summary shows the values that were used,
    // 55.4 and 45.2. The check stops after the 560 peaks and leaves the mean recharge to the
    // comparison with kesp-report.
    EXPECT_TRUE(summary[1].starts_with("2,Indian,Indian.txt,1982,2010,ok,,55.4,45.2,3,560,")) << summary[1];
    EXPECT_TRUE(summary[2].starts_with("3,Broken,Broken.txt,1982,2010,no results,\"the record has no data from"))
        << summary[2];
    EXPECT_TRUE(summary[2].ends_with(",,,,,,")) << summary[2];
    // The reason has no comma or quote in it, so it stands unquoted, followed by the six empty
    // result fields.
    EXPECT_EQ(summary[3], "4,Gone,Gone.txt,1982,2010,error,Gone.txt: the file does not exist,,,,,,");
    EXPECT_TRUE(summary[4].starts_with("5,nineties,Indian.txt,1990,1999,ok,,55.4,45.2,3,")) << summary[4];
    EXPECT_FALSE(example.dir.has("Gone.txt"));  // nothing is made in the inputs' folder
    // The row whose record is missing must leave no text in any result file.
    for (const char* name : kResultFiles)
        EXPECT_EQ(readFile(example.dir.path() / "kesp-batch/Gone" / name), "") << name;
    // A row after the failed ones did write its results.
    EXPECT_NE(readFile(example.dir.path() / "kesp-batch/nineties/kesppek.txt"), "");
}

// A table of many runs of the example, two of them failing.
std::string manyRows() {
    std::string table = "file,first_year,last_year,name\n";
    for (int first = 1982; first <= 2003; ++first)
        table += "Indian.txt," + std::to_string(first) + ",2010,from" + std::to_string(first) + "\n";
    return table + "Indian.txt,1980,2012,broken\nGone.txt,1990,2000,gone\n";
}

// Starts the batch without waiting for it. It avoids the shell so that the process id returned is
// that of the batch itself and a kill signal reaches it directly.
pid_t startBatch(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(KESP_BATCH_BINARY)};
    // The pointers lead into args, which outlives the call, and execv doesn't change the strings,
    // so the casts are harmless. The list must end with a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    // The parent returns here. What follows runs in the child alone, which must end in execv or
    // _exit; returning would carry on the test program a second time.
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_WRONLY);
    if (chdir(dir.c_str()) != 0 || null < 0) _exit(126);
    // Both output streams are dropped, since the tests that use this look at the files the batch
    // leaves.
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
}

TEST(Batch, AKilledBatchResumedGivesWhatAnUninterruptedOneGives) {
    Example example;
    example.dir.write("table.csv", manyRows());
    // The time of the uninterrupted run gives the upper bound for the random kill moments, so they
    // fall within the batch's work on slow and fast machines alike.
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(runBatch(example.dir.path(), "table.csv --out whole --jobs 3").status, 1);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    // The reference for each comparison below, taken once: content of rows, stamps and summaries.
    const std::map<std::string, std::string> whole = tree(example.dir.path() / "whole");
    const std::string summary = whole.at("kesp-batch-summary.csv");

    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A fixed seed gives the same sequence of random numbers each time, but the kill moments
        // still scale with the measured time.
        std::mt19937 random(seed);
        const std::string out = "killed" + std::to_string(seed);
        // Killed twice, the second time while resuming, at moments up to the whole batch's time.
        for (int kill = 0; kill < 2; ++kill) {
            // The first start is a fresh batch and the second resumes what the first left, so
            // resuming is itself interrupted as well.
            std::vector<std::string> args{"table.csv", "--out", out, "--jobs", "3"};
            if (kill > 0) args.push_back("--resume");
            const pid_t pid = startBatch(example.dir.path(), args);
            // The wait can be anything from nothing to the full time, so the kill may come before
            // the first file or after the last. The loop's counter hides the function kill, hence
            // the :: in the call.
            usleep(std::uniform_int_distribution<unsigned>(0, static_cast<unsigned>(took.count()))(random));
            ::kill(pid, SIGKILL);
            // Only after the process has been waited for is it certain that nothing more is
            // written to the folder examined next.
            waitFor(pid);
            // What the killed batch leaves: finished rows whole, whole lines of the summary.
            const fs::path root = example.dir.path() / out;
            // The batch was killed before it made its output folder, so there is nothing to check
            // yet.
            if (!fs::exists(root)) continue;
            for (const auto& folder : fs::directory_iterator(root)) {
                // The stamp marks a finished row. A folder without it may hold half-written files
                // and is passed over; one with it must already equal the reference.
                if (!fs::exists(folder.path() / "kesp-batch-stamp.txt")) continue;
                for (const auto& [path, content] : tree(folder.path()))
                    EXPECT_EQ(content, whole.at(folder.path().filename().string() + "/" + path)) << path;
                // Five result files, console.txt and the stamp make seven. The loop above wouldn't
                // notice a missing file.
                EXPECT_EQ(tree(folder.path()).size(), 7u) << folder.path();
            }
            const std::string partial = readFile(root / "kesp-batch-summary.csv.partial");
            // The unfinished summary must be the beginning of the final one, so its rows are added
            // in table order even with three threads. The next check rules out a line cut in the
            // middle.
            EXPECT_EQ(summary.substr(0, partial.size()), partial);
            EXPECT_TRUE(partial.empty() || partial.ends_with("\r\n"));
        }
        const Outcome resumed = runBatch(example.dir.path(), "table.csv --out " + out + " --resume --jobs 3");
        EXPECT_EQ(resumed.status, 1);
        // Equal trees also mean that no partial file is left over, as it would be an extra path in
        // the map.
        EXPECT_EQ(tree(example.dir.path() / out), whole);
    }
}

TEST(Batch, ResumeKeepsTheFinishedRowsOfTheSameInputsAndRunsTheOthers) {
    Example example;
    // The three rows differ in what they depend on: the first takes its index from index.txt, the
    // second has it in the table, and the third ends at a break in the record.
    example.dir.write("table.csv",
                      "file,first_year,last_year,recession_index,name\n"
                      "Indian.txt,1982,2010,,from-file\n"
                      "Indian.txt,1982,2010,45.2,typed\n"
                      "Indian.txt,1980,2012,,broken\n");
    ASSERT_EQ(runBatch(example.dir.path(), "table.csv").status, 1);
    const fs::path out = example.dir.path() / "kesp-batch";
    // The time of writing tells a kept row from one that was run again, which the contents can't
    // do as they would be the same.
    const auto written = [&](const char* row) { return fs::last_write_time(out / row / "kesppek.txt"); };
    const auto fromFile = written("from-file"), typed = written("typed");
    const std::map<std::string, std::string> before = tree(out);

    const Outcome again = runBatch(example.dir.path(), "table.csv --resume");
    // The row without results counts as finished too: it is kept, its message is given again and
    // the exit status doesn't turn into a success.
    EXPECT_EQ(again.err,
              "kesp-batch: broken: no results: the record has no data from 1981-06-10 to 1981-06-19 (its "
              "data resume on 1981-06-20), inside the period 1980-2012: choose years that the table shows "
              "complete\n"
              "kesp-batch: 3 rows (3 kept from finished runs): 2 ok, 1 no results, 0 errors; summary in "
              "kesp-batch/kesp-batch-summary.csv\n");
    EXPECT_EQ(tree(out), before);
    EXPECT_EQ(written("from-file"), fromFile);

    // Another index.txt: the rows that read it run again.
    std::string index = example.dir.read("index.txt");
    // Four characters replace four, so the columns of the file stay where they are.
    index.replace(index.find("4520"), 4, "5000");
    example.dir.write("index.txt", index);
    const Outcome changed = runBatch(example.dir.path(), "table.csv --resume");
    // rfind goes to the closing line and leaves the messages before it aside. One row is kept, the
    // typed one: the row with the break has no index in the table either, so it is run again.
    EXPECT_EQ(changed.err.substr(changed.err.rfind("kesp-batch: 3 rows")),
              "kesp-batch: 3 rows (1 kept from finished runs): 2 ok, 1 no results, 0 errors; summary in "
              "kesp-batch/kesp-batch-summary.csv\n");
    // The new index must show in the results, while the row with a typed index must not have been
    // written again.
    EXPECT_NE(readFile(out / "from-file/kesppek.txt"), before.at("from-file/kesppek.txt"));
    EXPECT_EQ(written("typed"), typed);
}

TEST(Batch, ShardsTogetherGiveTheWholeTable) {
    Example example;
    example.dir.write("table.csv", manyRows());
    ASSERT_EQ(runBatch(example.dir.path(), "table.csv --out whole").status, 1);
    std::map<std::string, std::string> whole = tree(example.dir.path() / "whole");
    std::vector<std::string> summaryRows, waterYearRows;
    for (int k = 1; k <= 3; ++k) {
        const Outcome o = runBatch(example.dir.path(), "table.csv --out shards --shard " + std::to_string(k) + "/3");
        const std::string name = "kesp-batch-summary-" + std::to_string(k) + "-of-3.csv";
        // A row at position p belongs to shard p % 3 + 1. 22 % 3 is 1 and 23 % 3 is 2, so shards 2
        // and 3 have one failing row each and shard 1 has none.
        EXPECT_EQ(o.status, k == 1 ? 0 : 1);  // the failing rows are at positions 22 and 23
        const std::vector<std::string> rows = lines(readFile(example.dir.path() / "shards" / name));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // stoi reads the table row at the start of the line and stops at the comma. Row 24
            // gives position 22, as the header and counting from 1 take up 2.
            const int position = std::stoi(rows[i]) - 2;
            EXPECT_EQ(position % 3, k - 1) << rows[i];
            summaryRows.push_back(rows[i]);
        }
        const auto years = lines(
            readFile(example.dir.path() / "shards" / ("kesp-batch-water-years-" + std::to_string(k) + "-of-3.csv")));
        // Each shard's file has a header of its own, which is left out before joining.
        waterYearRows.insert(waterYearRows.end(), years.begin() + 1, years.end());
    }
    // Joined in table order, the shards' summaries are the whole one.
    std::sort(summaryRows.begin(), summaryRows.end(),
              [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
    std::string joined = kSummaryHeader;
    for (const std::string& row : summaryRows) joined += row + "\r\n";
    EXPECT_EQ(joined, whole.at("kesp-batch-summary.csv"));
    std::vector<std::string> wholeYears = lines(whole.at("kesp-batch-water-years.csv"));
    // Water-year rows carry no table row number to sort by, so both lists are sorted as text and
    // compared without regard to order.
    wholeYears.erase(wholeYears.begin());
    std::sort(wholeYears.begin(), wholeYears.end());
    std::sort(waterYearRows.begin(), waterYearRows.end());
    EXPECT_EQ(waterYearRows, wholeYears);
    // And the rows' folders are the same.
    std::map<std::string, std::string> shards = tree(example.dir.path() / "shards");
    // The summaries at the top have different names in a sharded run and were compared above, so
    // they are taken out. The stamps stay in, because their paths begin with the name of the row's
    // folder.
    for (auto* table : {&whole, &shards})
        std::erase_if(*table, [](const auto& file) { return file.first.starts_with("kesp-batch-"); });
    EXPECT_EQ(shards, whole);
}

TEST(Batch, OneThreadAndEightGiveTheSameBytes) {
    Example example;
    example.dir.write("table.csv", manyRows());
    const Outcome one = runBatch(example.dir.path(), "table.csv --out one --jobs 1");
    const Outcome eight = runBatch(example.dir.path(), "table.csv --out eight --jobs 8");
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(eight.status, 1);
    std::string err = one.err;
    // The output folder's name is the one difference allowed in the messages. The longer text is
    // searched for because "one" alone also occurs in "Gone.txt"; then just its first 3 characters
    // are replaced.
    err.replace(err.find("one/kesp-batch-summary"), 3, "eight");
    EXPECT_EQ(eight.err, err);
    // The stamps and both summaries are part of the comparison, so neither the number of threads
    // nor the output folder's name may show in them.
    EXPECT_EQ(tree(example.dir.path() / "one"), tree(example.dir.path() / "eight"));
}

TEST(Batch, HelpVersionAndWrongArguments) {
    WorkDir dir;
    const Outcome version = runBatch(dir.path(), "--version");
    EXPECT_EQ(version.out, "kesp-batch " KESP_VERSION "\n");
    EXPECT_EQ(version.status, 0);
    const Outcome help = runBatch(dir.path(), "--help");
    EXPECT_TRUE(
        help.out.starts_with("usage: kesp-batch TABLE [--out DIR] [--jobs N] [--shard K/N] [--resume] [--report]\n"));
    EXPECT_EQ(help.status, 0);
    const std::string usage = "usage: kesp-batch TABLE [--out DIR] [--jobs N] [--shard K/N] [--resume] [--report]\n";
    struct Case {
        const char* args;
        const char* error;
    };
    // t.csv doesn't exist, yet no message says so: wrong arguments are refused before the table is
    // looked for. In 4/3 the shard's number is greater than the number of shards.
    const Case cases[] = {
        {"", "no table given"},
        {"t.csv --jobs 0", "--jobs takes a number of threads from 1 to 256, not \"0\""},
        {"t.csv --jobs", "--jobs needs a number of threads"},
        {"t.csv --shard 4/3", "--shard takes K/N, two whole numbers with 1 <= K <= N, not \"4/3\""},
        {"t.csv --shard 1", "--shard takes K/N, two whole numbers with 1 <= K <= N, not \"1\""},
        {"t.csv --colour", "unknown option \"--colour\""},
        {"t.csv u.csv", "one table at most, not \"u.csv\" too"},
    };
    for (const Case& c : cases) {
        const Outcome o = runBatch(dir.path(), c.args);
        // After an error the usage goes to standard error, below the message, while --help writes
        // it to standard output and ends with 0.
        EXPECT_EQ(o.err, "kesp-batch: " + std::string(c.error) + "\n" + usage) << c.args;
        EXPECT_EQ(o.status, 2) << c.args;
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kesp::e2e
