// One row of a batch: kesp's own dialogue run with the row's values as its
// answers, in the row's folder, which then holds the five result files, the
// console text as console.txt, the report files when asked for, and last the
// stamp that makes the row finished.
#pragma once

#include <string>
#include <vector>

#include "dialogue/answers.h"
#include "kesp_batch/row_result.h"
#include "kesp_batch/table.h"

namespace kesp {

inline constexpr const char* CONSOLE_FILE_NAME = "console.txt";

// The row's values given as the answers of the dialogue, as a person would type
// them: for days of zero flow yes (the default flow) unless the row gives another
// flow; for the recession index yes (index.txt) unless the row gives one; for the
// requirement yes (the default) unless the row gives an increase.
class RowAnswers : public Answers {
public:
    // `table` and the row's line name the row in warnings about its values.
    RowAnswers(const RowValues& row, std::string table) : row_(row), table_(std::move(table)) {}
    std::string streamflowFileName() override;
    std::int32_t startYear() override { return row_.firstYear; }
    std::int32_t endYear() override { return row_.lastYear; }
    bool zeroFlowsToDefault() override { return !row_.zeroFlow; }
    float zeroFlow() override { return row_.zeroFlow.value_or(0.0f); }
    bool indexFromFile() override { return !row_.recessionIndex; }
    float recessionIndex() override { return row_.recessionIndex.value_or(0.0f); }
    bool defaultRequirement() override { return row_.antecedentIncrease == 0; }
    std::int32_t requirementIncrease() override;
    void closingLine() override {}
    Warning about(std::string what) const override { return {table_, row_.row, std::move(what)}; }

private:
    const RowValues& row_;
    std::string table_;
    int nameAsked_ = 0;
    int increaseAsked_ = 0;
};

struct RowPlace {
    std::string out;    // the batch's folder: "" or ending in '/'
    std::string table;  // as given, for warnings
    bool resume = false;
    bool report = false;
};

struct RowRun {
    RowResult result;
    bool resumed = false;  // the stamp's result, not run again
    // What the run said on the side (its warnings, a wait for a folder's lock), a
    // line each, without the program's name.
    std::vector<std::string> notes;
};

// Runs the row, or with `resume` takes a finished run of the same inputs from its
// folder. Never throws: a failure is the row's error.
RowRun runRow(const RowValues& row, const RowPlace& place);

}  // namespace kesp
