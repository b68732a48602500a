// The requests a module sends per operation, reported with the benchmark so
// that the table can leave the test host's answers out of its figure.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_host.h"

namespace bench {

// The request kinds the modules send, and the benchmark that measures what
// the test host spends answering each.
struct HostRequest {
    int32_t opcode;
    const char* costBenchmark;
};
extern const HostRequest hostRequests[6];

// Counts from construction to report(), which adds one counter per request
// kind sent, as requests per iteration.
class RequestCounter {
public:
    RequestCounter();
    void report(benchmark::State& state) const;

private:
    int64_t start_[opcodeSlots];
};

}  // namespace bench
