// What the two LV2 plug-ins share: the features they need, the note file
// as a patch parameter (an atom:Path answered by patch:Get and set by
// patch:Set), its state, the `sequence` control, the 64-sample grid, the
// hand-over of paths and buffers between the threads, the worker's common
// work and the reports that the worker writes to the host's log.
//
// Threads: run(), work_response() and everything they call are the audio
// thread's and do no allocation, OS lock, file access or system call. work()
// is the worker's; instantiate, activate, deactivate, cleanup, save and
// restore are the host's other threads. A DAW may run several instances at
// once on several threads: every module call and every touch of the
// library's hand-over state is made inside the library's exclusion
// (library_exclusion.h), through ModuleCalls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "control_port.h"
#include "fixed_text.h"
#include "module_instance.h"
#include "saved_path.h"
#include "sequence_writer.h"
#include "worker_mail.h"

namespace lv2_adapter {

// The module runs in blocks of this many samples on a grid of the
// plug-in's own timeline, whatever the host's period.
constexpr int32_t gridBlockLength = ModuleInstance::maxBlockLength;

struct Urids {
    LV2_URID atomPath, atomSequence, atomUrid, atomObject, atomString;
    LV2_URID midiEvent;
    LV2_URID patchGet, patchSet, patchProperty, patchValue;
    LV2_URID noteFile;  // the plug-in's own parameter
    LV2_URID sampleRate, maxBlockLength, atomFloat, atomInt;
};

// Something the audio thread saw go wrong, for the worker to report.
enum class Problem : uint32_t {
    NotAPath,         // a patch:Set of the note file with another type than atom:Path
    PathTooLong,      // longer than the module's 399 characters
    UnknownProperty,  // a patch message about another property
    DroppedEvents,    // output events that found no room, so far
    LostMail,         // worker records that found no room, so far
};

// The messages the audio thread and the worker send each other.
enum class WorkKind : uint32_t { Load, Loaded, DrainMail, Report };
struct WorkHeader {
    WorkKind kind;
};
struct ReportWork {
    WorkKind kind = WorkKind::Report;
    Problem problem = Problem::NotAPath;
    uint64_t value = 0;  // a count, or the URID of the property or type at fault
};
struct PathWork {
    WorkKind kind = WorkKind::Load;
    char path[fixedTextSize] = {};
};

// A note file handed to run() by the worker or by restore(): its path and,
// for the player, the notes read from it. Made and freed off the audio
// thread: once run() has taken it, it goes to the library's retired list,
// with the sequence buffer the load replaced, for the worker to free.
struct Handover {
    char path[fixedTextSize] = {};
    bool read = false;                   // whether the notes could be read
    std::unique_ptr<int8_t[]> notes;     // the sequence read, as the module's loader takes it
    int32_t length = 0;                  // the file's length
    size_t stored = 0;                   // notes read
    std::unique_ptr<int8_t[]> replaced;  // the buffer this load replaced
    Handover* next = nullptr;            // in the retired list
};
struct LoadedWork {
    WorkKind kind = WorkKind::Loaded;
    Handover* handover = nullptr;
};

// The `sequence` control: which state the module's calls see.
enum class Sequence : int16_t { Shared = 0, Own = 1 };

class NoteFilePlugin {
public:
    NoteFilePlugin(const NoteFilePlugin&) = delete;
    NoteFilePlugin& operator=(const NoteFilePlugin&) = delete;
    virtual ~NoteFilePlugin();

    // Reads the host's features and options; false, with a log line, when
    // one that the plug-in cannot do without is missing.
    bool takeFeatures(const LV2_Feature* const* features, const char* parameterUri, double sampleRate);
    // Makes and opens the module at the sample rate taken.
    bool open();

    void activate() noexcept { gridPhase_ = 0; }
    void deactivate();
    // Closes the module, and frees what waits for the worker.
    void cleanup();

    // The worker's side. Work common to both plug-ins is handled here; the
    // rest goes to workOn().
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);
    LV2_Worker_Status workResponse(uint32_t size, const void* data) noexcept;

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
    // Safe while run() goes on in another thread: the path restored reaches
    // run() the way a load from the worker does.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

protected:
    NoteFilePlugin() = default;

    // Holds the exclusion, with the state the `sequence` control chooses
    // in place, for the module calls of a scope.
    class ModuleCalls {
    public:
        explicit ModuleCalls(NoteFilePlugin& plugin) noexcept;
        ~ModuleCalls();
        ModuleCalls(const ModuleCalls&) = delete;
        ModuleCalls& operator=(const ModuleCalls&) = delete;

    private:
        NoteFilePlugin& plugin_;
    };

    // The module's library's entries, statically linked into the plug-in.
    static host::ModuleEntries moduleEntries() noexcept;

    // Swaps the module-wide state the module keeps with this instance's
    // own, around the calls of an `own` instance, inside the exclusion.
    virtual void swapOwnState() noexcept = 0;
    // Inside the exclusion, without the instance's state in place: the
    // instance moves between the module-wide state and its own.
    virtual void sequenceChanged(Sequence) noexcept {}
    // Inside ModuleCalls: the module takes a note file handed over.
    virtual void takeHandover(Handover& handover) noexcept = 0;
    // On the worker, a restoring thread: what a Handover of `path` holds
    // beside the path (the player reads the notes).
    virtual void prepareHandover(Handover&) {}

    // Reads the `sequence` port; inside the exclusion.
    void followSequenceControl() noexcept;
    // At a run's start, inside ModuleCalls: takes what the worker or
    // restore() handed over, announcing the path taken.
    void takeHandedOver() noexcept;

    // A patch message on the control input: patch:Get is answered at
    // `frame`, a valid patch:Set of the note file calls pathSet(); anything
    // else is reported. Answers false for an atom that is no patch message.
    bool handlePatch(const LV2_Atom* atom, int64_t frame, SequenceWriter& replies) noexcept;
    virtual void pathSet(const char* path) noexcept = 0;
    // Writes the note file's path as a patch:Set at `frame`.
    void announcePath(SequenceWriter& replies, int64_t frame) noexcept;
    // A load of `path` through the worker: one schedule_work, asked again at
    // the next run when the host's queue had no room.
    void scheduleLoad(const char* path) noexcept;

    // Sends a message to the worker; false when the host had no room.
    bool schedule(const void* message, uint32_t size) noexcept;
    void report(Problem problem, uint64_t value) noexcept;
    // Inside ModuleCalls, at the end of the run's module work: whether the
    // worker has mail to drain or memory to free.
    void noteWorkerNews() noexcept;
    // After ModuleCalls: asks once for a drain when there is news, and
    // reports newly dropped output events and lost mail.
    void finishRun(const SequenceWriter& output) noexcept {
        if (drainDue_ || output.dropped() != droppedReported_ || workerMail.lost() != lostReported_ ||
            loadUnscheduled_) {
            finishRunWithNews(output);
        }
    }

    // Handles the mail of the library (worker thread, or the host's thread
    // at deactivate and cleanup) other than diagnostics lines, which are
    // appended to the log here.
    virtual void handleMail(MailKind, StreamKey, const char*, uint16_t) {}
    // After a drain, still under its lock.
    virtual void mailDrained() {}
    // Drains the mail and frees what the module's calls retired.
    void drainMail();

    // Frames of the grid's current block that have passed, from 0 at
    // activate() and carried across runs.
    int32_t gridPhase_ = 0;

    Urids urids_{};
    LV2_URID_Map* map_ = nullptr;
    LV2_URID_Unmap* unmap_ = nullptr;
    LV2_Worker_Schedule* scheduler_ = nullptr;
    LV2_Log_Logger logger_{};
    LV2_Atom_Forge forge_{};
    double sampleRate_ = 44100.0;
    ModuleInstance module_;
    SequenceWriter output_;
    // Own until the host connects the port, as its default says.
    static constexpr float ownUntilConnected = 1.0f;
    ControlPort sequence_{-1, ControlPort::Pin::Enum, 0, 1, &ownUntilConnected};
    Sequence mode_ = Sequence::Own;
    // The note file's path as last set, answered by patch:Get; every
    // change goes through setPath(), so that save() finds it.
    char path_[fixedTextSize] = {};
    void setPath(const char* path) noexcept;
    bool announcePending_ = false;  // the path is announced at the next run()

private:
    static void mailHandler(void* context, MailKind kind, StreamKey stream, const char* bytes, uint16_t length);
    static void mailDone(void* context);
    // From the worker's response or restore(): the latest supersedes one
    // not yet taken, which is retired.
    void handOver(Handover* handover) noexcept;
    const char* uriOf(LV2_URID urid) const noexcept;
    void logReport(const ReportWork& report);
    void finishRunWithNews(const SequenceWriter& output) noexcept;

    std::atomic<Handover*> handedOver_{nullptr};
    SavedPath savedPath_;  // path_ as save() reads it
    char unscheduledLoad_[fixedTextSize] = {};
    bool loadUnscheduled_ = false;
    bool drainDue_ = false;
    uint64_t droppedReported_ = 0;
    uint64_t lostReported_ = 0;
};

// Inside the exclusion: a Handover that run() has taken, for the worker.
void retire(Handover* handover) noexcept;

// The plug-in descriptor's entries for a plug-in class derived from
// NoteFilePlugin, and its extension data.
const void* noteFilePluginExtensionData(const char* uri);

}  // namespace lv2_adapter
