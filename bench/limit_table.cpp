/*
 * Keeps one time per benchmark as runs are reported, then prints them all as a table against their
 * limits. compare() fills a shared map of comparisons and ReportRuns() stores raw figures; the
 * subtracting and judging wait for Finalize(), since a figure may depend on the cost found by a
 * benchmark that runs later.
 */
#include "limit_table.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// A local static is built on first use, so compare() can be called from other files' static
// initializers, before main and in whatever order they run.
std::map<std::string, Comparison>& comparisons() {
    static std::map<std::string, Comparison> table;
    return table;
}

double toNanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kSecond:
        return value * 1e9;
    case benchmark::kMillisecond:
        return value * 1e6;
    case benchmark::kMicrosecond:
        return value * 1e3;
    case benchmark::kNanosecond:
        return value;
    }
    return value;
}

std::string readable(double nanoseconds) {
    char text[32];
    if (nanoseconds >= 1e6) {
        std::snprintf(text, sizeof text, "%.3f ms", nanoseconds / 1e6);
    } else if (nanoseconds >= 1e3) {
        std::snprintf(text, sizeof text, "%.2f us", nanoseconds / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.2f ns", nanoseconds);
    }
    return text;
}

}  // namespace

void compare(const std::string& benchmark, const Comparison& comparison) { comparisons()[benchmark] = comparison; }

void LimitTable::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With repetitions the median is the aggregate that counts, not the mean or the deviation;
        // a benchmark run once has no aggregates and its plain run is taken.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) {
            continue;
        }
        const std::string name = run.run_name.str();
        const auto found = figures_.find(name);
        // Keeps a plain run reported after the median from replacing it.
        if (found != figures_.end() && found->second.median && !median) {
            continue;
        }
        figures_[name] =
            Figure{toNanoseconds(run.GetAdjustedRealTime(), run.time_unit), run.counters, median, run.family_index};
    }
}

// The figure less the test host's answers to the module's requests and,
// for a pass that takes another path once, less that path.
double LimitTable::moduleTime(const std::string& name, const Figure& figure) const {
    double time = figure.nanoseconds;
    for (const auto& counter : figure.counters) {
        const auto cost = figures_.find(counter.first);
        // Such a counter bears the name of the benchmark that timed the request, and its value is
        // multiplied by that time: 2 requests at 5 ns take 10 ns off. A cost benchmark that did
        // not run takes nothing off.
        if (counter.first.rfind(hostCostPrefix, 0) == 0 && cost != figures_.end()) {
            time -= counter.second.value * cost->second.nanoseconds;
        }
    }
    const auto comparison = comparisons().find(name);
    if (comparison != comparisons().end() && !comparison->second.lessOneOf.empty()) {
        const auto less = figures_.find(comparison->second.lessOneOf);
        if (less != figures_.end()) {
            // The other path is first cleared of its own host answers, so just its module time
            // comes off. The lessOneOf names must not lead back to where they began, or this
            // recursion would not end.
            time -= moduleTime(less->first, less->second);
        }
    }
    return time;
}

void LimitTable::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n| benchmark | time per operation | limit | limit's time | ratio | goal |\n");
    std::printf("|---|---:|---|---:|---:|---|\n");
    // Repetitions may run interleaved; the table follows the registration.
    std::vector<std::string> order;
    for (const auto& figure : figures_) {
        order.push_back(figure.first);
    }
    std::sort(order.begin(), order.end(), [this](const std::string& a, const std::string& b) {
        return figures_.at(a).registered < figures_.at(b).registered;
    });
    for (const std::string& name : order) {
        const Figure& figure = figures_.at(name);
        const double time = moduleTime(name, figure);
        const auto comparison = comparisons().find(name);
        if (comparison == comparisons().end()) {
            std::printf("| %s | %s | | | | |\n", name.c_str(), readable(time).c_str());
            continue;
        }
        const Comparison& judged = comparison->second;
        const auto limit = figures_.find(judged.limit);
        if (limit == figures_.end() && judged.fixedNanoseconds <= 0.0) {
            std::printf("| %s | %s | %s | not run | | |\n", name.c_str(), readable(time).c_str(),
                        judged.limit.c_str());
            continue;
        }
        // A fixed limit goes before a benchmark's; without one, the check above has made sure that
        // `limit` was found.
        const double limitTime =
            judged.fixedNanoseconds > 0.0 ? judged.fixedNanoseconds : moduleTime(limit->first, limit->second);
        const double ratio = time / limitTime;
        char goal[48] = "";
        if (judged.goal > 0.0) {
            // The unrounded ratio is judged: with a goal of 1.2, a ratio of 1.204 is printed as
            // 1.20 and still misses.
            std::snprintf(goal, sizeof goal, "<= %g: %s", judged.goal, ratio <= judged.goal ? "met" : "MISSED");
        }
        std::printf("| %s | %s | %s | %s | %.2f | %s |\n", name.c_str(), readable(time).c_str(),
                    judged.limit.c_str(), readable(limitTime).c_str(), ratio, goal);
    }
    std::fflush(stdout);
}

}  // namespace bench
