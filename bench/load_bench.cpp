// Loading note files of 1 KiB, 64 KiB and 16 MiB through the file-name
// pin's status event, against one plain read of the same file into a
// buffer: open, one fread of the whole file, close.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "limit_table.h"
#include "module_pins.h"
#include "request_counters.h"

namespace bench {
namespace {


struct FileSize {
    const char* name;
    size_t bytes;
    double goal;
};

const FileSize fileSizes[] = {
    {"1KiB", 1024, 0.0},
    {"64KiB", 64 * 1024, 1.3},
    {"16MiB", 16 * 1024 * 1024, 1.3},
};

host::ScratchFolder& folder() {
    static host::ScratchFolder files{"bench"};
    return files;
}

std::string notePath(const FileSize& size) {
    const std::string path = folder().file(std::string("notes-") + size.name + ".vargo");
    writeNoteFile(path, size.bytes);
    return path;
}

void loadNotes(benchmark::State& state, const FileSize& size) {
    const std::string path = notePath(size);
    auto player = loadPlayer();
    auto instance = createInstance(*player, &countingCallback);
    instance->open();
    instance->setText(player_pins::playFile, path);
    const RequestCounter requests;
    for (auto _ : state) {
        instance->pinStatus(player_pins::playFile, PinStatusUpdated);
    }
    requests.report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size.bytes));
}

void readPlainly(benchmark::State& state, const FileSize& size) {
    const std::string path = notePath(size);
    std::vector<char> buffer(size.bytes + 1);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, size.bytes, file));
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size.bytes));
}

const bool registered = [] {
    for (const FileSize& size : fileSizes) {
        const std::string plain = std::string("fread: whole file, ") + size.name;
        const std::string loading = std::string("loading a note file, ") + size.name;
        benchmark::RegisterBenchmark(plain.c_str(), readPlainly, size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(loading.c_str(), loadNotes, size)->Unit(benchmark::kMicrosecond);
        compare(loading, Comparison{plain, size.goal, ""});
    }
    return true;
}();

}  // namespace
}  // namespace bench
