// The LV2 player's run() against the player module file's own process
// call, which run() makes through the adapter: per 64 samples (one run of
// 64, one block) and per 1024 (one run of 1024, sixteen blocks). The plug-in
// is loaded from the bundle as a host loads it, with the features it needs;
// both play a loaded note file with PLAY high and KICK low, the path most
// blocks take. Beside them, the floor of any run(): the call and the atom
// ports' headers alone, with no process call.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "bench_host.h"
#include "limit_table.h"
#include "module_signals.h"
#include "player_pins.h"

namespace bench {
namespace {

constexpr const char* noteFileUri = "urn:vargo:lv2:player#noteFile";

// The host's side of one plug-in instance: URIDs, a worker run between
// runs, the port buffers.
class Lv2Player {
public:
    explicit Lv2Player(const std::string& noteFile) {
        const std::string library = std::string(VARGO_LV2_BUNDLE) + "/vargo_player.so";
        handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = handle_ != nullptr
                               ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle_, "lv2_descriptor"))
                               : nullptr;
        descriptor_ = entry != nullptr ? entry(0) : nullptr;
        if (descriptor_ == nullptr) {
            std::fprintf(stderr, "cannot load the LV2 player %s\n", library.c_str());
            std::exit(1);
        }
        map_ = LV2_URID_Map{this, &mapUri};
        schedule_ = LV2_Worker_Schedule{this, &scheduleWork};
        const LV2_Feature mapFeature{LV2_URID__map, &map_};
        const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule_};
        const LV2_Feature* features[] = {&mapFeature, &scheduleFeature, nullptr};
        instance_ = descriptor_->instantiate(descriptor_, 48000.0, VARGO_LV2_BUNDLE, features);
        worker_ = static_cast<const LV2_Worker_Interface*>(descriptor_->extension_data(LV2_WORKER__interface));
        for (float& sample : play_) {
            sample = 1.0f;
        }
        const uint32_t ports[] = {0, 1, 2};
        descriptor_->connect_port(instance_, ports[0], play_);
        descriptor_->connect_port(instance_, ports[1], silence_);
        descriptor_->connect_port(instance_, ports[2], silence_);
        for (uint32_t port = 3; port <= 9; ++port) {
            controls_[port] = port == 4 ? 55.0f : 0.0f;
            descriptor_->connect_port(instance_, port, &controls_[port]);
        }
        descriptor_->connect_port(instance_, 10, control_.data());
        descriptor_->connect_port(instance_, 11, output_.data());
        descriptor_->activate(instance_);
        // The note file through patch:Set and the worker, in a first run.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &map_);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control_.data()), control_.size() * 8);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, map(noteFileUri));
        lv2_atom_forge_key(&forge, map(LV2_PATCH__value));
        lv2_atom_forge_path(&forge, noteFile.c_str(), static_cast<uint32_t>(noteFile.size()));
        lv2_atom_forge_pop(&forge, &object);
        lv2_atom_forge_pop(&forge, &sequence);
        run(0);
        emptyControl();
        run(64);
    }
    ~Lv2Player() {
        descriptor_->deactivate(instance_);
        descriptor_->cleanup(instance_);
        dlclose(handle_);
    }

    // One run as a host makes it: the output's capacity set anew, the
    // worker's work done afterwards when there is any.
    void run(uint32_t frames) {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(output_.data());
        out->atom.size = static_cast<uint32_t>(output_.size() * 8 - sizeof(LV2_Atom));
        descriptor_->run(instance_, frames);
        if (!scheduled_.empty()) {
            runWorker();
        }
    }

private:
    LV2_URID map(const char* uri) {
        auto found = urids_.emplace(uri, static_cast<LV2_URID>(urids_.size() + 1));
        return found.first->second;
    }
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Lv2Player*>(handle)->map(uri); }
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Lv2Player*>(handle)->scheduled_.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Lv2Player*>(handle)->responses_.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    void runWorker() {
        std::vector<std::vector<uint8_t>> work;
        work.swap(scheduled_);
        for (const auto& message : work) {
            worker_->work(instance_, &respond, this, static_cast<uint32_t>(message.size()), message.data());
        }
        std::vector<std::vector<uint8_t>> answers;
        answers.swap(responses_);
        for (const auto& answer : answers) {
            worker_->work_response(instance_, static_cast<uint32_t>(answer.size()), answer.data());
        }
    }
    void emptyControl() {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*>(control_.data());
        in->atom.size = sizeof(LV2_Atom_Sequence_Body);
        in->atom.type = map(LV2_ATOM__Sequence);
    }

    void* handle_ = nullptr;
    const LV2_Descriptor* descriptor_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    LV2_Handle instance_ = nullptr;
    std::map<std::string, LV2_URID> urids_;
    LV2_URID_Map map_{};
    LV2_Worker_Schedule schedule_{};
    std::vector<std::vector<uint8_t>> scheduled_, responses_;
    float play_[1024];
    float silence_[1024] = {};
    float controls_[12] = {};
    std::vector<uint64_t> control_ = std::vector<uint64_t>(512);
    std::vector<uint64_t> output_ = std::vector<uint64_t>(1024);
};

std::string noteFile() {
    static host::ScratchFolder folder("lv2-bench");
    const std::string path = (folder.path() / "notes.vargo").string();
    writeNoteFile(path, 64);
    return path;
}

// The module file's player in the same state, called as run() calls it.
void moduleBlocks(benchmark::State& state, int blocks) {
    static const std::unique_ptr<host::ModuleFile> player = loadPlayer();
    auto instance = createInstance(*player, testHostCallback, host::InstanceOptions{});
    instance->open();
    instance->setText(player_pins::playFile, noteFile());
    instance->setAudio(player_pins::play, 1.0f);
    instance->process(0);
    SEHostBlock* const block = instance->block();
    for (auto _ : state) {
        for (int i = 0; i < blocks; ++i) {
            block->processEntry(block->module, i * 64);
        }
    }
}

// The least any run() with an atom input and an atom output does besides
// the module's process calls, as a plug-in of a few lines: it looks at the
// input sequence's header and writes the empty output sequence's header,
// within the output's capacity. Called as the player's run() is, through
// the descriptor's function pointer, with the same steps on the host's side.
struct AtomPorts {
    const LV2_Atom_Sequence* in = nullptr;
    LV2_Atom_Sequence* out = nullptr;
    uint32_t sequenceType = 0;
    uint32_t messages = 0;
};

void headersOnlyRun(LV2_Handle instance, uint32_t) {
    auto* ports = static_cast<AtomPorts*>(instance);
    if (ports->in->atom.size > sizeof(LV2_Atom_Sequence_Body)) {
        ++ports->messages;
    }
    LV2_Atom_Sequence* const out = ports->out;
    if (out->atom.size >= sizeof(LV2_Atom_Sequence)) {
        out->atom.size = sizeof(LV2_Atom_Sequence_Body);
        out->atom.type = ports->sequenceType;
        out->body.unit = 0;
        out->body.pad = 0;
    }
}

void lv2RunFloor(benchmark::State& state) {
    LV2_Atom_Sequence in{{sizeof(LV2_Atom_Sequence_Body), 1}, {0, 0}};
    std::vector<uint64_t> output(1024);
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(output.data());
    AtomPorts ports{&in, out, 1, 0};
    const std::vector<std::vector<uint8_t>> scheduled;
    void (*run)(LV2_Handle, uint32_t) = &headersOnlyRun;
    for (auto _ : state) {
        // The host may have changed the entry, so the call is not inlined.
        benchmark::DoNotOptimize(run);
        out->atom.size = static_cast<uint32_t>(output.size() * 8 - sizeof(LV2_Atom));
        run(&ports, 64);
        benchmark::DoNotOptimize(scheduled.empty());
    }
    benchmark::DoNotOptimize(ports.messages);
}

void lv2Run(benchmark::State& state, uint32_t frames) {
    Lv2Player player(noteFile());
    for (auto _ : state) {
        player.run(frames);
    }
}

const bool registered = [] {
    const char* block = "player process call per 64 samples (module file)";
    const char* blocks = "player process calls per 1024 samples (module file)";
    benchmark::RegisterBenchmark(block, moduleBlocks, 1);
    benchmark::RegisterBenchmark(blocks, moduleBlocks, 16);
    benchmark::RegisterBenchmark("LV2 player run() of 64 frames", lv2Run, 64u);
    benchmark::RegisterBenchmark("LV2 player run() of 1024 frames", lv2Run, 1024u);
    benchmark::RegisterBenchmark("LV2 run() floor: atom headers only, no process call", lv2RunFloor);
    compare("LV2 player run() of 64 frames", Comparison{block, 1.2, ""});
    compare("LV2 run() floor: atom headers only, no process call", Comparison{block, 0.0, ""});
    compare("LV2 player run() of 1024 frames", Comparison{blocks, 1.2, ""});
    return true;
}();

}  // namespace
}  // namespace bench
