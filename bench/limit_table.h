// The table that closes a benchmark run: each benchmark's time per
// operation with the test host's share left out, the limit it is measured
// against, that limit's time in the same run and their ratio.
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace bench {

// How a benchmark is judged. A benchmark without one is a limit, or a host
// cost that others leave out.
struct Comparison {
    std::string limit;      // the benchmark it is measured against
    double goal = 0.0;      // the ratio it must stay within; 0 for none
    std::string lessOneOf;  // a benchmark whose time a pass includes once and that is taken out
    // A limit of so many nanoseconds instead of a benchmark's time; `limit`
    // then names it.
    double fixedNanoseconds = 0.0;
};

void compare(const std::string& benchmark, const Comparison& comparison);

// A benchmark reports how many requests of each kind its module sends per
// operation in a counter named after the benchmark that measures that
// request's cost in the test host; this prefix marks such counters.
constexpr const char* hostCostPrefix = "host callback/";

// Prints what the console reporter prints and, at the end, the table.
class LimitTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figure {
        double nanoseconds = 0.0;
        benchmark::UserCounters counters;
        bool median = false;
        int64_t registered = 0;  // the benchmark's place in the order of registration
    };
    double moduleTime(const std::string& name, const Figure& figure) const;

    std::map<std::string, Figure> figures_;
};

}  // namespace bench
