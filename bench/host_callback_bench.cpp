// What the test host spends answering each kind of request, sent the way a
// module sends it: through the pointer it was given, to the callback that
// counts requests and passes them on. The other benchmarks leave these
// costs out of their figures.
#include <benchmark/benchmark.h>

#include "player_pins.h"
#include "request_counters.h"

namespace bench {
namespace {

constexpr int32_t textCapacity = 400;

struct Responder {
    Responder() : player(loadPlayer()), instance(createInstance(*player, &countingCallback)) {
        instance->open();
        // A file name as long as the loading benchmarks' own.
        instance->setText(player_pins::playFile, folder.file("notes-16MiB.vargo"));
        instance->pinStatus(player_pins::playFile, 0);
    }
    host::ScratchFolder folder{"bench"};
    std::unique_ptr<host::ModuleFile> player;
    std::unique_ptr<host::HostInstance> instance;
    char text[textCapacity] = {};
};

Responder& responder() {
    static Responder instance;
    return instance;
}

HostCallback sendThrough = &countingCallback;

void answer(benchmark::State& state, int32_t opcode) {
    Responder& host = responder();
    SEHostBlock* const block = host.instance->block();
    int32_t index = 0;
    int32_t value = 0;
    void* pointer = nullptr;
    switch (opcode) {
    case HostOpSendMidi:
        index = player_pins::midiOut;
        value = midiWord(0x90, 60, 55);
        break;
    case HostOpGetPinBuffer:
        index = player_pins::kick;
        break;
    case HostOpGetPinText:
        index = player_pins::playFile;
        value = textCapacity;
        pointer = host.text;
        break;
    default:
        break;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(sendThrough(block, opcode, index, value, pointer, 0.0f));
    }
}

const bool registered = [] {
    for (const HostRequest& request : hostRequests) {
        benchmark::RegisterBenchmark(request.costBenchmark, answer, request.opcode);
    }
    return true;
}();

}  // namespace
}  // namespace bench
