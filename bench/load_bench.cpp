// Loading note files through the file-name pin's status event, against the
// least that getting a file's bytes into memory takes: open(2), one read(2)
// of the whole file into a buffer allocated and touched beforehand,
// close(2). Between the two, the loader's further system calls are added to
// that limit one at a time (the exclusive open's lock, the length query) and
// then a fresh buffer of the file's length, so the table shows what each
// costs. Loads of 1 KiB to 64 MiB give the cost per byte.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "limit_table.h"
#include "player_pins.h"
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
    {"16KiB", 16 * 1024, 0.0},
    {"64KiB", 64 * 1024, 1.2},
    {"1MiB", 1024 * 1024, 0.0},
    {"16MiB", 16 * 1024 * 1024, 1.1},
    {"64MiB", 64 * 1024 * 1024, 0.0},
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

// How much of the loader's work a plain read takes on besides the limit's.
enum class Steps { Limit, Lock, LockAndLength, LockLengthAndBuffer };

template <Steps steps>
void readPlainly(benchmark::State& state, const FileSize& size) {
    const std::string path = notePath(size);
    // One byte more, as the loader's buffer has; touched before timing.
    std::vector<char> ready(size.bytes + 1, 1);
    for (auto _ : state) {
        const int file = open(path.c_str(), steps == Steps::Limit ? O_RDONLY : O_RDWR);
        if (steps != Steps::Limit) {
            benchmark::DoNotOptimize(flock(file, LOCK_EX | LOCK_NB));
        }
        size_t length = size.bytes;
        if (steps == Steps::LockAndLength || steps == Steps::LockLengthAndBuffer) {
            struct stat status {};
            benchmark::DoNotOptimize(fstat(file, &status));
            length = static_cast<size_t>(status.st_size);
        }
        if (steps == Steps::LockLengthAndBuffer) {
            std::unique_ptr<char[]> fresh(new char[length + 1]);
            benchmark::DoNotOptimize(read(file, fresh.get(), length));
            benchmark::DoNotOptimize(fresh.get());
        } else {
            benchmark::DoNotOptimize(read(file, ready.data(), length));
        }
        close(file);
    }
    benchmark::ClobberMemory();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size.bytes));
}

const bool registered = [] {
    for (const FileSize& size : fileSizes) {
        const std::string limit = std::string("read(2): whole file, ") + size.name;
        const std::string lock = std::string("read(2) + exclusive lock, ") + size.name;
        const std::string length = std::string("read(2) + lock + length query, ") + size.name;
        const std::string buffer = std::string("read(2) + lock + length + new buffer, ") + size.name;
        const std::string loading = std::string("loading a note file, ") + size.name;
        benchmark::RegisterBenchmark(limit.c_str(), readPlainly<Steps::Limit>, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(lock.c_str(), readPlainly<Steps::Lock>, size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(length.c_str(), readPlainly<Steps::LockAndLength>, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(buffer.c_str(), readPlainly<Steps::LockLengthAndBuffer>, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(loading.c_str(), loadNotes, size)->Unit(benchmark::kMicrosecond);
        compare(lock, Comparison{limit, 0.0, ""});
        compare(length, Comparison{limit, 0.0, ""});
        compare(buffer, Comparison{limit, 0.0, ""});
        compare(loading, Comparison{limit, size.goal, ""});
    }
    return true;
}();

}  // namespace
}  // namespace bench
