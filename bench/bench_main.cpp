// Runs the benchmarks and closes with the table of figures against their
// limits (limit_table.h).
#include <benchmark/benchmark.h>

#include "limit_table.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::LimitTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
