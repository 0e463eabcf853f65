// kesp-report's tables and page held against what each of them mirrors: kesp's own
// files of the same run (kesppek.txt, kespmon.txt, kespqrt.txt, kespWY.txt,
// kespsum.txt), the record the run read, and the run's settings. Every expectation
// is made from those texts here, not from kesp-report's code; a value is compared
// at the decimals the text shows it with.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "e2e/e2e_support.h"

namespace kesp::e2e {
namespace {

// ---- Texts and numbers ----

std::string trim(std::string_view text) {
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos) return {};
    return std::string(text.substr(from, text.find_last_not_of(' ') - from + 1));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        at = end + 1;
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == separator) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

template <typename T>
T parsed(std::string_view text) {
    const std::string t = trim(text);
    T value{};
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    EXPECT_TRUE(error == std::errc() && end == t.data() + t.size() && !t.empty()) << "not a number: \"" << t << "\"";
    return value;
}

// A value as a text of `decimals` decimals shows it; a value that rounds to zero has no sign.
std::string fixed(double value, int decimals) {
    char text[64];
    std::string s(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
    if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
    return s;
}

// The shortest decimal that reads back as the same float, as the tables write reals.
std::string shortest(float value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The CSV cell `cell` as the text field `field` shows its value: its decimals, or
// its digits when it has no point.
std::string asShownBy(const std::string& cell, const std::string& field) {
    const std::size_t point = field.find('.');
    if (point == std::string::npos || cell.empty()) return cell;
    return fixed(parsed<float>(cell), static_cast<int>(field.size() - point - 1));
}

// A table's cell shows what a field of kesp's text shows: an empty cell where the
// text marks a value incomplete (-99.99), otherwise the same value at its decimals.
void expectMirrors(const std::string& cell, std::string_view textField, const std::string& where) {
    const std::string field = trim(textField);
    if (field == "-99.99") {
        EXPECT_EQ(cell, "") << where;
    } else {
        EXPECT_EQ(asShownBy(cell, field), field) << where;
    }
}

// ---- Dates ----

struct Date {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const Date&) const = default;
};

int daysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

Date next(Date d) {
    if (++d.day > daysIn(d.year, d.month)) {
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

std::string iso(Date d) {
    auto digits = [](int value, int width) {
        std::string s = std::to_string(value);
        return std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
    };
    return digits(d.year, 4) + "-" + digits(d.month, 2) + "-" + digits(d.day, 2);
}

int waterYearOf(Date d) { return d.month >= 10 ? d.year + 1 : d.year; }

// ---- The runs ----

// A synthetic record: a ground-water reservoir that recedes by a log cycle in 40
// days, storms on about one day in eleven, and the things kesp-report notes: six
// days of one flow in the first February the record holds whole, days marked P,
// A:e and P:e each year, and (when asked) five days of zero flow each August.
struct Shape {
    Date first, last;
    bool zeroDays = false;
    double groundJump = 1.5, quickJump = 15;  // cfs per unit of storm
};

std::string syntheticRecord(const Shape& shape) {
    std::string text =
        "# station 77700001 Synthetic creek\nagency_cd\tsite_no\tdatetime\tdischarge\tdischarge_cd\n"
        "5s\t15s\t20d\t14n\t10s\n";
    const int flatYear = shape.first <= Date{shape.first.year, 2, 3} ? shape.first.year : shape.first.year + 1;
    const double recession = std::pow(10.0, -1.0 / 40.0);
    double ground = 20, quick = 0;
    std::uint64_t seed = 12345;
    for (Date d = shape.first; d <= shape.last; d = next(d)) {
        ground *= recession;
        quick *= 0.4;
        seed = (seed * 1103515245 + 12345) % 2147483648;
        if (seed % 100 < 9) {
            const double size = static_cast<double>(1 + seed / 100 % 7);
            ground += shape.groundJump * size;
            quick += shape.quickJump * size;
        }
        double flow = ground + quick;
        if (d.year == flatYear && d.month == 2 && d.day >= 3 && d.day <= 8) flow = 12.5;
        if (shape.zeroDays && d.month == 8 && d.day >= 10 && d.day <= 14) flow = 0;
        const char* code = d.month == 5 && d.day <= 2    ? "P"
                           : d.month == 9 && d.day >= 28 ? "A:e"
                           : d.month == 10 && d.day <= 2 ? "P:e"
                                                         : "A";
        text += "XX\t77700001\t" + iso(d) + "\t" + fixed(flow, 2) + "\t" + code + "\n";
    }
    return text;
}

// station.txt or index.txt of one line, for Synth.txt: columns 1-12 the name, 13-20 the value.
std::string stationValues(const std::string& value) {
    return "Values of the synthetic station.\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nFILE NAME   VALUE   \r\nSynth.txt   " +
           std::string(8 - value.size(), ' ') + value + "\r\n";
}

struct MirrorRun {
    const char* what;
    std::optional<Shape> shape;  // none: the bundled example
    const char* area;            // station.txt, square miles
    const char* index;           // index.txt, two implied decimals
    const char* answers;
    const char* zeroFlow;  // typed in the run and given to kesp-report, or null for the default
};

// The answers: the file, the first and last year, zero flows to 0.01 cfs (y, or n
// and a flow) where the period has them, K from index.txt, the default
// requirement (y, or n and the days to add), and enter.
const Date kFirst{1991, 1, 1}, kLast{1993, 12, 31};
const MirrorRun kRuns[] = {
    {"the example", std::nullopt, nullptr, nullptr, nullptr, nullptr},
    // The record begins in March 1991 and ends in June 1993.
    {"an incomplete period", Shape{{1991, 3, 1}, {1993, 6, 30}}, "55.4", "4000", "Synth.txt\n1991\n1993\ny\ny\n\n",
     nullptr},
    // K = 20 gives a time limit of 4 days; the requirement, 3 days raised by 2, exceeds it.
    {"a raised time limit", Shape{kFirst, kLast}, "55.4", "2000", "Synth.txt\n1991\n1993\ny\nn\n2\n\n", nullptr},
    // Mostly ground water: some years' recharge exceeds their runoff.
    {"a large drainage area", Shape{kFirst, kLast, false, 10, 3}, "800", "4000", "Synth.txt\n1991\n1993\ny\ny\n\n",
     nullptr},
    {"a typed zero flow", Shape{kFirst, kLast, true}, "55.4", "4000", "Synth.txt\n1991\n1993\nn\n0.5\ny\ny\n\n", "0.5"},
};

RunResult runReportIn(const WorkDir& dir, const char* zeroFlow) {
    WorkDir io;
    std::string command = "cd '" + dir.path().string() + "' && '" KESP_REPORT_BINARY "'";
    if (zeroFlow != nullptr) command += std::string(" --zero-flow ") + zeroFlow;
    command += " < /dev/null > '" + (io.path() / "out").string() + "' 2> '" + (io.path() / "err").string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, io.read("out"), io.read("err")};
}

// ---- What the run's files say ----

struct Day {
    Date date;
    int position = 0;  // of the days with data of the period, from 1; 0 without data
    std::string flowText;
    std::string qualifier;
};

// A stretch of positions of the day series.
struct Stretch {
    int first, last;
    std::string what;  // its flow, or its qualifier
    int days() const { return last - first + 1; }
};

struct OverRunoff {
    bool waterYear;        // else a calendar year
    int year;              // the year it ends in
    std::string recharge;  // as kespWY.txt or kespqrt.txt shows it
    double runoff;         // inches
    Date first, last;
};

struct Facts {
    // The heading and rows of kesppek.txt.
    int startYear = 0, endYear = 0, requirement = 0, timeLimit = 0;
    std::string indexText, criticalTimeText;
    std::vector<std::string> peakRows;
    std::string summaryLine;  // the last of kespsum.txt
    std::string areaText;     // the station's line of station.txt
    float area = 0;
    // The record over the period, each calendar day; the flow of each position as
    // the run used it, days of zero flow given the zero flow.
    std::vector<Day> days;
    std::vector<std::size_t> dayOf{0};  // the index in `days` of each position
    std::vector<float> flow{0};
    std::vector<bool> recession{false};  // days of sufficient antecedent recession
    bool zeroDays = false;
    float zeroFlow = 0.01f;  // kesp's default unless one is typed
    bool complete = false;
    // What calls for the record's cautions.
    std::vector<int> negativePeaks;
    std::vector<OverRunoff> overRunoff;  // each year's water year first
    std::vector<Stretch> sameFlow, marked;

    const Day& at(int position) const { return days.at(dayOf.at(static_cast<std::size_t>(position))); }
    float flowAt(int position) const { return flow.at(static_cast<std::size_t>(position)); }
    bool recessionAt(int position) const { return recession.at(static_cast<std::size_t>(position)); }
    int count() const { return static_cast<int>(flow.size()) - 1; }
};

std::string afterMark(const std::string& line, char mark) { return trim(line.substr(line.find(mark) + 1)); }

// The rows of a text report that begin with a year of the period in columns 1-6
// and are `length` long.
std::vector<std::string> yearRows(const std::string& text, std::size_t length, const Facts& f) {
    std::vector<std::string> rows;
    for (const std::string& line : linesOf(text)) {
        if (line.size() != length || trim(line.substr(0, 6)).find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int year = parsed<int>(line.substr(0, 6));
        if (year >= f.startYear && year <= f.endYear) rows.push_back(line);
    }
    return rows;
}

// kespWY.txt's rows read "Oct 1982 to Sept 1983       2.39".
std::vector<std::string> waterYearRows(const std::string& text) {
    std::vector<std::string> rows;
    for (const std::string& line : linesOf(text))
        if (line.starts_with("Oct ") && line.size() > 21 && line.substr(8, 9) == " to Sept ") rows.push_back(line);
    return rows;
}

// A peak's recharge is negative where its C, DELQ or RECH shows a minus; the text
// shows a small one as zero in all three, which this test cannot tell.
std::vector<int> negativePeaks(const Facts& f) {
    std::vector<int> peaks;
    for (std::size_t r = 0; r < f.peakRows.size(); ++r) {
        const std::string& row = f.peakRows[r];
        bool minus = false, zero = true;
        for (std::size_t start : {59, 67, 74}) {
            const std::string field = trim(row.substr(start, start == 59 ? 8 : 7));
            minus = minus || field.starts_with("-");
            zero = zero && field.find_first_of("123456789") == std::string::npos;
        }
        if (zero && !minus) ADD_FAILURE() << "a peak whose recharge the text cannot sign: " << row;
        if (minus) peaks.push_back(static_cast<int>(r + 1));
    }
    return peaks;
}

// The inches of runoff of the calendar days first to last, when each has a flow.
std::optional<double> runoffOf(const Facts& f, Date first, Date last) {
    double flow = 0;
    for (const Day& day : f.days) {
        if (day.date < first || last < day.date) continue;
        if (day.position == 0) return std::nullopt;
        flow += f.flowAt(day.position);
    }
    return flow * 0.0371901 / f.area;  // 1 cfs for a day over a square mile, in inches
}

// The water years and calendar years whose recharge, as the text shows it, exceeds
// their runoff; a year too close to call at the text's two decimals fails the
// test, which then needs another record.
std::vector<OverRunoff> yearsOverRunoff(const WorkDir& dir, const Facts& f) {
    std::map<int, std::string> waterYear, calendarYear;
    for (const std::string& row : waterYearRows(dir.read("kespWY.txt")))
        waterYear[parsed<int>(row.substr(17, 4))] = trim(row.substr(21));
    for (const std::string& row : yearRows(dir.read("kespqrt.txt"), 46, f))
        calendarYear[parsed<int>(row.substr(0, 6))] = trim(row.substr(38, 8));
    std::vector<OverRunoff> found;
    auto judge = [&](bool isWaterYear, int year, const std::string& recharge, Date first, Date last) {
        const std::optional<double> runoff = runoffOf(f, first, last);
        if (recharge.empty() || recharge == "-99.99" || !runoff || !(*runoff > 0)) return;
        const double shown = parsed<double>(recharge);
        ASSERT_GT(std::fabs(shown - *runoff), 0.005)
            << "too close to call: " << year << ", " << recharge << " in against " << *runoff;
        if (shown > *runoff) found.push_back({isWaterYear, year, recharge, *runoff, first, last});
    };
    for (int year = f.startYear; year <= f.endYear; ++year) {
        if (waterYear.count(year)) judge(true, year, waterYear[year], {year - 1, 10, 1}, {year, 9, 30});
        judge(false, year, calendarYear[year], {year, 1, 1}, {year, 12, 31});
    }
    return found;
}

// The record's codes of a day as kesp-report names them: P provisional, e estimated.
std::string marks(const std::string& qualifier) {
    const std::vector<std::string> codes = split(qualifier, ':');
    const bool p = std::find(codes.begin(), codes.end(), "P") != codes.end();
    const bool e = std::find(codes.begin(), codes.end(), "e") != codes.end();
    return p && e ? "P:e" : p ? "P" : e ? "e" : "";
}

// The stretches of days that share a value of `of`, where `noted` holds for it.
template <typename Of, typename Noted>
std::vector<Stretch> stretches(const Facts& f, Of of, Noted noted) {
    std::vector<Stretch> found;
    for (int p = 1; p <= f.count();) {
        int end = p;
        while (end < f.count() && of(end + 1) == of(p)) ++end;
        if (noted(Stretch{p, end, of(p)})) found.push_back({p, end, of(p)});
        p = end + 1;
    }
    return found;
}

Facts factsOf(const WorkDir& dir, const MirrorRun& run) {
    Facts f;
    const std::vector<std::string> peak = linesOf(dir.read("kesppek.txt"));
    const std::string recordName = afterMark(peak.at(6), '=');
    const std::vector<std::string> years = split(afterMark(peak.at(7), '='), ' ');
    f.startYear = parsed<int>(years.front());
    f.endYear = parsed<int>(years.back());
    f.indexText = afterMark(peak.at(8), '=');
    f.criticalTimeText = afterMark(peak.at(9), '=');
    f.requirement = parsed<int>(afterMark(peak.at(10), ':'));
    // The time limit is the whole part of the critical time, raised to the requirement.
    f.timeLimit = std::max(static_cast<int>(parsed<double>(f.criticalTimeText)), f.requirement);
    f.peakRows.assign(peak.begin() + 13, peak.end());
    for (const std::string& line : linesOf(dir.read("kespsum.txt")))
        if (!trim(line).empty()) f.summaryLine = line;
    for (const std::string& line : linesOf(dir.read("station.txt")))
        if (line.size() > 12 && trim(line.substr(0, 12)) == recordName) f.areaText = trim(line.substr(12, 8));
    f.area = parsed<float>(f.areaText);
    if (run.zeroFlow != nullptr) f.zeroFlow = parsed<float>(run.zeroFlow);

    // The data lines of the record: agency, site, date, flow, qualifier.
    std::map<std::string, std::vector<std::string>> byDate;
    for (const std::string& line : linesOf(dir.read(recordName))) {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() >= 5 && fields[0] == "XX") byDate[fields[2]] = fields;
    }
    for (Date d{f.startYear, 1, 1}; d <= Date{f.endYear, 12, 31}; d = next(d)) {
        Day day{d, 0, "", ""};
        if (const auto found = byDate.find(iso(d)); found != byDate.end() && !found->second[3].empty()) {
            day.position = static_cast<int>(f.flow.size());
            day.flowText = found->second[3];
            day.qualifier = found->second[4];
            f.flow.push_back(parsed<float>(day.flowText));
            f.dayOf.push_back(f.days.size());
            f.zeroDays = f.zeroDays || f.flow.back() == 0;
        }
        f.days.push_back(day);
    }
    for (float& flow : f.flow)
        if (flow == 0) flow = f.zeroFlow;
    f.complete = f.count() == static_cast<int>(f.days.size());
    // A day of sufficient antecedent recession: the flow has not risen from one day
    // to the next over the `requirement` days up to it, all of them in the series.
    for (int p = 1; p <= f.count(); ++p) {
        bool falling = p > f.requirement;
        for (int j = p; falling && j > p - f.requirement; --j) falling = f.flowAt(j - 1) >= f.flowAt(j);
        f.recession.push_back(falling);
    }
    f.negativePeaks = negativePeaks(f);
    f.overRunoff = yearsOverRunoff(dir, f);
    // Five days or more of one flow, but for days of zero flow (a dry channel); runs
    // of days marked provisional or estimated.
    f.sameFlow = stretches(
        f, [&](int p) { return shortest(f.flowAt(p)); },
        [&](const Stretch& s) { return s.days() >= 5 && parsed<float>(f.at(s.first).flowText) != 0; });
    f.marked = stretches(
        f, [&](int p) { return marks(f.at(p).qualifier); }, [](const Stretch& s) { return !s.what.empty(); });
    return f;
}

// A CSV table, header and rows; no cell of these tables is quoted.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    const std::string& at(std::size_t row, const std::string& column) const {
        const auto found = std::find(header.begin(), header.end(), column);
        if (found == header.end()) throw std::runtime_error("no column " + column);
        return rows.at(row).at(static_cast<std::size_t>(found - header.begin()));
    }
};

Table readTable(const WorkDir& dir, const char* name) {
    Table t;
    const std::vector<std::string> lines = linesOf(dir.read(name));
    if (lines.empty()) return t;
    t.header = split(lines[0], ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        t.rows.push_back(split(lines[i], ','));
        EXPECT_EQ(t.rows.back().size(), t.header.size()) << name << ": " << lines[i];
    }
    return t;
}

// ---- One check per mirrored file ----

// kesp-peaks.csv against kesppek.txt, field by field, and against the record: each
// peak's flow is the record's on its date, and its recession, TS to TE, is made of
// days of sufficient antecedent recession: it begins on the first such day after
// the peak and ends where they end or at the time limit after the peak. kesp's
// recessions are thus where the record says, and they are the days that
// kesp-days.csv must mark.
void expectPeaks(const WorkDir& dir, const Facts& f) {
    const Table csv = readTable(dir, "kesp-peaks.csv");
    ASSERT_EQ(csv.rows.size(), f.peakRows.size()) << "one row per peak of kesppek.txt";
    struct Field {
        const char* column;
        std::size_t start, width;
    };
    static const Field kFields[] = {
        {"TP_day", 0, 5},    {"TS_day", 5, 5},   {"TE_day", 10, 5}, {"TA_day", 15, 8}, {"TBC_day", 23, 8},
        {"QP_cfs", 31, 7},   {"QA_cfs", 38, 7},  {"QB_cfs", 45, 7}, {"QC_cfs", 52, 7}, {"C_cfs_sqrt_day", 59, 8},
        {"DELQ_cfs", 67, 7}, {"RECH_in", 74, 7}, {"year", 81, 6},   {"month", 87, 4}};
    for (std::size_t r = 0; r < csv.rows.size(); ++r) {
        const std::string& row = f.peakRows[r];
        const std::string where = "peak " + std::to_string(r + 1) + ": " + row;
        EXPECT_EQ(csv.at(r, "peak"), std::to_string(r + 1));
        for (const Field& field : kFields) {
            const std::string text = trim(row.substr(field.start, field.width));
            if (text.find_first_not_of('*') == std::string::npos) continue;  // too wide for the text
            EXPECT_EQ(asShownBy(csv.at(r, field.column), text), text) << field.column << ", " << where;
        }
        const int tp = parsed<int>(row.substr(0, 5)), ts = parsed<int>(row.substr(5, 5)),
                  te = parsed<int>(row.substr(10, 5));
        ASSERT_TRUE(1 <= tp && tp < ts && ts <= te && te <= f.count()) << where;
        const Date peakDate = f.at(tp).date;
        EXPECT_EQ(csv.at(r, "peak_date"), iso(peakDate)) << where;
        EXPECT_EQ(csv.at(r, "year"), std::to_string(peakDate.year)) << where;
        EXPECT_EQ(csv.at(r, "month"), std::to_string(peakDate.month)) << where;
        EXPECT_EQ(csv.at(r, "TS_date"), iso(f.at(ts).date)) << where;
        EXPECT_EQ(csv.at(r, "TE_date"), iso(f.at(te).date)) << where;
        EXPECT_EQ(csv.at(r, "QP_cfs"), shortest(f.flowAt(tp))) << where;
        for (int p = tp + 1; p < ts; ++p) EXPECT_FALSE(f.recessionAt(p)) << "day " << p << ", " << where;
        ASSERT_TRUE(f.recessionAt(ts)) << where;
        int end = ts;  // the last day of the recession that TS begins
        while (end < f.count() && f.recessionAt(end + 1)) ++end;
        EXPECT_EQ(te, std::max(ts, std::min(end, tp + f.timeLimit))) << where;
    }
}

// kesp-days.csv against the record: every date of the period, its day as kesppek.txt
// counts it, its flow as the run used it and whether it is a day of recession;
// nothing but the date where the record has no flow.
void expectDays(const WorkDir& dir, const Facts& f) {
    const Table csv = readTable(dir, "kesp-days.csv");
    ASSERT_EQ(csv.rows.size(), f.days.size()) << "one row per day of the period";
    for (std::size_t i = 0; i < f.days.size(); ++i) {
        const Day& day = f.days[i];
        const std::string& date = csv.at(i, "date");
        ASSERT_EQ(date, iso(day.date));
        if (day.position == 0) {
            EXPECT_EQ(csv.rows[i], (std::vector<std::string>{date, "", "", "", ""}));
            continue;
        }
        EXPECT_EQ(csv.at(i, "day"), std::to_string(day.position)) << date;
        EXPECT_EQ(csv.at(i, "flow_cfs"), shortest(f.flowAt(day.position))) << date << ", the record's " << day.flowText;
        EXPECT_EQ(csv.at(i, "recession_day"), f.recessionAt(day.position) ? "true" : "false") << date;
        EXPECT_NE(csv.at(i, "baseflow_cfs"), "") << date;
    }
}

void expectMonths(const WorkDir& dir, const Facts& f) {
    const Table csv = readTable(dir, "kesp-months.csv");
    const std::vector<std::string> text = yearRows(dir.read("kespmon.txt"), 6 + 13 * 6, f);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(f.endYear - f.startYear + 1));
    ASSERT_EQ(csv.rows.size(), text.size());
    for (std::size_t r = 0; r < text.size(); ++r) {
        EXPECT_EQ(csv.at(r, "year"), trim(text[r].substr(0, 6)));
        for (std::size_t m = 0; m < 13; ++m)
            expectMirrors(csv.rows[r].at(1 + m), text[r].substr(6 + 6 * m, 6), "kespmon.txt: " + text[r]);
    }
}

void expectQuarters(const WorkDir& dir, const Facts& f) {
    const Table csv = readTable(dir, "kesp-quarters.csv");
    const std::vector<std::string> text = yearRows(dir.read("kespqrt.txt"), 6 + 5 * 8, f);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(f.endYear - f.startYear + 1));
    ASSERT_EQ(csv.rows.size(), text.size());
    const char* const columns[] = {"jan_mar_in", "apr_jun_in", "jul_sep_in", "oct_dec_in", "year_total_in"};
    for (std::size_t r = 0; r < text.size(); ++r) {
        EXPECT_EQ(csv.at(r, "year"), trim(text[r].substr(0, 6)));
        for (std::size_t q = 0; q < 5; ++q)
            expectMirrors(csv.at(r, columns[q]), text[r].substr(6 + 8 * q, 8), "kespqrt.txt: " + text[r]);
    }
}

void expectWaterYears(const WorkDir& dir, const Facts& f) {
    const Table csv = readTable(dir, "kesp-water-years.csv");
    const std::vector<std::string> text = waterYearRows(dir.read("kespWY.txt"));
    ASSERT_EQ(text.size(), static_cast<std::size_t>(f.endYear - f.startYear)) << "the water years wholly in the period";
    ASSERT_EQ(csv.rows.size(), text.size());
    for (std::size_t r = 0; r < text.size(); ++r) {
        const int from = parsed<int>(text[r].substr(4, 4)), to = parsed<int>(text[r].substr(17, 4));
        EXPECT_EQ(csv.at(r, "water_year"), std::to_string(to)) << text[r];
        EXPECT_EQ(csv.at(r, "start_date"), iso({from, 10, 1})) << text[r];
        EXPECT_EQ(csv.at(r, "end_date"), iso({to, 9, 30})) << text[r];
        expectMirrors(csv.at(r, "recharge_in"), text[r].substr(21), "kespWY.txt: " + text[r]);
    }
}

int daysOf(const std::vector<Stretch>& stretches, char mark = 0) {
    int days = 0;
    for (const Stretch& s : stretches) days += mark == 0 || s.what.find(mark) != std::string::npos ? s.days() : 0;
    return days;
}

// kesp-summary.csv against the line of kespsum.txt and the heading of kesppek.txt,
// and the page's summary against the settings that neither shows: the time limit
// as raised, the zero flow, the days with data.
void expectSummary(const WorkDir& dir, const Facts& f) {
    const Table csv = readTable(dir, "kesp-summary.csv");
    ASSERT_EQ(csv.rows.size(), 1u);
    auto cell = [&](const char* column) { return csv.at(0, column); };
    // (A12, 1X, F6.2, 2X, I4, '-', I4, I6, 3X, I8, 3X, F7.1, F11.3), or a mark after the period.
    const std::string& line = f.summaryLine;
    ASSERT_GE(line.size(), 30u) << line;
    const bool incomplete = line.find("*** record is not complete ***") != std::string::npos;
    EXPECT_EQ(incomplete, !f.complete);
    EXPECT_EQ(cell("record_complete"), incomplete ? "false" : "true");
    EXPECT_EQ(cell("station"), trim(line.substr(0, 12)));
    EXPECT_EQ(asShownBy(cell("drainage_area_sq_mi"), trim(line.substr(13, 6))), trim(line.substr(13, 6)));
    EXPECT_EQ(cell("first_year"), line.substr(21, 4));
    EXPECT_EQ(cell("last_year"), line.substr(26, 4));
    EXPECT_EQ(cell("first_year"), std::to_string(f.startYear));
    EXPECT_EQ(cell("last_year"), std::to_string(f.endYear));
    EXPECT_EQ(asShownBy(cell("recession_index_days_per_log_cycle"), f.indexText), f.indexText);
    EXPECT_EQ(asShownBy(cell("critical_time_days"), f.criticalTimeText), f.criticalTimeText);
    EXPECT_EQ(cell("antecedent_requirement_days"), std::to_string(f.requirement));
    EXPECT_EQ(cell("peaks"), std::to_string(f.peakRows.size()));
    if (incomplete) {
        EXPECT_EQ(cell("mean_recharge_in_per_year"), "");
    } else {
        EXPECT_EQ(cell("antecedent_requirement_days"), trim(line.substr(30, 6)));
        EXPECT_EQ(cell("peaks"), trim(line.substr(39, 8)));
        for (auto [column, field] : {std::pair{"recession_index_days_per_log_cycle", trim(line.substr(50, 7))},
                                     std::pair{"mean_recharge_in_per_year", trim(line.substr(57))}})
            EXPECT_EQ(asShownBy(cell(column), field), field) << column;
    }
    // The counts of the record's cautions.
    EXPECT_EQ(cell("negative_recharge_peaks"), std::to_string(f.negativePeaks.size()));
    EXPECT_EQ(cell("years_recharge_over_runoff"), std::to_string(f.overRunoff.size()));
    EXPECT_EQ(cell("same_flow_runs"), std::to_string(f.sameFlow.size()));
    EXPECT_EQ(cell("same_flow_days"), std::to_string(daysOf(f.sameFlow)));
    EXPECT_EQ(cell("provisional_days"), std::to_string(daysOf(f.marked, 'P')));
    EXPECT_EQ(cell("estimated_days"), std::to_string(daysOf(f.marked, 'e')));

    // The page's summary table, name and value on each row.
    const std::string page = dir.read("kesp-report.html");
    std::map<std::string, std::string> rows;
    for (std::size_t at = page.find("<tr><th>"); at != std::string::npos; at = page.find("<tr><th>", at + 1)) {
        const std::size_t th = page.find("</th><td>", at), td = page.find("</td></tr>", th);
        rows[page.substr(at + 8, th - at - 8)] = page.substr(th + 9, td - th - 9);
    }
    std::map<std::string, std::string> wanted = {
        {"Drainage area", f.areaText + " square miles"},
        {"Period", std::to_string(f.startYear) + " to " + std::to_string(f.endYear)},
        {"Days with data", std::to_string(f.count()) + " of " + std::to_string(f.days.size())},
        {"Recession index K", fixed(parsed<double>(f.indexText), 1) + " days per log cycle"},
        {"Requirement of antecedent recession", std::to_string(f.requirement) + " days"},
        {"Time limit for the end of recession", std::to_string(f.timeLimit) + " days"},
        {"Peaks", std::to_string(f.peakRows.size())},
    };
    if (f.zeroDays) wanted["Days of zero flow set to"] = shortest(f.zeroFlow) + " cfs";
    for (const auto& [name, value] : wanted) EXPECT_EQ(rows[name], value) << name;
    EXPECT_EQ(rows.count("Days of zero flow set to"), f.zeroDays ? 1u : 0u);
}

// The links of a piece of the page, "href text" each.
std::vector<std::string> linksOf(std::string_view html) {
    std::vector<std::string> links;
    for (std::size_t at = html.find("<a href=\""); at != std::string_view::npos; at = html.find("<a href=\"", at + 1)) {
        const std::size_t href = at + 9, close = html.find("\">", href), end = html.find("</a>", close);
        links.push_back(std::string(html.substr(href, close - href)) + " " +
                        std::string(html.substr(close + 2, end - close - 2)));
    }
    return links;
}

struct PageItem {
    std::string opening;
    std::vector<std::string> facts;  // texts the item holds
    std::vector<std::string> links;
};

// The page's cautions that the run calls for: the program's from the settings,
// then the record's.
std::vector<PageItem> pageCautions(const Facts& f) {
    std::vector<PageItem> items{{"Results peak by peak and month by month are for screening only", {}, {}}};
    if (f.area < 1 || f.area > 500) items.push_back({"The drainage area lies outside 1 to 500 square miles", {}, {}});
    if (f.requirement > static_cast<int>(parsed<double>(f.criticalTimeText)))
        items.push_back(
            {"The requirement of antecedent recession exceeds the time limit for the end of recession", {}, {}});
    if (!f.complete) items.push_back({"The record of the period is not complete", {}, {}});
    if (!f.overRunoff.empty()) {
        PageItem item{"Recharge exceeds the streamflow of the year", {}, {}};
        for (const OverRunoff& o : f.overRunoff) {
            const std::string name = (o.waterYear ? "water year " : "calendar year ") + std::to_string(o.year);
            item.links.push_back("#wy-" + std::to_string(o.year) + " " + name);
            item.facts.push_back(name + "</a> (" + o.recharge + " in against " + fixed(o.runoff, 2) + " in)");
        }
        items.push_back(item);
    }
    if (!f.negativePeaks.empty())
        items.push_back({std::to_string(f.negativePeaks.size()) + " of " + std::to_string(f.peakRows.size()) +
                             " peaks have negative recharge",
                         {},
                         {}});
    if (!f.sameFlow.empty()) {
        PageItem item{std::to_string(f.sameFlow.size()) + " runs of 5 days or more of identical flow, " +
                          std::to_string(daysOf(f.sameFlow)) + " days in all",
                      {},
                      {}};
        std::vector<Stretch> longest = f.sameFlow;  // the ten longest, the earlier first among equals
        std::stable_sort(longest.begin(), longest.end(),
                         [](const Stretch& a, const Stretch& b) { return a.days() > b.days(); });
        longest.resize(std::min<std::size_t>(longest.size(), 10));
        for (const Stretch& s : longest) {
            const std::string range = iso(f.at(s.first).date) + " to " + iso(f.at(s.last).date);
            item.links.push_back("#wy-" + std::to_string(waterYearOf(f.at(s.first).date)) + " " + range);
            item.facts.push_back(range + "</a> (" + std::to_string(s.days()) + " days at ");
        }
        items.push_back(item);
    }
    if (!f.marked.empty()) {
        PageItem item{std::to_string(daysOf(f.marked, 'P')) + " days of the period are marked provisional (P) and " +
                          std::to_string(daysOf(f.marked, 'e')) + " estimated (e)",
                      {},
                      {}};
        std::set<int> years;
        for (const Stretch& s : f.marked)
            for (int p = s.first; p <= s.last; ++p) years.insert(waterYearOf(f.at(p).date));
        for (int year : years) item.links.push_back("#wy-" + std::to_string(year) + " " + std::to_string(year));
        items.push_back(item);
    }
    return items;
}

// kesp-cautions.csv and the page's cautions against the run's settings, its record
// and its texts: every caution the run calls for, for its range of days, and no
// other; the panels are the water years that hold days of the period, and every
// water year a caution links to is one of them.
void expectCautions(const WorkDir& dir, const Facts& f) {
    auto days = [](Date first, Date last) {
        int n = 1;
        for (Date d = first; d < last; d = next(d)) ++n;
        return std::to_string(n);
    };
    std::vector<std::string> rows;
    for (bool waterYear : {true, false})
        for (const OverRunoff& o : f.overRunoff)
            if (o.waterYear == waterYear)
                rows.push_back(std::string("recharge_exceeds_runoff_") +
                               (waterYear ? "water_year," : "calendar_year,") + iso(o.first) + "," + iso(o.last) + "," +
                               days(o.first, o.last) + "," + (waterYear ? std::to_string(o.year) : "") + ",," +
                               o.recharge + "," + fixed(o.runoff, 2) + ",,");
    for (int peak : f.negativePeaks) {
        const std::string& row = f.peakRows.at(static_cast<std::size_t>(peak - 1));
        const Date d = f.at(parsed<int>(row.substr(0, 5))).date;
        rows.push_back("negative_recharge," + iso(d) + "," + iso(d) + ",1," + std::to_string(waterYearOf(d)) + "," +
                       std::to_string(peak) + "," + trim(row.substr(74, 7)) + ",,,");
    }
    for (const auto& [kind, stretches] :
         {std::pair{"same_flow", &f.sameFlow}, std::pair{"provisional_or_estimated", &f.marked}})
        for (const Stretch& s : *stretches)
            rows.push_back(std::string(kind) + "," + iso(f.at(s.first).date) + "," + iso(f.at(s.last).date) + "," +
                           std::to_string(s.days()) + "," + std::to_string(waterYearOf(f.at(s.first).date)) + ",,,," +
                           (stretches == &f.sameFlow ? s.what + "," : "," + s.what));
    // The table's rows, with recharge and runoff as the texts show them.
    const Table csv = readTable(dir, "kesp-cautions.csv");
    std::vector<std::string> shown;
    for (std::vector<std::string> cells : csv.rows) {
        const bool negative = cells.at(0) == "negative_recharge";
        if (negative || cells[0].starts_with("recharge_exceeds")) {
            cells.at(6) = fixed(parsed<float>(cells[6]), negative ? 3 : 2);
            if (!negative) cells.at(7) = fixed(parsed<float>(cells[7]), 2);
        }
        std::string line = cells[0];
        for (std::size_t i = 1; i < cells.size(); ++i) line += "," + cells[i];
        shown.push_back(line);
    }
    EXPECT_EQ(shown, rows);

    const std::string page = dir.read("kesp-report.html");
    const std::size_t from = page.find("<h2 id=\"cautions\">"), to = page.find("</ul>", from);
    ASSERT_NE(to, std::string::npos);
    const std::string_view section = std::string_view(page).substr(from, to - from);
    std::vector<std::string_view> items;
    const std::string_view open = "<li class=\"caution\">";
    for (std::size_t at = section.find(open); at != std::string_view::npos; at = section.find(open, at + 1))
        items.push_back(section.substr(at + open.size(), section.find("</li>", at) - at - open.size()));
    const std::vector<PageItem> expected = pageCautions(f);
    ASSERT_EQ(items.size(), expected.size()) << section;
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_TRUE(items[i].starts_with(expected[i].opening)) << items[i] << "\nexpected: " << expected[i].opening;
        for (const std::string& fact : expected[i].facts)
            EXPECT_NE(items[i].find(fact), std::string::npos) << items[i] << "\nlacks: " << fact;
        EXPECT_EQ(linksOf(items[i]), expected[i].links) << items[i];
    }
    std::vector<std::string> panels, wanted;
    const std::string panel = "<div class=\"panel\" id=\"";
    for (std::size_t at = page.find(panel); at != std::string::npos; at = page.find(panel, at + 1))
        panels.push_back("#" + page.substr(at + panel.size(), page.find('"', at + panel.size()) - at - panel.size()));
    for (int year = f.startYear; year <= f.endYear + 1; ++year) wanted.push_back("#wy-" + std::to_string(year));
    EXPECT_EQ(panels, wanted);
    for (const std::string& link : linksOf(section))
        EXPECT_NE(std::find(panels.begin(), panels.end(), link.substr(0, link.find(' '))), panels.end()) << link;
}

TEST(KespReportMirror, EveryTableAgreesWithWhatItMirrors) {
    for (const MirrorRun& run : kRuns) {
        SCOPED_TRACE(run.what);
        WorkDir dir;
        std::string answers;
        if (!run.shape) {
            ASSERT_EQ(std::system(("'" KESP_EXAMPLE_GENERATOR "' '" + dir.path().string() + "'").c_str()), 0);
            answers = dir.read("answers.txt");
        } else {
            dir.write("Synth.txt", syntheticRecord(*run.shape));
            dir.write("station.txt", stationValues(run.area));
            dir.write("index.txt", stationValues(run.index));
            answers = run.answers;
        }
        ASSERT_EQ(runKesp(dir, answers).status, 0);
        const RunResult report = runReportIn(dir, run.zeroFlow);
        ASSERT_EQ(report.status, 0) << report.errors;
        const Facts facts = factsOf(dir, run);
        // A word on standard error only where zero flows were taken as the default.
        EXPECT_EQ(report.errors,
                  facts.zeroDays && run.zeroFlow == nullptr
                      ? "kesp-report: warning: the period has days of zero flow, taken as 0.01 cfs as kesp "
                        "takes them unless told otherwise; if the run was given another flow, give it with "
                        "--zero-flow\n"
                      : "");
        expectPeaks(dir, facts);
        expectDays(dir, facts);
        expectMonths(dir, facts);
        expectQuarters(dir, facts);
        expectWaterYears(dir, facts);
        expectSummary(dir, facts);
        expectCautions(dir, facts);
    }
}

}  // namespace
}  // namespace kesp::e2e
