// The LV2 host of the checks, on lilv: the features a busy host offers
// (URID map and unmap, options with the block bounds and the sample rate,
// log, worker, the state's path features, bounded block lengths), every
// port connected, and each run checked as it ends: atom outputs must be
// sequences within the capacity given, with guard bytes past it left alone,
// events in order and inside the run; audio outputs must hold no NaN,
// infinity or denormal, and nothing may be written past the period.
//
// The inputs are a function of the frame on the plug-in's timeline, not of
// the run: the same frames in other periods get the same input, so outputs
// can be compared across period lengths, processes and threads.
#pragma once

#include <lilv/lilv.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "guarded_stack.h"
#include "lv2_plugin.h"

namespace validator::lv2 {

// URIDs shared by every instance of a check, mapped from any thread.
class Urids {
public:
    Urids();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }
    // Maps made on a thread inside a run(), work_response() or end_run().
    int mapsInAudioCalls() const { return mapsInAudio_.load(); }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    mutable std::mutex mutex_;
    std::map<std::string, LV2_URID> urids_;
    std::deque<std::string> uris_;  // by URID; a deque keeps each string in place
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
    std::atomic<int> mapsInAudio_{0};
};

// Whether the calling thread is inside an audio call into a plug-in.
bool insideAudioCall();

enum class WorkerStyle {
    AfterRun,        // the work scheduled in a run is done once it returns
    InsideSchedule,  // schedule_work does the work before it answers
    Threaded,        // a thread of the host's does it while the run goes on
};
const char* workerStyleName(WorkerStyle style);

struct HostSettings {
    double sampleRate = 48000.0;
    uint32_t minBlock = 1;
    uint32_t maxBlock = 8192;
    uint32_t nominalBlock = 512;
    uint32_t atomCapacity = 8192;  // bytes of each atom port's buffer
    WorkerStyle worker = WorkerStyle::AfterRun;
    std::set<std::string> withheld;  // features left out
    uint32_t inputSeed = 1;          // varies the input signals and events
    bool keepOutput = true;          // keep what the outputs give, for comparisons
    std::string stateFolder;         // where makePath makes paths; the working folder when empty
};

// What an instance gave on its outputs: every audio and CV output's samples
// and every atom output's events, each at its frame from activate().
struct OutputRecord {
    int64_t frames = 0;                     // run so far
    std::vector<std::vector<float>> audio;  // per audio or CV output
    struct Event {
        uint32_t port = 0;
        int64_t frame = 0;
        std::string type;
        std::vector<uint8_t> body;
        bool operator==(const Event& other) const;
    };
    std::vector<Event> events;
    // The first place where `other` differs within the frames both ran, or
    // empty.
    std::string firstDifference(const OutputRecord& other, const PluginInfo& plugin) const;
    // The first place where `other`'s events differ, or empty.
    std::string firstEventDifference(const OutputRecord& other) const;
    // As bytes, for a record made in another process; and back.
    std::string encode() const;
    static OutputRecord decode(const std::string& bytes);
};

// A saved state: each value by key URI, its type by URI, its flags.
struct SavedState {
    struct Value {
        std::string type;
        uint32_t flags = 0;
        std::vector<uint8_t> bytes;
    };
    std::map<std::string, Value> values;
    std::string encode() const;
    static SavedState decode(const std::string& text);
};

class Instance {
public:
    // Loads the plug-in's default state from `world` where it asks for
    // that (state:loadDefaultState).
    Instance(World& world, const LilvPlugin* plugin, const PluginInfo& info, Urids& urids, HostSettings settings);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool created() const { return instance_ != nullptr; }
    const PluginInfo& info() const { return info_; }

    void setControl(uint32_t port, float value);
    // A patch:Set of each parameter to `file`, given on the first atom
    // input in a run of no frames right after activate(), its work done
    // before the first period: the same start whatever the periods.
    void setPaths(const std::vector<std::string>& parameters, const std::string& file);
    void activate();
    void deactivate();
    // One run of `frames` frames, the worker's responses and end_run after
    // it, each run's outputs checked. Keeps the first fault found.
    void run(uint32_t frames);
    // `total` frames in periods that `periodAt(i)` gives, run by run; the
    // last period cut to what is left where the plug-in takes any length,
    // else run whole.
    template <typename Periods>
    void runFor(int64_t total, Periods periodAt);

    // Every fault of the outputs seen so far, each once: a write outside
    // the buffers or the run, a sequence that is none...
    const std::vector<std::string>& faults() const { return faults_; }
    // ...and values no output may give: NaN, infinity, denormals.
    const std::vector<std::string>& valueFaults() const { return valueFaults_; }
    const OutputRecord& output() const { return output_; }
    int64_t runs() const { return runs_; }

    // Around each audio call: run(), work_response(), end_run().
    void (*beforeAudioCall)(void* context, const char* call) = nullptr;
    void (*afterAudioCall)(void* context, const char* call) = nullptr;
    void* callContext = nullptr;
    // Each audio call on `stack`, painted first; how deep the last one
    // wrote, for afterAudioCall to read.
    void runAudioCallsOn(GuardedStack* stack) { stack_ = stack; }
    size_t lastCallStack() const { return lastCallStack_; }

    // State through the plug-in's state interface, paths made and mapped
    // within `folder`. Empty when it offers none.
    bool hasState() const { return state_ != nullptr; }
    SavedState save(const std::string& folder);
    LV2_State_Status restore(const SavedState& state, const std::string& folder);
    // atom:Path values the plug-in stored that mapPath did not give it.
    const std::vector<std::string>& unmappedPaths() const { return unmappedPaths_; }


private:
    struct Port {
        const PortInfo* info = nullptr;
        float control = 0.0f;
        std::vector<float> samples;      // audio and CV, with guard samples past the largest block
        std::vector<uint64_t> atom;      // 8-byte aligned, with guard bytes past the capacity
        size_t outputIndex = 0;          // among the audio and CV outputs
        bool unwrittenSeen = false;      // a frame left unwritten was reported once
    };
    void fillInput(Port& port, uint32_t frames);
    const Port* firstAtomInput() const;
    void prepareOutput(Port& port, uint32_t frames);
    void checkOutput(Port& port, uint32_t frames);
    void checkAudio(Port& port, uint32_t frames);
    void checkAtom(Port& port, uint32_t frames);
    void fault(const std::string& text);
    void valueFault(const std::string& text);
    uint32_t capacity(const Port& port) const;
    // One call into the plug-in on the audio thread: the watchers around
    // it, and the guarded stack under it where one is given.
    template <typename Call>
    void audioCall(const char* name, Call&& call);
    void doWork(uint32_t size, const void* data);
    void deliverResponses();
    void waitForWorker();
    void workerThread();
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    static int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list arguments);

    PluginInfo info_;
    GuardedStack* stack_ = nullptr;
    size_t lastCallStack_ = 0;
    Urids& urids_;
    HostSettings settings_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    const LV2_State_Interface* state_ = nullptr;
    std::vector<Port> ports_;
    OutputRecord output_;
    std::vector<std::string> faults_;
    std::vector<std::string> valueFaults_;
    std::set<std::string> faultSeen_;
    std::vector<std::string> unmappedPaths_;
    std::vector<std::vector<uint8_t>> setup_;  // whole events, frame 0, for the run after activate()
    int64_t framesRun_ = 0;
    int64_t runs_ = 0;
    bool active_ = false;

    // The worker: what run() scheduled (after-run style), the threaded
    // worker's queue, and the responses of every style.
    std::vector<std::vector<uint8_t>> scheduled_;
    std::mutex workMutex_;
    std::condition_variable workChanged_;
    std::deque<std::vector<uint8_t>> queue_;
    bool working_ = false;
    bool stopWorker_ = false;
    std::thread workerThread_;
    std::mutex responseMutex_;
    std::vector<std::vector<uint8_t>> responses_;

    // The features, kept for the instance's life.
    LV2_Worker_Schedule schedule_{};
    LV2_Log_Log logFeature_{};
    float sampleRate_ = 0.0f;
    int32_t minBlock_ = 0, maxBlock_ = 0, nominalBlock_ = 0, sequenceSize_ = 0;
    std::vector<LV2_Options_Option> options_;
    std::vector<LV2_Feature> featureList_;
    std::vector<const LV2_Feature*> features_;
    LV2_State_Make_Path makePath_{};
    LV2_State_Free_Path freePath_{};
    LV2_URID sequenceType_ = 0, chunkType_ = 0, midiType_ = 0, pathType_ = 0;

};

template <typename Periods>
void Instance::runFor(int64_t total, Periods periodAt) {
    for (int64_t done = 0, i = 0; done < total; ++i) {
        const uint32_t period = periodAt(i);
        const bool anyLength = !info_.fixedBlockLength && !info_.powerOfTwoBlockLength;
        const uint32_t frames = anyLength ? static_cast<uint32_t>(std::min<int64_t>(period, total - done)) : period;
        run(frames);
        done += frames;
    }
}

}  // namespace validator::lv2
