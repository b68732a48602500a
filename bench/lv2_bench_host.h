// A lean LV2 host on lilv for the benchmarks: a plug-in of a bundle
// instantiated with the features ours need (URID map, worker, log, options),
// every port connected to a buffer of its own, and a worker as jalv runs it:
// schedule_work writes the message into a lock-free ring and posts a
// semaphore, a thread of the host's waits on it and does the work, and the
// responses go back through a second ring to the plug-in after each run.
#pragma once

#include <lilv/lilv.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

namespace bench {

// Bytes from one thread to one other, without a lock (as jalv's ring).
class ByteRing {
public:
    explicit ByteRing(size_t capacity) : bytes_(capacity) {}
    // A message of `size` bytes behind its size; false when it finds no room.
    bool write(const void* data, uint32_t size) noexcept;
    // The next message into `message`; false when none waits.
    bool read(std::vector<uint8_t>& message);
    bool empty() const noexcept { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }

private:
    void put(size_t at, const void* data, size_t size) noexcept;
    void get(size_t at, void* data, size_t size) const noexcept;
    std::vector<uint8_t> bytes_;
    std::atomic<size_t> head_{0};  // bytes ever written
    std::atomic<size_t> tail_{0};  // bytes ever read
};

class Lv2BenchWorld {
public:
    // Loads the bundles in `bundleFolders` and nothing else.
    explicit Lv2BenchWorld(const std::vector<std::string>& bundleFolders);
    ~Lv2BenchWorld();
    Lv2BenchWorld(const Lv2BenchWorld&) = delete;
    Lv2BenchWorld& operator=(const Lv2BenchWorld&) = delete;

    const LilvPlugin* plugin(const std::string& uri) const;
    LV2_URID map(const char* uri);
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_Log_Log* logFeature() { return &log_; }
    LilvWorld* world() const { return world_; }

private:
    LilvWorld* world_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, LV2_URID> urids_;
    LV2_URID_Map map_{};
    LV2_Log_Log log_{};
};

class Lv2BenchInstance {
public:
    Lv2BenchInstance(Lv2BenchWorld& world, const std::string& uri, double sampleRate = 48000.0);
    ~Lv2BenchInstance();
    Lv2BenchInstance(const Lv2BenchInstance&) = delete;
    Lv2BenchInstance& operator=(const Lv2BenchInstance&) = delete;

    void setControl(const std::string& symbol, float value);
    // The samples of an audio input, its whole buffer.
    float* audio(const std::string& symbol);
    // The atom input `symbol` holds these events in every run from now on:
    // whole atoms, header included, each at its frame.
    void setInputEvents(const std::string& symbol, const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& events);

    // One run as a host makes it: each atom output's capacity set anew,
    // the run, then the worker's responses.
    void run(uint32_t frames) noexcept {
        runOnly(frames);
        if (!responses_.empty()) {
            deliverResponses();
        }
    }
    // The run alone: the responses wait for deliverResponses().
    void runOnly(uint32_t frames) noexcept {
        for (AtomOutput& output : atomOutputs_) {
            output.sequence->atom.size = output.capacity;
        }
        lilv_instance_run(instance_, frames);
    }
    // Whether a response waits for the next run.
    bool responseWaiting() const noexcept { return !responses_.empty(); }
    // Hands the worker's responses to the plug-in, as run() does after the
    // plug-in's run.
    void deliverResponses() noexcept;
    // Whether the worker has done every message scheduled so far.
    bool workerIdle() const noexcept { return requests_.empty() && busy_.load(std::memory_order_acquire) == 0; }

    // MIDI and patch messages, as whole atoms.
    std::vector<uint8_t> midi(std::vector<uint8_t> bytes);
    std::vector<uint8_t> patchSetPath(const char* property, const std::string& path);

private:
    struct Port {
        std::string symbol;
        float control = 0.0f;
        std::vector<float> audio;
        std::vector<uint64_t> atom;
    };
    struct AtomOutput {
        LV2_Atom_Sequence* sequence;
        uint32_t capacity;
    };
    Port* port(const std::string& symbol);
    void workerThread();
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);

    Lv2BenchWorld& world_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    std::vector<Port> ports_;
    std::vector<AtomOutput> atomOutputs_;
    LV2_URID sequenceType_ = 0;
    LV2_Worker_Schedule schedule_{};
    float sampleRate_ = 48000.0f;
    int32_t maxBlock_ = 8192;
    int32_t sequenceSize_ = 65536;
    std::vector<LV2_Options_Option> options_;
    ByteRing requests_{1 << 16};
    ByteRing responses_{1 << 16};
    sem_t wake_{};
    std::atomic<int> busy_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<uint8_t> response_;
};

}  // namespace bench
