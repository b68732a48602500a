// A patch at scale: one block of N players and N recorders, and ten million
// notes recorded through midiIn.
//
// The gates come from four sources that every instance's input is patched
// to, as a host connects inputs to the output that drives them: PLAY and REC
// held high, STOP low, and a KICK clock that is high for one block in every
// sixteen. The players step through one shared sequence: at each kick one of
// them sends the prepared note and the next prepares the note after it,
// while the rest find it waiting, and in every other block they only arm the
// kick. The recorders record: each receives one note-on per block, which all
// of them append to the one note file they share. The calls alternate,
// player and recorder, as the host calls the modules of a patch in its
// order. The figure of interest is the time per instance per block: the
// block's time, less that of an empty patch (N = 0: the host's own steps
// from block to block), over 2N.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"
#include "module_signals.h"
#include "player_pins.h"
#include "recorder_pins.h"

namespace bench {
namespace {

// The blocks take the offsets 0 to 15 in turn; KICK is high at 0 only.
constexpr int32_t blocksPerKick = 16;
constexpr size_t sequenceLength = 64;

// Points the module's variable for the pin named `name` at `samples`.
void useBuffer(host::HostInstance& instance, const char* name, float* samples) {
    for (const host::PinDescription& pin : instance.describePins()) {
        if (pin.name == name) {
            std::memcpy(pin.info.variable, &samples, sizeof samples);
        }
    }
}

struct Patch {
    explicit Patch(int instancesOfEach) : player(loadPlayer()), recorder(loadRecorder()) {
        const std::string sequence = folder.file("sequence.vargo");
        writeNoteFile(sequence, sequenceLength);
        for (int32_t offset = 0; offset < blocksPerKick; ++offset) {
            play[offset] = 1.0f;
            rec[offset] = 1.0f;
        }
        kick[0] = 1.0f;
        // Created first and opened after, as a host loads a patch: the
        // instances then lie together in memory, each beside the next.
        for (int i = 0; i < instancesOfEach; ++i) {
            players.push_back(createInstance(*player, &countingCallback));
            recorders.push_back(createInstance(*recorder, &countingCallback));
        }
        for (size_t i = 0; i < players.size(); ++i) {
            host::HostInstance& playing = *players[i];
            playing.open();
            useBuffer(playing, "PLAY", play);
            useBuffer(playing, "STOP", stop);
            useBuffer(playing, "KICK", kick);
            playing.setEnum(player_pins::loopIt, 1);
            playing.setEnum(player_pins::nextNoteOff, 1);

            host::HostInstance& recording = *recorders[i];
            recording.open();
            useBuffer(recording, "REC", rec);

            blocks.push_back(playing.block());
            blocks.push_back(recording.block());
        }
        // The sequence and the note file are module-wide: one load and one
        // OUTFILE serve every instance.
        if (instancesOfEach > 0) {
            players.front()->setText(player_pins::playFile, sequence);
            recorders.front()->setText(recorder_pins::outFile, folder.file("take.vargo"));
        }
    }

    host::ScratchFolder folder{"bench"};
    std::unique_ptr<host::ModuleFile> player;
    std::unique_ptr<host::ModuleFile> recorder;
    float play[blocksPerKick] = {};
    float stop[blocksPerKick] = {};
    float kick[blocksPerKick] = {};
    float rec[blocksPerKick] = {};
    std::vector<std::unique_ptr<host::HostInstance>> players;
    std::vector<std::unique_ptr<host::HostInstance>> recorders;
    std::vector<SEHostBlock*> blocks;  // player, recorder, player, ...
};

void patchBlock(benchmark::State& state) {
    const int instancesOfEach = static_cast<int>(state.range(0));
    Patch patch(instancesOfEach);
    SEHostEvent note{};
    note.type = EventMidi;
    int32_t offset = 0;
    int noteNumber = 0;
    for (auto _ : state) {
        note.value = noteOn(noteNumber, 100);
        for (size_t i = 0; i < patch.blocks.size(); i += 2) {
            SEHostBlock* const playing = patch.blocks[i];
            SEHostBlock* const recording = patch.blocks[i + 1];
            playing->processEntry(playing->module, offset);
            recording->processEntry(recording->module, offset);
            recording->eventEntry(recording->module, &note);
        }
        offset = offset + 1 < blocksPerKick ? offset + 1 : 0;
        noteNumber = (noteNumber + 1) % 128;
    }
    state.counters["instances"] = static_cast<double>(patch.blocks.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(patch.blocks.size()));
}

// Ten million note-ons through the block's eventEntry into one recorder,
// timed per million; afterwards the note file must hold exactly the notes
// sent, in order.
constexpr int64_t notesRecorded = 10'000'000;
constexpr int64_t notesPerPart = 1'000'000;
constexpr int parts = static_cast<int>(notesRecorded / notesPerPart);

int recordedNote(int64_t index) { return static_cast<int>((index * 7) % 128); }

bool holdsExactly(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (static_cast<int64_t>(bytes.size()) != notesRecorded) {
        return false;
    }
    for (int64_t i = 0; i < notesRecorded; ++i) {
        if (bytes[static_cast<size_t>(i)] != static_cast<char>(recordedNote(i))) {
            return false;
        }
    }
    return true;
}

void recordTenMillion(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        host::ScratchFolder folder{"bench"};
        const std::string take = folder.file("ten-million.vargo");
        auto recorder = loadRecorder();
        auto instance = recordingInstance(*recorder, take);
        SEHostBlock* const block = instance->block();
        SEHostEvent note{};
        note.type = EventMidi;
        std::vector<double> partNanoseconds;
        state.ResumeTiming();
        for (int part = 0; part < parts; ++part) {
            const auto start = std::chrono::steady_clock::now();
            for (int64_t i = part * notesPerPart; i < (part + 1) * notesPerPart; ++i) {
                note.value = noteOn(recordedNote(i), 100);
                block->eventEntry(block->module, &note);
            }
            partNanoseconds.push_back(
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        instance->close();  // the last notes reach the file
        if (!holdsExactly(take)) {
            state.SkipWithError("the note file does not hold exactly the notes recorded");
            return;
        }
        for (int part = 0; part < parts; ++part) {
            state.counters["ns per note, million " + std::to_string(part + 1)] =
                partNanoseconds[static_cast<size_t>(part)] / static_cast<double>(notesPerPart);
        }
        state.counters["file exact"] = 1.0;
        state.ResumeTiming();
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("patch block: N players and N recorders", patchBlock)
        ->ArgName("N")
        ->Arg(0)
        ->Arg(1)
        ->Arg(10)
        ->Arg(100)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("midiIn: recording 10000000 notes", recordTenMillion)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace bench
