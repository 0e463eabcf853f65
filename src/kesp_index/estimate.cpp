/*
 * Turns the K of accepted segments into a median with quartiles, then asks whether K varies with
 * flow or with season. One pass over the segments fills parallel arrays of K, log flow and season,
 * so an index means the same segment in each of them. The flow question is settled by a rank
 * correlation, the season question by a rank test over groups, and both take their ranks from the
 * same tie-sharing routine. A finding is worded only when the test is significant and the group
 * medians also lie clearly apart. Quantiles need sorted input, so each caller here sorts first, on
 * a copy where the original order still matters.
 */
#include "kesp_index/estimate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kesp_index/number_text.h"

namespace kesp {

namespace {

// A dependence is named only when the medians of the groups differ by more than
// this share, and a rank test finds it at the 1 per cent level.
constexpr double CLEAR_DIFFERENCE = 0.2;
// The two-sided 1 per cent point of the normal distribution, for the rank correlation.
constexpr double NORMAL_1_PERCENT = 2.576;

// Flows to three significant digits, as the record writes them.
std::string flowText(double flow) {
    // The decimals are 2 minus the power of ten: 12.34 has magnitude 1 and shows one decimal,
    // 0.0456 has magnitude -2 and shows four. From 1000 up the count stops at 0. A zero flow skips
    // the logarithm, which would be minus infinity.
    const int magnitude = flow > 0.0 ? static_cast<int>(std::floor(std::log10(flow))) : 0;
    return fixedText(flow, std::max(0, 2 - magnitude));
}

// Takes its argument by value, so the sort leaves the caller's vector in its order. An empty
// vector gives NaN, from quantile.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return quantile(values, 0.5);
}

// Mid-ranks (1-based) of the values, ties sharing the mean of their ranks.
std::vector<double> ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions instead of values, so that each rank can be stored back at the place of its
    // value.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> rank(values.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
        // Positions i to j hold equal values. For 5, 7, 7, 9 the run of sevens has i = 1 and j =
        // 2, so both get 3 / 2 + 1 = 2.5, the mean of ranks 2 and 3.
        for (std::size_t m = i; m <= j; ++m) rank[order[m]] = (static_cast<double>(i + j) / 2.0) + 1.0;
        i = j + 1;
    }
    return rank;
}

// Spearman's rank correlation.
double rankCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> ra = ranks(a), rb = ranks(b);
    const double n = static_cast<double>(a.size());
    // Sharing ranks within a tie keeps their sum, so the mean is (n + 1) / 2 with or without ties.
    const double mean = (n + 1.0) / 2.0;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (ra[i] - mean) * (rb[i] - mean);
        saa += (ra[i] - mean) * (ra[i] - mean);
        sbb += (rb[i] - mean) * (rb[i] - mean);
    }
    // When all values on one side are equal their ranks have no spread; 0 then stands for no
    // correlation and avoids dividing by zero.
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

struct Season {
    const char* name;
    int months[3];
};
constexpr Season SEASONS[] = {{"December to February", {12, 1, 2}},
                              {"March to May", {3, 4, 5}},
                              {"June to August", {6, 7, 8}},
                              {"September to November", {9, 10, 11}}};

// Gives the position in SEASONS, which also indexes the four-element arrays of seasonFinding.
// December falls into group 0 with the January and February that follow it.
int seasonOf(int month) {
    for (int s = 0; s < 4; ++s)
        for (int m : SEASONS[s].months)
            if (m == month) return s;
    return 0;
}

// The 1 per cent points of the chi-square distribution with 1 to 3 degrees of freedom.
constexpr double CHI_SQUARE_1_PERCENT[] = {0.0, 6.635, 9.210, 11.345};

// Whether K differs between seasons: the Kruskal-Wallis test over the seasons with
// at least 3 segments, and the medians of the highest and lowest of them.
std::optional<std::string> seasonFinding(const std::vector<double>& k, const std::vector<int>& season) {
    std::vector<int> counts(4, 0);
    for (int s : season) ++counts[static_cast<std::size_t>(s)];
    std::vector<double> kept;
    std::vector<int> group;
    for (std::size_t i = 0; i < k.size(); ++i)
        if (counts[static_cast<std::size_t>(season[i])] >= 3) {
            kept.push_back(k[i]);
            group.push_back(season[i]);
        }
    int groups = 0;
    for (int c : counts) groups += c >= 3 ? 1 : 0;
    // One group leaves nothing to compare. Passing here also means that low and high get set below
    // and that groups - 1 is a valid index from 1 to 3.
    if (groups < 2) return std::nullopt;
    // Ranks are taken among the kept segments only, because the formula for h expects the ranks to
    // run from 1 to n.
    const std::vector<double> r = ranks(kept);
    const double n = static_cast<double>(kept.size());
    std::vector<double> rankSum(4, 0.0);
    for (std::size_t i = 0; i < kept.size(); ++i) rankSum[static_cast<std::size_t>(group[i])] += r[i];
    double h = 0;
    for (int s = 0; s < 4; ++s)
        if (counts[static_cast<std::size_t>(s)] >= 3)
            h += rankSum[static_cast<std::size_t>(s)] * rankSum[static_cast<std::size_t>(s)] /
                 counts[static_cast<std::size_t>(s)];
    // Two seasons of 3 segments, completely separated, have rank sums 6 and 15: 36 / 3 + 225 / 3 =
    // 87, and 12 / 42 * 87 - 21 = 3.86. That is below 6.635, so even perfect separation of so few
    // segments gives no finding.
    h = 12.0 / (n * (n + 1.0)) * h - 3.0 * (n + 1.0);
    if (h < CHI_SQUARE_1_PERCENT[groups - 1]) return std::nullopt;
    int low = -1, high = -1;
    std::vector<double> medians(4, 0.0);
    for (int s = 0; s < 4; ++s) {
        if (counts[static_cast<std::size_t>(s)] < 3) continue;
        std::vector<double> of;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (group[i] == s) of.push_back(kept[i]);
        medians[static_cast<std::size_t>(s)] = median(of);
        if (low < 0 || medians[static_cast<std::size_t>(s)] < medians[static_cast<std::size_t>(low)]) low = s;
        if (high < 0 || medians[static_cast<std::size_t>(s)] > medians[static_cast<std::size_t>(high)]) high = s;
    }
    const double lo = medians[static_cast<std::size_t>(low)], hi = medians[static_cast<std::size_t>(high)];
    // With a low median of 50 days, a high one of 55 is dropped however significant the test,
    // while 65 is reported.
    if (hi < lo * (1.0 + CLEAR_DIFFERENCE)) return std::nullopt;
    return "K depends on the season: a median of " + fixedText(hi, 1) +
           " days per log cycle for the segments that begin in " + SEASONS[high].name + " (" +
           std::to_string(counts[static_cast<std::size_t>(high)]) + "), " + fixedText(lo, 1) + " for those in " +
           SEASONS[low].name + " (" + std::to_string(counts[static_cast<std::size_t>(low)]) + "); consider --months";
}

}  // namespace

double quantile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return NAN;
    // h is a fractional position in the sorted values. For 10, 20, 30, 40 and p = 0.25 it is 0.75,
    // so the result lies three quarters of the way from 10 to 20, at 17.5.
    const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
    const std::size_t below = static_cast<std::size_t>(std::floor(h));
    // At p = 1 the lower position is already the last one; the cap keeps the upper one inside the
    // vector.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (h - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

std::optional<IndexEstimate> estimateIndex(const FlowRecord& record, const std::vector<Segment>& segments) {
    std::vector<double> k, logFlow;
    std::vector<int> season;
    IndexEstimate e;
    for (const Segment& s : segments) {
        if (!s.accepted()) {
            ++e.rejected;
            continue;
        }
        const std::int32_t year = record.year(s.start);
        // The first accepted segment sets firstYear and the last one sets lastYear, so the two
        // bound the period only if the segments arrive in calendar order.
        if (e.accepted == 0) e.firstYear = year;
        e.lastYear = year;
        ++e.accepted;
        k.push_back(s.fit.k);
        logFlow.push_back(s.meanLog10Flow);
        season.push_back(seasonOf(record.date(s.start).month));
    }
    // Passing this also makes each third below hold at least one segment, so their medians and the
    // flow bounds exist.
    if (e.accepted < MIN_SEGMENTS_FOR_ESTIMATE) return std::nullopt;
    std::vector<double> sorted = k;
    std::sort(sorted.begin(), sorted.end());
    e.k = quantile(sorted, 0.5);
    e.lowerQuartile = quantile(sorted, 0.25);
    e.upperQuartile = quantile(sorted, 0.75);

    // Flow: the thirds of the segments by their mean flow.
    std::vector<std::size_t> byFlow(k.size());
    std::iota(byFlow.begin(), byFlow.end(), 0);
    std::sort(byFlow.begin(), byFlow.end(), [&](std::size_t a, std::size_t b) { return logFlow[a] < logFlow[b]; });
    // Rounds down: 11 segments give thirds of 3, and the 5 in the middle belong to neither.
    const std::size_t third = byFlow.size() / 3;
    std::vector<double> lowK, highK;
    for (std::size_t i = 0; i < third; ++i) {
        lowK.push_back(k[byFlow[i]]);
        highK.push_back(k[byFlow[byFlow.size() - 1 - i]]);
    }
    e.lowFlowK = median(lowK);
    e.highFlowK = median(highK);
    const double rho = rankCorrelation(k, logFlow);
    // Without a dependence rho varies with a standard deviation of about 1 / sqrt(n - 1), so z is
    // roughly standard normal. With 17 segments, rho = 0.7 gives z = 2.8, beyond the 1 per cent
    // point.
    const double z = rho * std::sqrt(static_cast<double>(k.size()) - 1.0);
    // K may rise or fall with flow, so the size test compares the smaller median with the larger,
    // whichever third it comes from.
    const double lo = std::min(e.lowFlowK, e.highFlowK), hi = std::max(e.lowFlowK, e.highFlowK);
    // A third of 3 takes at least 9 accepted segments; with 5 to 8 the two medians are still
    // filled in but no flow finding is made.
    if (third >= 3 && std::fabs(z) > NORMAL_1_PERCENT && hi > lo * (1.0 + CLEAR_DIFFERENCE)) {
        // The highest flow of the low third, and next the lowest of the high third. Raising 10 to
        // the mean logarithm turns it back into cfs, as a geometric mean.
        const double below = std::pow(10.0, logFlow[byFlow[third - 1]]);
        const double above = std::pow(10.0, logFlow[byFlow[byFlow.size() - third]]);
        e.findings.push_back("K depends on flow: a median of " + fixedText(e.lowFlowK, 1) +
                             " days per log cycle for the third of the segments at the lowest flows (mean flow up to " +
                             flowText(below) + " cfs), " + fixedText(e.highFlowK, 1) +
                             " for the third at the highest (from " + flowText(above) + " cfs)");
    }
    if (auto finding = seasonFinding(k, season)) e.findings.push_back(*finding);
    return e;
}

}  // namespace kesp
