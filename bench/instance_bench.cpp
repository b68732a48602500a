// Creating, opening and closing one instance of each module through its
// entries and dispatcher, against the two allocations every instance needs
// at the least: its object, which holds its block, and its pin table, of a
// record per pin.
#include <benchmark/benchmark.h>

#include "limit_table.h"
#include "request_counters.h"
#include "player_pins.h"
#include "recorder_pins.h"

namespace bench {
namespace {

struct ModuleKind {
    const char* name;
    std::unique_ptr<host::ModuleFile> (*load)();
    int32_t pins;
};

const ModuleKind moduleKinds[] = {
    {"recorder", &loadRecorder, recorder_pins::count},
    {"player", &loadPlayer, player_pins::count},
};

constexpr const char* allocations = "new and delete: an instance and its pin table, ";

void createOpenClose(benchmark::State& state, const ModuleKind& kind) {
    auto module = kind.load();
    host::InstanceOptions options;
    options.pinCount = kind.pins;
    // Answers the instances' requests; its own instance stays unused.
    auto responder = createInstance(*module, &countingCallback, options);
    const MakeModuleFunction makeModule = module->entries().makeModule;
    const RequestCounter requests;
    for (auto _ : state) {
        SEHostBlock* block = makeModule(0, 1, &countingCallback, responder.get());
        block->dispatcherEntry(block, ModOpOpen, 0, 0, nullptr, 0.0f);
        block->dispatcherEntry(block, ModOpClose, 0, 0, nullptr, 0.0f);
    }
    requests.report(state);
}

void allocate(benchmark::State& state, const ModuleKind& kind) {
    for (auto _ : state) {
        void* object = ::operator new(sizeof(SEHostBlock));
        void* table = ::operator new(sizeof(SEPinInfo) * static_cast<size_t>(kind.pins));
        benchmark::DoNotOptimize(object);
        benchmark::DoNotOptimize(table);
        ::operator delete(table);
        ::operator delete(object);
    }
}

const bool registered = [] {
    for (const ModuleKind& kind : moduleKinds) {
        const std::string limit = allocations + std::to_string(kind.pins) + " pins";
        const std::string lifetime = std::string("instance: create, open, close (") + kind.name + ")";
        benchmark::RegisterBenchmark(limit.c_str(), allocate, kind);
        benchmark::RegisterBenchmark(lifetime.c_str(), createOpenClose, kind);
        compare(lifetime, Comparison{limit, 0.0, ""});
    }
    return true;
}();

}  // namespace
}  // namespace bench
