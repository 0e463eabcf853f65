/*
 * Leads a run through its questions, shows what each stage found and writes the reports. The
 * caller opens with startRun, goes through the stages with runStages and finishes with
 * commonEnding. In between, a Dialogue object passes one RunState from stage to stage: each stage
 * reads what earlier ones stored there and returns an EndReason, and the first that is not None
 * stops the run. noResultsReason turns that reason into a sentence, using the settings and the gap
 * as the stopped stage left them. Prompts and findings go to one stream, warnings to another.
 */
#include "dialogue/dialogue.h"

#include <algorithm>

#include "analysis/recharge_analysis.h"
#include "dialogue/console.h"
#include "station/antecedent.h"
#include "station/recession_index.h"
#include "station/station_file.h"
#include "station/station_table.h"
#include "system/console_output.h"
#include "text/csv.h"
#include "text/input_error.h"
#include "text/render.h"
#include "text_reports/peak_report.h"
#include "text_reports/period_reports.h"
#include "text_reports/summary_report.h"

namespace kesp {

namespace {

// Texts that show a constant of the program, tied to it here.
static_assert(FIRST_GRID_YEAR == 1891 && LAST_GRID_YEAR == 2040, "the years of the period named below");
static_assert(DAY_SERIES_CAPACITY == 44000, "the days named below");
static_assert(DEFAULT_ZERO_FLOW == 0.01f, "the flow named below");
static_assert(LARGEST_REQUIREMENT_INCREASE == 3, "the increases named below");
static_assert(STREAMFLOW_NAME_LENGTH == 16, "the characters named below");
static_assert(MAX_PEAKS == 6000, "the peaks named below");
static_assert(LARGEST_DEFAULT_REQUIREMENT == 10 && AREA_EXPONENT == 0.2f, "an area below 10^(1/0.2) = 100000");
// The names are wrapped in string views so that their characters are compared; comparing plain
// character pointers would compare addresses.
static_assert(std::string_view(STATION_FILE_NAME) == "station.txt" &&
                  std::string_view(INDEX_FILE_NAME) == "index.txt" &&
                  std::string_view(SUMMARY_FILE_NAME) == "kespsum.txt" &&
                  std::string_view(MONTHLY_FILE_NAME) == "kespmon.txt" &&
                  std::string_view(QUARTER_FILE_NAME) == "kespqrt.txt",
              "the file names named below");

// An empty directory leaves the name relative to the working directory; a slash is added only
// where the directory lacks one at its end.
std::string inDirectory(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + (directory.ends_with('/') ? "" : "/") + name;
}

std::string isoDateOf(std::int32_t day) {
    const CalendarDate d = dateOfDay(day);
    return isoDate(d.year, d.month, d.day);
}

// A year's row of the record's completeness: the year and a mark for each month.
constexpr Layout kCompletenessRow("(I6, 2X, 12A2)");

// Gives "1950" for 1950 to 1950 and "1950-1960" for 1950 to 1960. warnOfPeriodBeyondRecord relies
// on the dash to tell several years from one.
std::string yearsText(std::int32_t first, std::int32_t last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// Holds references to everything but the gap, so the streams, answers, files, state and place must
// outlive it. The stages talk to each other through the state, not through arguments.
class Dialogue {
public:
    Dialogue(std::ostream& out, std::ostream& warnings, Answers& answers, ResultFiles& files, RunState& state,
             const DialoguePlace& place)
        : out_(out), warnings_(warnings), answers_(answers), files_(files), s_(state), place_(place) {}

    // The reason the run has no results, or empty when its reports are written.
    std::string run() {
        // The stages run first because the reason is worded from the settings and the gap that
        // they fill in.
        const EndReason end = stages();
        return end == EndReason::None ? std::string() : noResultsReason(end, s_.settings, gap_);
    }

private:
    void line(std::initializer_list<Item> items) { writeFreeForm(out_, items); }
    void warn(const Warning& w) { warnings_ << warningLine(KESP_PROGRAM, w); }
    void warn(const Warnings& ws) {
        for (const Warning& w : ws) warn(w);
    }

    // The order follows what each stage needs: the series needs the grid and the period, the
    // default requirement needs the drainage area, and the time limit needs both the index and the
    // final requirement. Reports are written only after every stage has returned None.
    EndReason stages() {
        RunSettings& settings = s_.settings;
        askStreamflowFileName();
        if (const EndReason end = readRecord(); end != EndReason::None) return end;
        if (const EndReason end = choosePeriod(); end != EndReason::None) return end;
        if (const EndReason end = buildSeries(); end != EndReason::None) return end;
        if (const EndReason end = replaceZeroFlows(); end != EndReason::None) return end;
        readStation();
        const std::optional<std::int32_t> requirement = defaultAntecedentRequirement(settings.drainageArea);
        if (!requirement) {
            line({"PROBLEMS WITH CALCULATION OF THE REQUIREMENT "});
            line({"OF ANTECEDENT RECESSION. PROGRAM ENDED"});
            return EndReason::NoRequirement;
        }
        // Stored before the question about it, because chooseAntecedentRequirement shows this
        // value and adds the increase to it.
        settings.antecedentRequirement = *requirement;
        if (const EndReason end = chooseRecessionIndex(); end != EndReason::None) return end;
        chooseAntecedentRequirement();
        if (const EndReason end = analyse(); end != EndReason::None) return end;
        writeReports();
        return EndReason::None;
    }

    void askStreamflowFileName() {
        do {
            line({"GIVE THE NAME OF THE STREAMFLOW DAILY-VALUES  "});
            line({"FILE  (the program is case-sensitive)         "});
            line({"(Example file that is included: \"Indian.txt\") "});
            // Cut to 16 characters before the test, so an answer with 16 leading blanks is asked
            // again even if text follows them.
            s_.settings.streamflowFileName = streamflowName(answers_.streamflowFileName());
        } while (textEquals(s_.settings.streamflowFileName, ""));
    }

    // Fills the grid and the years of the record, which the period, the series and the monthly
    // sums all depend on. Input that cannot be read leaves as an InputError; only a file without
    // daily values ends the run by a returned reason.
    EndReason readRecord() {
        const std::string& name = s_.settings.streamflowFileName;
        line({"READING FILE NAMED ", name});
        const std::string file = withoutTrailingBlanks(name);
        RecordReading reading;
        try {
            reading = readDailyValuesFile(inDirectory(place_.inputs, file), s_.grid, place_.missing);
        } catch (InputError& e) {
            // A word where a flow is, as agencies mark days of ice or a broken gauge.
            const std::string& word = e.value();
            // The hint is for words without a digit: "Ice" gets it, while "12.x" does not and
            // keeps the plain error.
            if (e.kind() == InputError::Kind::InvalidNumber && !word.empty() &&
                word.find_first_of("0123456789") == std::string::npos)
                e.setHint("the record holds the word " + quoted(word) + " where a flow is: kesp-import " + file +
                          " writes a copy of it in which such days are days without data");
            // Rethrows the caught object itself, so the hint set through the reference goes with
            // it.
            throw;
        }
        s_.recordYears = reading.years;
        // The counts have 64 bits and are shown as 32-bit integers: a count of 3000000000 is shown
        // as 2147483647 instead of wrapping to a negative number.
        const auto saturated = [](std::int64_t count) {
            return count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count);
        };
        // This notice and the next come before the test for an empty record, so a file whose data
        // were cut off or skipped shows why nothing was found.
        if (reading.endingLine > 0) {
            line({"THE RECORD ENDS AT A BLANK OR SHORT LINE, FILE LINE", saturated(reading.endingLine)});
            line({"LATER LINES OF THE FILE ARE IGNORED."});
        }
        if (reading.skippedLines > 0)
            line({"DATA LINES SKIPPED, DATE INVALID OR OUTSIDE 1891-2040 = ", saturated(reading.skippedLines)});
        if (reading.end() != EndReason::None) {
            line({"THE FILE HOLDS NO DAILY VALUES.  PROGRAM TERMINATION."});
            return reading.end();
        }
        line({"FIRST YEAR IN RECORD = ", s_.recordYears.first});
        line({" LAST YEAR IN RECORD = ", s_.recordYears.last});
        // Shown before the period is asked for, so that the user can choose years the table marks
        // as complete.
        showCompleteness();
        return EndReason::None;
    }

    // Besides showing the table it fills the completeness marks in the state, which
    // sumMonthlyRecharge uses at the end; the call is needed even if nobody reads the table.
    void showCompleteness() {
        const RecordYears years = s_.recordYears;
        markCompleteness(s_.grid, years.first, years.last, s_.marks);
        line({"                 MONTH  "});
        line({" YEAR   J F M A M J J A S O N D"});
        // The rows gathered and written by code made for their layout.
        FixedLayoutRows<kCompletenessRow> rows(out_);
        for (std::int32_t year = years.first; year <= years.last; ++year) {
            // A year without a slot in the marks gets no row, which also keeps the index below
            // within the table.
            if (!hasYearSlot(year)) continue;
            char marks[12];
            // The months count from 1 in the marks table and from 0 in this array, hence the month
            // - 1.
            for (int month = 1; month <= 12; ++month) marks[month - 1] = s_.marks.at(year - YEAR_SLOT_OFFSET, month);
            // The views point into this pass's array and are valid only until the pass ends.
            auto m = [&](int month) { return std::string_view(&marks[month - 1], 1); };
            // Each mark takes two columns under A2, a blank and then the character; the year takes
            // six, so 1950 is written after two blanks.
            rows.add({year, m(1), m(2), m(3), m(4), m(5), m(6), m(7), m(8), m(9), m(10), m(11), m(12)});
        }
        // Comes before the legend, so that rows still gathered do not land after it.
        rows.finish();
        line({" "});
        line({" COMPLETE RECORD = .      INCOMPLETE = X  "});
        line({" "});
    }

    // A period outside the grid ends the run; unlike the file name, it is not asked for again. The
    // years are stored before the test because the closing reason quotes them.
    EndReason choosePeriod() {
        RunSettings& settings = s_.settings;
        line({"START IN WHICH YEAR? "});
        settings.startYear = answers_.startYear();
        line({"END IN WHICH YEAR? "});
        settings.endYear = answers_.endYear();
        if (!periodInGrid(settings.startYear, settings.endYear)) {
            line({"THE PERIOD OF INTEREST MUST LIE WITHIN 1891 TO 2040."});
            line({"PROGRAM TERMINATION."});
            return EndReason::PeriodOutsideGrid;
        }
        // Only warns: a period that reaches past the record still goes on to the series.
        warnOfPeriodBeyondRecord();
        return EndReason::None;
    }

    // A period that reaches past the years of the record: its months there have no data.
    void warnOfPeriodBeyondRecord() {
        const RunSettings& s = s_.settings;
        const RecordYears record = s_.recordYears;
        if (s.startYear >= record.first && s.endYear <= record.last) return;
        const RecordSpan span = recordSpan(s_.grid, record);
        // Without any day of data there are no dates to name in the warning.
        if (!span.any) return;
        std::string without;
        // For a record of 1950 to 1960 and a period of 1945 to 1965 this gives "1945-1949", and
        // the next step adds " and 1961-1965". The min and max keep to the period when it lies
        // wholly outside: 1970 to 1975 gives just "1970-1975".
        if (s.startYear < record.first) without = yearsText(s.startYear, std::min(s.endYear, record.first - 1));
        if (s.endYear > record.last)
            without += (without.empty() ? "" : " and ") + yearsText(std::max(s.startYear, record.last + 1), s.endYear);
        // A dash or a blank means more than one year: "1949" takes "has", while "1949-1950" and
        // "1949 and 1961" take "have".
        const bool oneYear = without.find_first_of("- ") == std::string::npos;
        // The warning is tied to the answer just given, the end year, so it has to come before the
        // next question.
        warn(answers_.about("the period " + yearsText(s.startYear, s.endYear) +
                            " reaches past the record, which runs from " + isoDateOf(span.firstDay) + " to " +
                            isoDateOf(span.lastDay) + ": " + without + (oneYear ? " has" : " have") +
                            " no data (their months show -99.99)"));
    }

    EndReason buildSeries() {
        const SeriesBuild build = buildDaySeries(s_.grid, s_.settings.startYear, s_.settings.endYear, s_.series);
        // Copied whatever the outcome; noResultsReason looks at it only for a break.
        gap_ = build.gap;
        if (build.end == EndReason::BreakInPeriod) {
            line({"***************************************"});
            line({"*** THERE IS A BREAK IN THE STREAM- ***"});
            line({"*** FLOW RECORD WITHIN THE PERIOD OF **"});
            line({"*** INTEREST.  PROGRAM TERMINATION. ***"});
            line({"***************************************"});
            return build.end;
        }
        if (build.end == EndReason::TooManyDays) {
            line({"THE PERIOD OF INTEREST HOLDS MORE THAN 44000 DAYS"});
            line({"WITH DATA.  PROGRAM TERMINATION."});
            return build.end;
        }
        line({"NUMBER OF DAYS (WITH DATA) COUNTED =            ", s_.series.count});
        line({"NUMBER OF DAYS THAT SHOULD BE IN THIS INTERVAL =", s_.series.expectedCount});
        line({" "});
        return EndReason::None;
    }

    // Must come before the analysis, which works on the flows as changed here. The question is
    // skipped when the period has no zeros.
    EndReason replaceZeroFlows() {
        RunSettings& settings = s_.settings;
        settings.zeroFlows = holdsZeroFlows(s_.series);
        if (!settings.zeroFlows) return EndReason::None;
        line({"THE STREAMFLOW RECORD INCLUDES ZEROS.  THESE WILL"});
        line({"BE SET EQUAL TO 0.01 CFS.  IS THIS OK?  (y or n) "});
        line({" "});
        // Set before the question, so that a yes needs no further step.
        settings.zeroFlow = DEFAULT_ZERO_FLOW;
        if (!answers_.zeroFlowsToDefault()) {
            line({"SPECIFIY THE FLOW OF YOUR CHOICE, FOR DAYS "});
            line({"OF ZERO FLOW (IN CFS).  THIS MUST BE SOME  "});
            line({"SMALL POSITIVE NUMBER.                     "});
            // Stored before it is tested, so that the closing reason can quote the refused value.
            settings.zeroFlow = answers_.zeroFlow();
            if (!isUsableZeroFlow(settings.zeroFlow)) {
                line({"THE FLOW FOR DAYS OF ZERO FLOW MUST BE GREATER THAN ZERO."});
                line({"PROGRAM ENDED"});
                return EndReason::ZeroFlowNotPositive;
            }
        }
        // Changes the series itself, so whether it held zeros has to be found out beforehand; the
        // flag in the settings keeps that fact for later.
        replaceZeros(s_.series, settings.zeroFlow);
        return EndReason::None;
    }

    // Has no ending of its own: an area that gives no requirement is caught by stages right after
    // the call.
    void readStation() {
        RunSettings& settings = s_.settings;
        line({"READING FILE NAMED station.txt"});
        // A given area takes the place of the file's line. The station name is then cut from the
        // file name and padded to 16 characters again: "Longstation1.txt" becomes "Longstation1"
        // and four blanks.
        if (place_.drainageArea) {
            settings.stationName = streamflowName(settings.streamflowFileName.substr(0, STATION_NAME_COLUMNS));
            settings.drainageArea = *place_.drainageArea;
        } else {
            const StationArea station = readStationFile(inDirectory(place_.inputs, STATION_FILE_NAME),
                                                        settings.streamflowFileName, place_.missing);
            warn(station.warnings);
            settings.stationName = station.stationName;
            settings.drainageArea = station.drainageArea;
        }
        line({"FILE NAME:", settings.stationName});
        line({"DRAINAGE AREA:", settings.drainageArea});
        line({" "});
        static_assert(SMALLEST_RECOMMENDED_AREA == 1.0f && LARGEST_RECOMMENDED_AREA == 500.0f);
        // An area outside the recommended range brings a caution and nothing more; the run goes on
        // with it unchanged.
        switch (drainageAreaRange(settings.drainageArea)) {
            case AreaRange::Smaller:
                line({"*** DRAINAGE AREA IS SMALLER THAN RECOMMENDED ***"});
                line({"**********  USE RESULTS WITH CAUTION ************"});
                line({" "});
                break;
            case AreaRange::Larger:
                line({"*** DRAINAGE AREA IS LARGER THAN RECOMMENDED ***"});
                line({"*********  USE RESULTS WITH CAUTION ************"});
                line({" "});
                break;
            case AreaRange::Recommended: break;
        }
    }

    // Both sources of the index meet in one test at the end, so a value from the file is held to
    // the same rule as a typed one. The index is stored before that test, for the closing reason
    // to quote.
    EndReason chooseRecessionIndex() {
        RunSettings& settings = s_.settings;
        line({"DO YOU WANT TO OBTAIN THE RECESSION INDEX "});
        line({"FROM FILE index.txt?  ONLY ANSWER \"y\" IF "});
        line({"THERE IS A LINE IN \"index.txt\" THAT GIVES"});
        line({"THE RECESSION INDEX FOR THIS STATION."});
        line({"           (ENTER y OR n)                    "});
        if (answers_.indexFromFile()) {
            line({"READING FILE index.txt FOR RECESSION"});
            line({"INDEX."});
            const IndexReading index =
                readIndexFile(inDirectory(place_.inputs, INDEX_FILE_NAME), settings.streamflowFileName, place_.missing);
            warn(index.warnings);
            settings.recessionIndex = index.recessionIndex;
            line({"RECESSION INDEX TO BE USED (DAYS/LOG Q) = ", settings.recessionIndex});
        } else {
            line({"ENTER RECESSION INDEX (DAYS/LOGQ):"});
            settings.recessionIndex = answers_.recessionIndex();
            // Tests only a typed index, since the warning refers to the answer line; it does not
            // stop the run.
            if (const auto unusual = unusualIndex(settings.recessionIndex)) warn(answers_.about(*unusual));
        }
        if (!isUsableIndex(settings.recessionIndex)) {
            line({"THE RECESSION INDEX MUST BE GREATER THAN ZERO."});
            line({"PROGRAM ENDED"});
            return EndReason::IndexNotPositive;
        }
        return EndReason::None;
    }

    // Expects the default requirement in the settings and leaves the final one there, together
    // with the time limit. It cannot end the run.
    void chooseAntecedentRequirement() {
        RunSettings& settings = s_.settings;
        line({" "});
        line({"DO YOU WANT THE PROGRAM TO EXECUTE USING THE      "});
        line({"DEFAULT VALUE FOR THE REQUIREMENT OF ANTECEDENT   "});
        line({"RECESSION?                                        "});
        line({"               (y or n)   "});
        if (!answers_.defaultRequirement()) {
            line({" "});
            line({" "});
            line({"BY DEFAULT, THE REQUIREMENT OF ANTECEDENT RECESSION"});
            line({"IS THE FOLLOWING, IN DAYS ............... ", settings.antecedentRequirement});
            line({" "});
            line({"NOTE: AN INCREASE IN THIS VARIABLE CAN REDUCE THE "});
            line({"INFLUENCE OF ERRORS DUE TO DIRECT SURFACE RUNOFF  "});
            line({"BUT MAY ALSO INDUCE OTHER ERRORS BECAUSE THERE WILL"});
            line({"BE A REDUCTION IN THE NUMBER OF PEAKS THAT ARE     "});
            line({"DETECTED. "});
            line({" "});
            line({"ENTER THE NUMBER OF DAYS BY WHICH THE        "});
            line({"REQUIREMENT OF ANTECEDENT RECESSION IS       "});
            line({"TO BE INCREASED, OR SPECIFY ZERO IF YOU      "});
            line({"WANT IT TO REMAIN UNCHANGED:                 "});
            line({"             (ENTER 1, 2, 3, OR 0)           "});
            std::int32_t increase = 0;
            // Repeats until the increase is within 0 to 3; -1 and 4 are both refused with the
            // reminder below, without the whole prompt.
            for (;;) {
                increase = answers_.requirementIncrease();
                if (increase >= 0 && increase <= LARGEST_REQUIREMENT_INCREASE) break;
                line({"SPECIFY CHANGING THE REQUIREMENT OF ANTECEDENT"});
                line({"RECESSION BY 1, 2, OR 3 OR ELSE ENTER 0.      "});
            }
            // Added to the default: 3 days and an increase of 2 make a requirement of 5.
            settings.antecedentRequirement += increase;
        }
        // Worked out only now, because an increase can push the requirement past the limit that
        // the index gives. With a limit of 5 days and a requirement of 6, the limit becomes 6 and
        // is flagged as raised.
        const TimeLimit limit = recessionTimeLimit(settings.recessionIndex, settings.antecedentRequirement);
        settings.recessionTimeLimit = limit.days;
        settings.timeLimitRaised = limit.raised;
        if (limit.raised) {
            line({" **********************************************"});
            line({" THE REQUIREMENT OF ANTECEDENT RECESSION EXCEEDS"});
            line({" THE TIME LIMIT FOR THE END OF RECESSION.  WILL "});
            line({" SET TIME LIMIT TO BE EQUAL TO THE REQUIREMENT "});
            line({" OF ANTECEDENT RECESSION.  RESULTS MAY BE      "});
            line({" QUESTIONABLE.                                 "});
            line({" **********************************************"});
        }
    }

    // The whole analysis is done before its progress lines are written, so the returned reason
    // decides how many of them appear. They read as if shown along the way: a run without
    // recessions stops after the second line, one with too many peaks after the third.
    EndReason analyse() {
        const RunSettings& settings = s_.settings;
        const EndReason end = analyseRecharge(s_.series, settings.antecedentRequirement, settings.recessionIndex,
                                              settings.recessionTimeLimit, settings.drainageArea, s_.peaks);
        line({" FINDING DAYS OF SUFFICIENT ANTECEDENT RECESSION"});
        line({" LOCATING FIRST RECESSION PERIOD"});
        if (end == EndReason::NoRecessions) {
            line({"NO RECESSIONS"});
            return end;
        }
        if (end == EndReason::NoEndOfFirstRecession) {
            line({"CANNOT FIND END OF THE FIRST RECESSION "});
            return end;
        }
        line({" LOCATING PEAKS + REMAINING RECESSION PERIODS "});
        if (end == EndReason::TooManyPeaks) {
            line({"TOO MANY PEAKS "});
            return end;
        }
        // The count is shown only for an analysis that reached its end.
        line({"NUMBER OF PEAKS=", s_.peaks.peakCount});
        return EndReason::None;
    }

    // Runs only after a complete analysis. The peak and summary reports need just the peaks and
    // the series; the period reports wait for the monthly sums made further down.
    void writeReports() {
        const RunSettings& settings = s_.settings;
        // Called before the peak report asks for its stream.
        files_.streamPeaks();
        writePeakReport(files_.peaks(), settings, s_.peaks, s_.series);
        writeSummaryReport(files_.summary(), settings, s_.series, s_.peaks);
        line({" "});
        // The screen message follows from whether the period's record is complete, the same test
        // that RunResult::complete makes.
        if (recordComplete(s_.series)) {
            line({" "});
            line({"SUMMARY RESULTS WRITTEN TO FILE \"kespsum.txt\" "});
        } else {
            line({" "});
            line({"SUMMARY RESULTS ARE NOT WRITTEN TO FILE "});
            line({"OUTKESP.SUM BECAUSE RECORD IS NOT COMPLETE"});
            line({"FOR THE TIME PERIOD OF INTEREST. "});
        }
        // Needs the marks from showCompleteness and the recharge of the peaks from analyse, so it
        // cannot move ahead of either.
        sumMonthlyRecharge(s_.peaks, s_.series, s_.marks, s_.grid, s_.recordYears, settings.startYear, settings.endYear,
                           s_.monthly);
        // The monthly, quarterly and water-year reports are all drawn from the same sums.
        writePeriodReports({files_.monthly(), files_.quarterly(), files_.waterYear()}, settings, s_.monthly);
        line({" "});
        line({" "});
        line({"MONTHLY RESULTS ARE WRITTEN TO FILE \"kespmon.txt\" "});
        line({"...AND QUARTER-YEAR RESULTS TO FILE \"kespqrt.txt\" "});
        // Comes last, so that an exception thrown by a report leaves the files unmarked.
        files_.markReportsWritten();
    }

    std::ostream& out_;
    std::ostream& warnings_;
    Answers& answers_;
    ResultFiles& files_;
    RunState& s_;
    const DialoguePlace& place_;
    // Set by buildSeries and read by run once the stages have stopped.
    PeriodGap gap_;
};

}  // namespace

// Opens the result files before the first line is shown, so if opening throws, no title has been
// written.
void startRun(std::ostream& out, ResultFiles& files) {
    files.open();
    writeFreeForm(out, {"  THIS PROGRAM DETERMINES RECHARGE BY "});
    writeFreeForm(out, {"THE \"RORABAUGH METHOD.\" "});
    writeFreeForm(out, {"    "});
}

// The temporary Dialogue lives until the run returns its text, so none of its references outlasts
// the arguments. An empty text means that the reports are written; an InputError passes through to
// the caller.
std::string runStages(std::ostream& out, std::ostream& warnings, Answers& answers, ResultFiles& files, RunState& state,
                      const DialoguePlace& place) {
    return Dialogue(out, warnings, answers, files, state, place).run();
}

// Words each reason from the values that its stage had already stored, so it must be given the
// settings as the stopped run left them.
std::string noResultsReason(EndReason end, const RunSettings& s, const PeriodGap& gap) {
    // Built for every reason, though a run that stopped before the period was chosen has zeros
    // here; the NoDailyValues case does not use it.
    const std::string period = yearsText(s.startYear, s.endYear);
    switch (end) {
        case EndReason::None: break;
        case EndReason::NoDailyValues:
            return withoutTrailingBlanks(s.streamflowFileName) +
                   " holds no daily values: no data line after its \"agency\" line has a date within 1891 to 2040";
        case EndReason::PeriodOutsideGrid:
            // Both years are spelled out here even when they are equal: 2050 twice gives
            // "2050-2050".
            return "the period " + std::to_string(s.startYear) + "-" + std::to_string(s.endYear) +
                   " does not lie within 1891 to 2040";
        case EndReason::BreakInPeriod:
            // The gap runs from its first missing day up to, but not including, the day the data
            // resume. Missing on 3 March with data again on 4 March is a difference of 1 and reads
            // "on"; data again on 6 March reads "from" the 3rd "to" the 5th.
            return "the record has no data " +
                   (gap.resume - gap.firstMissing == 1
                        ? "on " + isoDateOf(gap.firstMissing)
                        : "from " + isoDateOf(gap.firstMissing) + " to " + isoDateOf(gap.resume - 1) +
                              " (its data resume on " + isoDateOf(gap.resume) + ")") +
                   ", inside the period " + period + ": choose years that the table shows complete";
        case EndReason::TooManyDays:
            // 120 years of 365.25 days are 43830 days and fit; 121 years are about 44195 and do
            // not.
            return "the period " + period + " holds more than 44000 days with data: choose at most about 120 years";
        case EndReason::ZeroFlowNotPositive:
            return "the flow for days of zero flow, " + shortestText(s.zeroFlow) + " cfs, is not greater than zero";
        case EndReason::NoRequirement:
            // The upper bound follows from the largest default of 10 days and the exponent 0.2,
            // since 10 to the power 5 is 100000; the assertion near the top guards it.
            return "the drainage area of station.txt, " + shortestText(s.drainageArea) +
                   " square miles, gives no requirement of antecedent recession: it must be greater than zero and "
                   "below 100000";
        case EndReason::IndexNotPositive:
            return "the recession index, " + shortestText(s.recessionIndex) +
                   " days per log cycle, is not greater than zero";
        case EndReason::NoRecessions:
            // Quotes the requirement with any increase included, which is the one the analysis
            // used.
            return "no day of the period " + period + " follows " + std::to_string(s.antecedentRequirement) +
                   " days without a rise in flow (the requirement of antecedent recession): choose a longer period "
                   "or a smaller requirement";
        case EndReason::NoEndOfFirstRecession:
            return "the first recession lasts to the end of the period " + period + ": choose a longer period";
        case EndReason::TooManyPeaks:
            return "the period " + period + " has more than 5999 peaks: choose a shorter period";
    }
    // Reached for None, where there is nothing to explain.
    return {};
}

namespace {

// The console must have shown the whole dialogue before the run counts as done.
void checkConsole(std::ostream& out) {
    // Flushing first brings out a failure to write text still held in the buffer; without it the
    // stream could look good while output was being lost.
    out.flush();
    if (!out) throw OutputError("the console", outputFailureReason(out));
}

}  // namespace

// The results are settled before the closing prompt: the console is checked, then the files are
// closed, and only then does the run wait for a line. A console failure at the first check throws
// before the files are closed here.
void commonEnding(std::ostream& out, Answers& answers, ResultFiles& files) {
    checkConsole(out);
    files.close();
    writeFreeForm(out, {" "});
    writeFreeForm(out, {" Click the \"enter\" key to terminate. "});
    // Pushes the prompt out before the wait, so that the user sees what is being waited for.
    out.flush();
    // The run is complete here: the end of the input is as good as the enter key.
    answers.closingLine();
    // Covers the prompt written since the first check.
    checkConsole(out);
}

}  // namespace kesp
