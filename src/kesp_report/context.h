// What kesp-report sets beside the recharge of a run, for judging it: the
// streamflow as inches of runoff over the drainage area, the base flow separated
// from it, and the cautions that the record itself gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "kesp_report/baseflow.h"
#include "kesp_report/record_notes.h"
#include "kesp_report/reproduce.h"
#include "text_reports/period_reports.h"

namespace kesp {

// The flow of a stretch of days (a water year, a quarter, a calendar year) as
// depths over the drainage area, in inches.
struct FlowDepths {
    bool complete = false;  // every day of the stretch has a flow; otherwise no depths
    double runoffIn = 0.0;
    double baseflowIn = 0.0;
};

// A stretch of days of the day series, positions first to last.
struct DayRun {
    std::int32_t first = 0, last = 0;
    std::int32_t days() const { return last - first + 1; }
};

struct SameFlowRun : DayRun {
    float flow = 0.0f;  // cfs
};

struct QualifiedRun : DayRun {
    unsigned char flags = 0;  // DayQualifier bits
};

// A year whose recharge exceeds its streamflow.
struct RechargeOverRunoff {
    bool waterYear = true;  // a water year (October to September), else a calendar year
    std::int32_t year = 0;  // the year it ends in
    float rechargeIn = 0.0f;
    double runoffIn = 0.0;
};

inline constexpr std::int32_t SAME_FLOW_RUN_DAYS = 5;  // a run of identical flow this long is noted

struct RunContext {
    StationIdentity station;  // from the daily-values file
    BaseflowFilter filter;
    std::vector<float> baseflow;           // cfs, of each day of the day series, position 1 at [0]
    std::vector<unsigned char> qualifier;  // DayQualifier bits of each day, position 1 at [0]
    float baseflowAt(std::int32_t position) const { return baseflow[static_cast<std::size_t>(position - 1)]; }
    unsigned char qualifierAt(std::int32_t position) const { return qualifier[static_cast<std::size_t>(position - 1)]; }

    std::vector<FlowDepths> waterYears;  // the water years of the period (waterYearsOf)
    struct Year {
        FlowDepths quarters[4];  // January-March to October-December
        FlowDepths total;
    };
    std::vector<Year> years;  // calendar years startYear to endYear

    double baseflowIndex = 0.0;   // base flow over streamflow, all days with data
    bool meansGiven = false;      // the record of the period is complete
    double meanRunoffIn = 0.0;    // per year
    double meanBaseflowIn = 0.0;  // per year

    std::vector<RechargeOverRunoff> rechargeOverRunoff;
    std::int32_t negativePeaks = 0;
    double negativeRechargeIn = 0.0;  // their sum
    std::vector<SameFlowRun> sameFlowRuns;
    std::vector<QualifiedRun> qualifiedRuns;
    std::int32_t provisionalDays = 0, estimatedDays = 0;
    std::vector<std::int32_t> qualifiedWaterYears;  // water years with a provisional or estimated day

    // Of a period that starts in `startYear`.
    const FlowDepths& waterYear(std::int32_t startYear, std::int32_t year) const {
        return waterYears[static_cast<std::size_t>(year - waterYearsOf(startYear, startYear).first)];
    }
    const Year& year(std::int32_t startYear, std::int32_t year) const {
        return years[static_cast<std::size_t>(year - startYear)];
    }
};

// The context of a run; `notes` are those of the days of its day series.
RunContext buildContext(const ReproducedRun& run, RecordNotes notes, double bfiMax = DEFAULT_BFI_MAX);
// The same with the notes read from the run's daily-values file in `directory`.
RunContext readContext(const ReproducedRun& run, const std::filesystem::path& directory,
                       double bfiMax = DEFAULT_BFI_MAX);
// The same with the notes that the repeated run gathered, taken from it; read as
// above where it gathered none.
RunContext takeContext(ReproducedRun& run, const std::filesystem::path& directory, double bfiMax = DEFAULT_BFI_MAX);

// The depths of the calendar days `first` to `last` of `series`, whose base flow
// is `baseflow` (position 1 at [0]); complete when the series holds them all.
FlowDepths depthsOfDays(const DaySeries& series, std::span<const float> baseflow, double toInches, std::int32_t first,
                        std::int32_t last);

// The water year (October to September, named by the year it ends in) of a date.
inline std::int32_t waterYearOf(std::int32_t year, int month) { return month >= 10 ? year + 1 : year; }

// The runs of at least `minimumDays` days of one flow in `flow` (index 0 is
// position 1), leaving out those at the flow `leftOut` (the days of zero flow).
std::vector<SameFlowRun> sameFlowRuns(std::span<const float> flow, std::int32_t minimumDays, float leftOut);

// The runs of days with the same qualifier bits, other than none.
std::vector<QualifiedRun> qualifiedRuns(std::span<const unsigned char> flags);

// Recharge over runoff, when both are given and the runoff is above zero.
bool rechargeToRunoff(float rechargeIn, const FlowDepths& depths, double& ratio);

}  // namespace kesp
