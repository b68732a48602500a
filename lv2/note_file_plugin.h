// What the two LV2 plug-ins share: the features they need, the note file
// as a patch parameter (an atom:Path answered by patch:Get and set by
// patch:Set), its state, the 64-sample grid, the worker's common work and
// the reports that the worker writes to the host's log.
//
// Threads: run(), work_response() and everything they call are the audio
// thread's and do no allocation, lock, file access or system call. work()
// is the worker's; instantiate, activate, deactivate, cleanup, save and
// restore are the host's other threads.
#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "fixed_text.h"
#include "hosted_module.h"
#include "saved_path.h"
#include "sequence_writer.h"
#include "worker_mail.h"

namespace lv2_adapter {

// The module runs in blocks of this many samples on a grid of the
// plug-in's own timeline, whatever the host's period.
constexpr int32_t gridBlockLength = HostedModule::maxBlockLength;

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
enum class WorkKind : uint32_t { Load, Loaded, FreeBuffer, DrainMail, Report };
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

class NoteFilePlugin {
public:
    NoteFilePlugin(const NoteFilePlugin&) = delete;
    NoteFilePlugin& operator=(const NoteFilePlugin&) = delete;
    virtual ~NoteFilePlugin() = default;

    // Reads the host's features and options; false, with a log line, when
    // one that the plug-in cannot do without is missing.
    bool takeFeatures(const LV2_Feature* const* features, const char* parameterUri, double sampleRate);
    // Opens the module at the sample rate taken.
    virtual bool open() = 0;

    void activate() noexcept { gridPhase_ = 0; }

    // The worker's side. Work common to both plug-ins is handled here; the
    // rest goes to workOn().
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);
    virtual LV2_Worker_Status workResponse(uint32_t size, const void* data) noexcept = 0;

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

protected:
    NoteFilePlugin() = default;

    // A patch message on the control input: patch:Get is answered at
    // `frame`, a valid patch:Set of the note file calls pathSet(); anything
    // else is reported. Answers false for an atom that is no patch message.
    bool handlePatch(const LV2_Atom* atom, int64_t frame, SequenceWriter& replies) noexcept;
    virtual void pathSet(const char* path) noexcept = 0;
    // Writes the note file's path as a patch:Set at `frame`.
    void announcePath(SequenceWriter& replies, int64_t frame) noexcept;

    // Sends a message to the worker; false when the host had no room.
    bool schedule(const void* message, uint32_t size) noexcept;
    void report(Problem problem, uint64_t value) noexcept;
    // At the end of run(): asks for the worker to drain the mail and
    // reports newly dropped output events and lost mail.
    void finishRun(const SequenceWriter& output) noexcept {
        if (!workerMail.empty() || output.dropped() != droppedReported_ || workerMail.lost() != lostReported_) {
            finishRunWithNews(output);
        }
    }

    // Worker work that only one plug-in has.
    virtual LV2_Worker_Status workOn(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                     uint32_t size, const void* data) = 0;
    // A path restored from a session: read (by the player) or opened (by
    // the recorder) for the next run().
    virtual void pathRestored(const char* path) = 0;
    // Handles the mail of the library's ring (worker thread, or the host's
    // thread at deactivate and cleanup) other than diagnostics lines, which
    // are appended to the log here.
    virtual void handleMail(MailKind, const char*, uint16_t) {}
    // After a drain, still under its lock.
    virtual void mailDrained() {}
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
    HostedModule module_;
    SequenceWriter output_;
    // The note file's path as last set, answered by patch:Get; every
    // change goes through setPath(), so that save() finds it.
    char path_[fixedTextSize] = {};
    void setPath(const char* path) noexcept;
    bool announcePending_ = false;  // the path is announced at the next run()

private:
    static void mailHandler(void* context, MailKind kind, const char* bytes, uint16_t length);
    static void mailDone(void* context);
    const char* uriOf(LV2_URID urid) const noexcept;
    void logReport(const ReportWork& report);
    void finishRunWithNews(const SequenceWriter& output) noexcept;

    SavedPath savedPath_;  // path_ as save() reads it
    uint64_t droppedReported_ = 0;
    uint64_t lostReported_ = 0;
};

// The plug-in descriptor's entries for a plug-in class derived from
// NoteFilePlugin, and its extension data.
const void* noteFilePluginExtensionData(const char* uri);

}  // namespace lv2_adapter
