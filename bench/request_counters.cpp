/*
 * Turns the test host's running request totals into per-iteration benchmark counters: construction
 * snapshots the totals and report subtracts that snapshot, so setup calls must come before
 * construction to stay uncounted.
 */
#include "request_counters.h"

#include <algorithm>

namespace bench {

const HostRequest hostRequests[6] = {
    {HostOpGetBlockStartTime, "host callback/GetBlockStartTime"},
    {HostOpSendMidi, "host callback/SendMidi"},
    {HostOpGetPinBuffer, "host callback/GetPinBuffer"},
    {HostOpGetPinCount, "host callback/GetPinCount"},
    {HostOpGetPinText, "host callback/GetPinText"},
    {HostOpProcessFunctionChanged, "host callback/ProcessFunctionChanged"},
};

RequestCounter::RequestCounter() { std::copy(requestCounts, requestCounts + opcodeSlots, start_); }

void RequestCounter::report(benchmark::State& state) const {
    for (const HostRequest& request : hostRequests) {
        const int64_t sent = requestCounts[request.opcode] - start_[request.opcode];
        if (sent > 0) {
            // kAvgIterations divides by the iteration count: 3000 requests over 1000 iterations
            // show as 3.
            state.counters[request.costBenchmark] =
                benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
        }
    }
}

}  // namespace bench
