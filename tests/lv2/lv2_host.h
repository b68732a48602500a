// A small LV2 host on lilv for the tests: loads the bundle from the build
// tree, gives an instance the features the plug-ins ask for (URID map and
// unmap, worker, log, options, the state's path mapping), runs it in
// periods of any length and keeps what it writes to its atom outputs and
// to the log, each event at its frame on the plug-in's timeline.
//
// The worker runs as a host chooses (WorkerMode): right after each run(),
// inside schedule_work itself, or in a thread of its own, whose queue may be
// as small as a DAW's; its responses reach the plug-in after the run, as
// jalv delivers them. Instances of one host may run on threads of their
// own at once (parallel_host.h): the URIDs and the log are shared under
// locks.
#pragma once

#include <lilv/lilv.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "bundle_folder.h"

namespace lv2_test {

constexpr const char* playerUri = "urn:vargo:lv2:player";
constexpr const char* recorderUri = "urn:vargo:lv2:recorder";
constexpr const char* playerNoteFileUri = "urn:vargo:lv2:player#noteFile";
constexpr const char* recorderNoteFileUri = "urn:vargo:lv2:recorder#noteFile";

// An event a plug-in wrote, at its frame counted from activate().
struct OutputEvent {
    int64_t frame = 0;
    std::string type;  // the URI of its type
    std::vector<uint8_t> body;
    // For a patch:Set: the value's type URI and text.
    std::string patchValueType;
    std::string patchValue;
};

// An event to give a plug-in in its next run: MIDI bytes or a forged atom.
struct InputEvent {
    int64_t frame = 0;  // within the run
    std::vector<uint8_t> atom;  // a whole LV2_Atom, header included
};

enum class WorkerMode {
    AfterRun,        // the work scheduled in a run is done right after it
    InsideSchedule,  // schedule_work does the work before it returns
    Threaded,        // a thread of the host's does the work
};

// What a test wants of the host's features.
struct HostOptions {
    WorkerMode worker = WorkerMode::AfterRun;
    double sampleRate = 48000.0;
    bool withWorker = true;
    bool withMap = true;
    uint32_t outputCapacity = 8192;  // bytes of each atom output's buffer
    int refusedSchedules = 0;        // the first so many schedule_work calls find the queue full
    // The threaded worker's queue in bytes of waiting messages (0: without
    // bound); a message that finds no room in it is refused.
    size_t workerQueueBytes = 0;
    // Control inputs designated lv2:freeWheeling read 1: an export.
    bool freeWheeling = false;
};

class Lv2Host;

class PluginInstance {
public:
    PluginInstance(Lv2Host& host, const LilvPlugin* plugin, HostOptions options);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    bool created() const { return instance_ != nullptr; }

    // Ports by symbol.
    void setControl(const std::string& symbol, float value);
    // The samples an audio input reads from frame 0 of the plug-in's
    // timeline on; past their end it reads `after`.
    void setSignal(const std::string& symbol, std::vector<float> samples, float after = 0.0f);
    // Runs `frames` frames in which every audio input reads 0; the signals
    // then go on where they stopped, `frames` later on the timeline.
    void runSilent(uint32_t frames);
    // Frames run in silence so far: a signal's sample i is read at frame
    // i + silentFrames().
    int64_t silentFrames() const { return silentFrames_; }
    // Events for the next run on the atom input `symbol`.
    void queue(const std::string& symbol, InputEvent event);
    // Events that every run from now on gives the atom input `symbol`,
    // after those queued for it.
    void repeat(const std::string& symbol, std::vector<InputEvent> events);
    InputEvent patchSetPath(const std::string& property, const std::string& path, int64_t frame = 0);
    InputEvent patchSetString(const std::string& property, const std::string& text);
    InputEvent patchGet(const std::string& property = "");
    InputEvent midi(int64_t frame, std::vector<uint8_t> bytes);

    void activate();
    void deactivate();
    // Runs `frames` frames (0 too), then the worker.
    void run(uint32_t frames);
    // Runs `total` frames in periods of `period`, giving the atom input
    // `symbol` the events of `timed`, whose frames count from the first
    // frame run here, each in the run that holds its frame.
    void runFor(int64_t total, uint32_t period, const std::string& symbol = "", std::vector<InputEvent> timed = {});

    // Everything written to the atom output `symbol` so far.
    const std::vector<OutputEvent>& output(const std::string& symbol) { return outputs_[symbol]; }

    // State through the plug-in's state interface, the path mapped against
    // `sessionFolder`: saved values by key URI.
    struct SavedValue {
        std::string type;
        std::vector<uint8_t> bytes;
    };
    std::map<std::string, SavedValue> save(const std::string& sessionFolder);
    int restore(const std::map<std::string, SavedValue>& values, const std::string& sessionFolder);

    // Whole runs and worker responses, for the tests that watch them.
    std::function<void()> beforeAudioCall;
    std::function<void()> afterAudioCall;

    int64_t framesRun() const { return framesRun_; }
    // Whether the threaded worker has taken every message scheduled so far.
    bool workerIdle();
    // Schedules the threaded worker refused for want of room in its queue.
    int refusedForRoom();
    // Whether a run left an atom output that is no sequence within the
    // capacity, or wrote past the capacity.
    bool writtenPastCapacity() const { return writtenPastCapacity_; }
    LilvInstance* instance() const { return instance_; }

private:
    struct Port {
        std::string symbol;
        bool isAudio = false, isControl = false, isAtom = false, isInput = false;
        float control = 0.0f;
        std::vector<float> signal;
        float afterSignal = 0.0f;
        std::vector<float> audio;
        std::vector<uint64_t> atomBuffer;  // 8-byte aligned
        std::vector<InputEvent> pending;
        std::vector<InputEvent> repeated;
    };
    Port* port(const std::string& symbol);
    InputEvent patchSet(const std::string& property, LV2_URID type, const std::string& value, int64_t frame);
    void prepareInput(Port& port, uint32_t frames);
    void collectOutput(Port& port);
    void runWorker();
    void deliverResponses();
    void workerThread();

    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);

    Lv2Host& host_;
    HostOptions options_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    std::vector<Port> ports_;
    std::map<std::string, std::vector<OutputEvent>> outputs_;
    std::vector<std::vector<uint8_t>> scheduled_;
    std::vector<std::vector<uint8_t>> responses_;
    // The threaded worker's queue and the responses of every worker mode,
    // each under its lock.
    std::mutex workMutex_;
    std::condition_variable workReady_;
    std::deque<std::vector<uint8_t>> threadQueue_;
    bool stopWorker_ = false;
    size_t queuedBytes_ = 0;
    int refusedForRoom_ = 0;
    std::mutex responseMutex_;
    std::thread worker_thread_;
    LV2_Worker_Schedule schedule_{};
    int32_t maxBlock_ = 8192;
    std::vector<LV2_Options_Option> optionList_;
    int64_t framesRun_ = 0;
    int64_t silentFrames_ = 0;
    bool silent_ = false;
    bool writtenPastCapacity_ = false;
    static constexpr uint8_t outputGuard = 0xAB;
};

class Lv2Host {
public:
    // Loads the bundle at `bundleFolder` (and nothing else).
    explicit Lv2Host(const std::string& bundleFolder);
    ~Lv2Host();

    std::unique_ptr<PluginInstance> instantiate(const std::string& uri, HostOptions options = {});

    LV2_URID map(const std::string& uri);
    std::string unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }
    // Everything the plug-ins wrote to the log, one entry per message; the
    // trace messages apart. Written under a lock, since instances on
    // several threads log; read once they have stopped.
    std::vector<std::string> log;
    std::vector<std::string> traces;
    LV2_Log_Log* logFeature() { return &log_; }
    // The world's node for a URI; the host owns it.
    LilvNode* node(const std::string& uri);

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static int printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list arguments);

    LilvWorld* world_ = nullptr;
    std::mutex logMutex_;
    // Mapped from the test's threads and the plug-in's: under a lock, and in
    // a deque, whose strings stay where they are.
    mutable std::mutex uridMutex_;
    std::map<std::string, LV2_URID> urids_;
    std::deque<std::string> uris_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
    LV2_Log_Log log_{};
    std::vector<LilvNode*> nodes_;
};

}  // namespace lv2_test
