// The LV2 plug-ins' run() in a lilv host with a threaded worker woken as
// jalv wakes it (lv2_bench_host.h), against their floor: an empty plug-in
// with the player's ports (lv2_empty/) run the same way, together with the
// module file's own process calls for the same samples. The player plays a
// loaded note file with PLAY high and KICK low, the path most blocks take;
// the recorder records 16 notes in each run of 64 frames; a load lands in
// a run of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench_host.h"
#include "limit_table.h"
#include "lv2_bench_host.h"
#include "lv2_players.h"
#include "player_pins.h"

namespace bench {
namespace {

// The module file's player in the state the plug-in's is in.
class ModulePlayer {
public:
    ModulePlayer() : instance_(createInstance(*file(), testHostCallback, host::InstanceOptions{})) {
        instance_->open();
        instance_->setText(player_pins::playFile, lv2NoteFile(0));
        instance_->setAudio(player_pins::play, 1.0f);
        instance_->process(0);
        block_ = instance_->block();
    }
    void process(int blocks) {
        for (int i = 0; i < blocks; ++i) {
            block_->processEntry(block_->module, i * 64);
        }
    }

private:
    static const std::unique_ptr<host::ModuleFile>& file() {
        static const std::unique_ptr<host::ModuleFile> player = loadPlayer();
        return player;
    }
    std::unique_ptr<host::HostInstance> instance_;
    SEHostBlock* block_ = nullptr;
};

void moduleBlocks(benchmark::State& state, int blocks) {
    ModulePlayer player;
    for (auto _ : state) {
        player.process(blocks);
    }
}

void emptyRun(benchmark::State& state, uint32_t frames) {
    Lv2BenchInstance empty(lv2World(), emptyPluginUri);
    for (auto _ : state) {
        empty.run(frames);
    }
}

// The floor of a run: the empty plug-in's run() and the module's process
// calls for the same samples, one after the other.
void floorRun(benchmark::State& state, uint32_t frames) {
    Lv2BenchInstance empty(lv2World(), emptyPluginUri);
    ModulePlayer player;
    const int blocks = static_cast<int>(frames / 64);
    for (auto _ : state) {
        empty.run(frames);
        player.process(blocks);
    }
}

void playerRun(benchmark::State& state, uint32_t frames) {
    const auto player = loadedPlayer(lv2World(), lv2NoteFile(0));
    for (auto _ : state) {
        player->run(frames);
    }
}

void recorderRun(benchmark::State& state) {
    Lv2BenchInstance recorder(lv2World(), recorderPluginUri);
    std::fill_n(recorder.audio("rec"), 64, 1.0f);
    recorder.setInputEvents("midi_in", {{0, recorder.patchSetPath(recorderNoteFileUri, lv2ScratchFile("take.vargo"))}});
    recorder.run(64);
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> notes;
    for (int i = 0; i < 16; ++i) {
        notes.emplace_back(i * 4, recorder.midi({0x90, static_cast<uint8_t>(40 + i), 100}));
    }
    recorder.setInputEvents("midi_in", notes);
    for (auto _ : state) {
        recorder.run(64);
    }
}

// The plug-in's own time of a load landing: the worker's response handed
// over and the run of 64 frames that takes the notes. The run that asks
// for the load and the worker's reading of the file are not timed.
void loadLanding(benchmark::State& state) {
    const auto player = loadedPlayer(lv2World(), lv2NoteFile(0));
    const std::string files[] = {lv2NoteFile(1), lv2NoteFile(0)};
    size_t next = 0;
    for (auto _ : state) {
        player->setInputEvents("control", {{0, player->patchSetPath(playerNoteFileUri, files[next++ % 2])}});
        player->runOnly(64);
        player->setInputEvents("control", {});
        while (!player->responseWaiting()) {
            std::this_thread::yield();
        }
        const auto started = std::chrono::steady_clock::now();
        player->deliverResponses();
        player->runOnly(64);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(took.count());
        while (!player->workerIdle()) {
            std::this_thread::yield();
        }
    }
}

const bool registered = [] {
    const char* block = "player process call per 64 samples (module file)";
    const char* blocks = "player process calls per 1024 samples (module file)";
    const char* floor64 = "LV2 floor of 64 frames: empty plug-in's run() and the module's process call";
    const char* floor1024 = "LV2 floor of 1024 frames: empty plug-in's run() and the module's 16 process calls";
    benchmark::RegisterBenchmark(block, moduleBlocks, 1);
    benchmark::RegisterBenchmark(blocks, moduleBlocks, 16);
    benchmark::RegisterBenchmark("LV2 empty plug-in's run() of 64 frames", emptyRun, 64u);
    benchmark::RegisterBenchmark(floor64, floorRun, 64u);
    benchmark::RegisterBenchmark(floor1024, floorRun, 1024u);
    benchmark::RegisterBenchmark("LV2 player run() of 64 frames", playerRun, 64u);
    benchmark::RegisterBenchmark("LV2 player run() of 1024 frames", playerRun, 1024u);
    benchmark::RegisterBenchmark("LV2 recorder run() of 64 frames recording 16 notes", recorderRun);
    const char* landing = "LV2 player: a load landing (response and run of 64 frames)";
    benchmark::RegisterBenchmark(landing, loadLanding)->UseManualTime();
    compare("LV2 empty plug-in's run() of 64 frames", Comparison{block, 0.0, "", 0.0});
    compare("LV2 player run() of 64 frames", Comparison{floor64, 1.5, "", 0.0});
    compare("LV2 player run() of 1024 frames", Comparison{floor1024, 1.15, "", 0.0});
    compare("LV2 recorder run() of 64 frames recording 16 notes", Comparison{"16 notes at 30 ns", 1.0, "", 16 * 30.0});
    compare(std::string(landing) + "/manual_time", Comparison{"2 us", 1.0, "", 2000.0});
    return true;
}();

}  // namespace
}  // namespace bench
