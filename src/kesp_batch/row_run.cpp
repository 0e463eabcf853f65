#include "kesp_batch/row_run.h"

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "kesp_batch/stamp.h"
#include "kesp_report/html.h"
#include "kesp_report/tables.h"
#include "system/file_set.h"
#include "system/replace_file.h"
#include "text/file_path.h"
#include "text/input_error.h"
#include "text_reports/period_reports.h"
#include "text_reports/result_files.h"
#include "text_reports/summary_report.h"

namespace kesp {

std::string RowAnswers::streamflowFileName() {
    // The table's check keeps the name from being blank, which the dialogue would ask again.
    if (nameAsked_++ > 0) throw std::logic_error("the file name asked twice");
    return row_.fileName;
}

std::int32_t RowAnswers::requirementIncrease() {
    if (increaseAsked_++ > 0) throw std::logic_error("the increase asked twice");
    return row_.antecedentIncrease;
}

namespace {

// Every file a row's folder may hold from an earlier run.
std::vector<const char*> rowFileNames() {
    std::vector<const char*> names(std::begin(RESULT_FILE_NAMES), std::end(RESULT_FILE_NAMES));
    names.insert(names.end(), std::begin(KESP_REPORT_FILE_NAMES), std::end(KESP_REPORT_FILE_NAMES));
    names.push_back(CONSOLE_FILE_NAME);
    names.push_back(STAMP_FILE_NAME);
    return names;
}

// The folder made ready for a new run. One that was there already is cleared
// under its lock: the hidden files that a killed run left are removed, then the
// stamp (the row is no longer finished), then the files of the earlier run, so
// that kespsum.txt gets this run's line only.
void clearFolder(const std::string& folder) {
    std::error_code ec;
    const bool made = std::filesystem::create_directory(filePath(folder), ec);
    if (ec) throw OutputError(folder, ec.message());
    if (made) return;
    FileSet set(folder);
    set.lock();
    const std::vector<const char*> names = rowFileNames();
    set.sweep(names);
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        if (const int error = sys::removeFile(folder + *name); error != 0 && error != ENOENT)
            throw OutputError(folder + *name, sys::reasonOf(error));
}

// The files of kesp-report, from the run just made on the daily-values file in
// `inputs`, as one set as kesp-report writes them.
void writeReport(const std::string& folder, const std::string& inputs, std::unique_ptr<RunState> state) {
    ReproducedRun run;
    run.zeroFlows = state->settings.zeroFlows;
    run.zeroFlow = state->settings.zeroFlow;
    run.state = std::move(state);
    const RunContext context = readContext(run, inputs);
    std::vector<NamedText> files = csvTables(run, context);
    files.push_back({KESP_REPORT_PAGE_NAME, htmlReport(run, context)});
    FileSet set(folder);
    set.lock();
    for (const NamedText& f : files) {
        const std::size_t file = set.add(f.name, folder + f.name);
        set.put(file, f.content);
        set.finish(file);
    }
    set.commit();
}

RowResult okResult(const RunState& s) {
    const RunSettings& settings = s.settings;
    RowResult r;
    r.status = RowStatus::Ok;
    r.drainageArea = settings.drainageArea;
    r.recessionIndex = settings.recessionIndex;
    r.requirement = settings.antecedentRequirement;
    r.peaks = s.peaks.peakCount;
    r.complete = recordComplete(s.series);
    if (r.complete) r.meanRecharge = meanYearlyRecharge(s.peaks.totalRecharge, settings.startYear, settings.endYear);
    const WaterYears years = waterYearsOf(settings.startYear, settings.endYear);
    for (std::int32_t year = years.first; year <= years.last; ++year)
        r.waterYears.push_back({year, waterYearTotal(s.monthly, year)});
    return r;
}

// The lines the dialogue gave on the side, without the "kesp: " before each.
std::vector<std::string> notesOf(const std::string& text) {
    std::vector<std::string> notes;
    const std::string program = std::string(KESP_PROGRAM) + ": ";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        notes.push_back(line.starts_with(program) ? line.substr(program.size()) : line);
    return notes;
}

RowResult failed(std::string reason) {
    RowResult r;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

RowRun runRow(const RowValues& row, const RowPlace& place) {
    RowRun done;
    const std::string folder = place.out + row.name + "/";
    bool stamped = false;  // whether the outcome is one the same inputs always give
    std::ostringstream console;
    std::ostringstream aside;
    try {
        const std::uint64_t fingerprint = inputsFingerprint(row, place.report);
        if (place.resume) {
            std::string stamp;
            if (sys::readWhole(folder + STAMP_FILE_NAME, stamp) == 0)
                if (auto kept = resultOfStamp(stamp, fingerprint)) {
                    done.result = std::move(*kept);
                    done.resumed = true;
                    return done;
                }
        }
        clearFolder(folder);
        RowResult& r = done.result;
        std::unique_ptr<RunState> state = newRunState();
        RowAnswers answers(row, place.table);
        const DialoguePlace inputs{row.inputs, MissingInput::LeaveAlone, row.drainageArea};
        try {
            ResultFiles files(folder);
            files.setWaitNotice(aside, KESP_PROGRAM);
            startRun(console, files);
            r.reason = runStages(console, aside, answers, files, *state, inputs);
            commonEnding(console, answers, files);
            r.status = r.reason.empty() ? RowStatus::Ok : RowStatus::NoResults;
            stamped = true;
        } catch (const InputError& e) {
            r.reason = e.message();
            r.hint = e.hint();
            // The inputs as they are give this again, unless the system failed to open or read them.
            stamped = e.kind() != InputError::Kind::CannotOpen && e.kind() != InputError::Kind::CannotRead;
        }
        if (r.status == RowStatus::Ok) {
            r = okResult(*state);
            if (place.report) writeReport(folder, row.inputs, std::move(state));
        }
        // Each whole, by itself: a hidden file renamed into place.
        replaceFileWhole(folder + CONSOLE_FILE_NAME, console.str(), folder + CONSOLE_FILE_NAME);
        if (stamped) replaceFileWhole(folder + STAMP_FILE_NAME, stampText(fingerprint, r), folder + STAMP_FILE_NAME);
    } catch (const RunFailure& e) {
        done.result = failed(e.message());
    } catch (const std::bad_alloc&) {
        done.result = failed("out of memory");
    } catch (const std::exception& e) {
        done.result = failed(e.what());
    }
    done.notes = notesOf(aside.str());
    return done;
}

}  // namespace kesp
