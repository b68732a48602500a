// midiIn per recorded note, delivered through the block's eventEntry as the
// host delivers it, against one plain buffered one-byte write to a file
// (fputc) through a stream with a buffer of the same size as the
// recorder's. The same write without the stream's lock, as the recorder
// writes, is measured beside them.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "limit_table.h"
#include "recorder_pins.h"
#include "request_counters.h"

namespace bench {
namespace {

constexpr size_t streamBufferSize = 4096;
// Both files start afresh after this many notes, outside the timing, so a
// long run does not fill the disk.
constexpr int64_t notesPerFile = 1 << 22;

constexpr const char* recordedNote = "midiIn: recorded note";
constexpr const char* plainWrite = "fputc: one byte, buffered";
constexpr const char* unlockedWrite = "putc_unlocked: one byte, buffered";

int lockedWrite(int byte, std::FILE* file) { return std::fputc(byte, file); }
int writeWithoutLock(int byte, std::FILE* file) { return putc_unlocked(byte, file); }

void recordNotes(benchmark::State& state) {
    host::ScratchFolder folder{"bench"};
    const std::string take = folder.file("take.vargo");
    auto recorder = loadRecorder();
    auto instance = recordingInstance(*recorder, take);

    SEHostEvent event{};
    event.type = EventMidi;
    event.value = midiWord(0x90, 60, 100);
    SEHostBlock* const block = instance->block();
    const RequestCounter requests;
    int64_t notes = 0;
    for (auto _ : state) {
        block->eventEntry(block->module, &event);
        if (++notes == notesPerFile) {
            state.PauseTiming();
            std::remove(take.c_str());
            instance->pinStatus(recorder_pins::outFile, PinStatusUpdated);
            notes = 0;
            state.ResumeTiming();
        }
    }
    requests.report(state);
    instance->close();
}

template <int (*write)(int, std::FILE*)>
void writeBytes(benchmark::State& state) {
    host::ScratchFolder folder{"bench"};
    const std::string take = folder.file("plain.bin");
    static char buffer[streamBufferSize];
    std::FILE* file = std::fopen(take.c_str(), "ab");
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    int64_t notes = 0;
    for (auto _ : state) {
        write(60, file);
        if (++notes == notesPerFile) {
            state.PauseTiming();
            std::fclose(file);
            std::remove(take.c_str());
            file = std::fopen(take.c_str(), "ab");
            std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
            notes = 0;
            state.ResumeTiming();
        }
    }
    std::fclose(file);
}

const bool registered = [] {
    benchmark::RegisterBenchmark(plainWrite, writeBytes<lockedWrite>);
    benchmark::RegisterBenchmark(unlockedWrite, writeBytes<writeWithoutLock>);
    benchmark::RegisterBenchmark(recordedNote, recordNotes);
    compare(recordedNote, Comparison{plainWrite, 1.5, ""});
    return true;
}();

}  // namespace
}  // namespace bench
