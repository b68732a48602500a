/*
 * Joins a module instance to an LV2 host and carries its note file's path between patch messages,
 * saved state and the running plug-in. A load goes from scheduleLoad() to work(), which prepares a
 * Handover; workResponse(), or restore() on its own, puts it into the slot handedOver_, and
 * takeHandedOver() fetches it. Spent handovers wait on a list shared by the library until
 * drainMail() frees them. The exclusion guards that list and all module calls, and it is not
 * re-entrant, so each method either takes it or relies on its caller. takeFeatures() comes before
 * open(), which needs the sample rate settled there.
 */
#include "note_file_plugin.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>

#include <lv2/core/lv2_util.h>

#include "diagnostics_log.h"
#include "library_exclusion.h"
#include "worker_mail.h"

SE_EXPORT int32_t SE_CALL getModuleProperties(int32_t index, SEModuleInfo* info) noexcept;
SE_EXPORT SEHostBlock* SE_CALL makeModule(int32_t index, int32_t value, HostCallback callback,
                                          void* hostData) noexcept;

namespace lv2_adapter {
namespace {

// Handovers run() has taken, with the buffers their loads replaced: no
// module call can reach them any more, and the worker frees them. Under
// the exclusion.
Handover* retiredHandovers = nullptr;

// The path features that arrive with save() and restore().
struct PathFeatures {
    // A host may pass no list at all; otherwise a null entry ends it. An absent feature leaves its
    // pointer null, which the users of this struct test for.
    explicit PathFeatures(const LV2_Feature* const* features) {
        for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
            if (std::strcmp(features[i]->URI, LV2_STATE__mapPath) == 0) {
                mapPath = static_cast<const LV2_State_Map_Path*>(features[i]->data);
            } else if (std::strcmp(features[i]->URI, LV2_STATE__freePath) == 0) {
                freePath = static_cast<const LV2_State_Free_Path*>(features[i]->data);
            }
        }
    }
    // Gives back a path that mapPath made.
    void release(char* path) const {
        if (path == nullptr) {
            return;
        }
        if (freePath != nullptr) {
            freePath->free_path(freePath->handle, path);
        } else {
            std::free(path);
        }
    }
    const LV2_State_Map_Path* mapPath = nullptr;
    const LV2_State_Free_Path* freePath = nullptr;
};

}  // namespace

// Pushes onto the front of the list without allocating or freeing, so the audio thread can do it.
// The caller holds the exclusion.
void retire(Handover* handover) noexcept {
    handover->next = retiredHandovers;
    retiredHandovers = handover;
}

// Returns false when the map or the scheduler is missing; the other features are optional. The
// logger is set up before those checks so that a refusal can be reported even without a log
// feature: it then goes to stderr.
bool NoteFilePlugin::takeFeatures(const LV2_Feature* const* features, const char* parameterUri, double sampleRate) {
    sampleRate_ = sampleRate;
    const LV2_Options_Option* options = nullptr;
    LV2_Log_Log* log = nullptr;
    // Queried without the required flag, so that each missing one is
    // logged with its reason below.
    lv2_features_query(features, LV2_URID__map, &map_, false, LV2_URID__unmap, &unmap_, false,
                       LV2_WORKER__schedule, &scheduler_, false, LV2_LOG__log, &log, false, LV2_OPTIONS__options,
                       &options, false, nullptr);
    lv2_log_logger_init(&logger_, map_, log);
    // lilv and other hosts create an instance without the features it
    // requires: it is refused here, with the reason.
    if (map_ == nullptr) {
        lv2_log_error(&logger_, "vargo: the host gives no " LV2_URID__map "; the plug-in needs it\n");
        return false;
    }
    if (scheduler_ == nullptr) {
        lv2_log_error(&logger_, "vargo: the host gives no " LV2_WORKER__schedule
                                "; the plug-in loads and writes its note file through the worker\n");
        return false;
    }
    const struct {
        LV2_URID* urid;
        const char* uri;
    } mapped[] = {
        {&urids_.atomPath, LV2_ATOM__Path},         {&urids_.atomSequence, LV2_ATOM__Sequence},
        {&urids_.atomUrid, LV2_ATOM__URID},         {&urids_.atomObject, LV2_ATOM__Object},
        {&urids_.atomString, LV2_ATOM__String},     {&urids_.atomFloat, LV2_ATOM__Float},
        {&urids_.atomInt, LV2_ATOM__Int},           {&urids_.midiEvent, LV2_MIDI__MidiEvent},
        {&urids_.patchGet, LV2_PATCH__Get},         {&urids_.patchSet, LV2_PATCH__Set},
        {&urids_.patchProperty, LV2_PATCH__property}, {&urids_.patchValue, LV2_PATCH__value},
        {&urids_.noteFile, parameterUri},           {&urids_.sampleRate, LV2_PARAMETERS__sampleRate},
        {&urids_.maxBlockLength, LV2_BUF_SIZE__maxBlockLength},
    };
    for (const auto& entry : mapped) {
        *entry.urid = map_->map(map_->handle, entry.uri);
    }
    output_ = SequenceWriter(urids_.midiEvent);
    // The forge maps its types as it is made: here, not on the audio thread.
    lv2_atom_forge_init(&forge_, map_);

    // Any period gives the same notes, so the block-length bounds only say
    // what the host will do; the sample rate reaches the module.
    int32_t maxBlockLength = 0;
    // A zero key ends the list. An option counts only with the expected type, since its value is
    // read through a cast.
    for (const LV2_Options_Option* option = options; option != nullptr && option->key != 0; ++option) {
        if (option->key == urids_.sampleRate && option->type == urids_.atomFloat) {
            sampleRate_ = *static_cast<const float*>(option->value);
        } else if (option->key == urids_.maxBlockLength && option->type == urids_.atomInt) {
            maxBlockLength = *static_cast<const int32_t*>(option->value);
        }
    }
    if (maxBlockLength > 0) {
        lv2_log_trace(&logger_, "vargo: %g Hz, periods of up to %d frames; the module runs in blocks of %d on its own grid\n",
                      sampleRate_, static_cast<int>(maxBlockLength), static_cast<int>(gridBlockLength));
    } else {
        lv2_log_trace(&logger_, "vargo: %g Hz, periods of any length (the host gives no maximum); the module runs in blocks of %d on its own grid\n",
                      sampleRate_, static_cast<int>(gridBlockLength));
    }
    return true;
}

// A handover that was never taken still belongs to the slot and is freed here; an empty slot gives
// null, which delete accepts.
NoteFilePlugin::~NoteFilePlugin() { delete handedOver_.exchange(nullptr); }

host::ModuleEntries NoteFilePlugin::moduleEntries() noexcept {
    host::ModuleEntries entries;
    entries.getModuleProperties = &getModuleProperties;
    entries.makeModule = &makeModule;
    return entries;
}

bool NoteFilePlugin::open() {
    const ModuleCalls calls(*this);
    return module_.open(moduleEntries(), static_cast<float>(sampleRate_), gridBlockLength);
}

// Once run() is no longer called, nothing else asks for a drain, so what is still waiting is
// handled here.
void NoteFilePlugin::deactivate() { drainMail(); }

// The inner scope gives up the exclusion before drainMail() takes it again; a thread that already
// held it would spin for ever. Draining after close() also handles what the module posted while
// closing.
void NoteFilePlugin::cleanup() {
    {
        const ModuleCalls calls(*this);
        module_.close();
    }
    drainMail();
}

// Takes the exclusion and then, in Own mode, swaps in this plug-in's state. The destructor swaps
// again to put back what was there, and only then unlocks. mode_ must not change in between, or
// one of the two swaps would be missing.
NoteFilePlugin::ModuleCalls::ModuleCalls(NoteFilePlugin& plugin) noexcept : plugin_(plugin) {
    moduleExclusion.lock();
    if (plugin_.mode_ == Sequence::Own) {
        plugin_.swapOwnState();
    }
}

NoteFilePlugin::ModuleCalls::~ModuleCalls() {
    if (plugin_.mode_ == Sequence::Own) {
        plugin_.swapOwnState();
    }
    moduleExclusion.unlock();
}

// Zero chooses Shared, any other value Own, and choosing the present mode again does nothing. The
// exclusion is taken here, so the caller must not hold it or be inside a ModuleCalls scope.
void NoteFilePlugin::followSequenceControl() noexcept {
    int16_t value = 0;
    if (!sequence_.take(value)) {
        return;
    }
    const Sequence chosen = value == 0 ? Sequence::Shared : Sequence::Own;
    if (chosen != mode_) {
        const Exclusive exclusive;
        mode_ = chosen;
        sequenceChanged(chosen);
    }
}

// Needs the caller to hold the exclusion, because retire() does. The exchange empties the slot, so
// a handover is taken once, and its acquire order makes visible what another thread wrote into it.
// The object is retired rather than deleted, which keeps the freeing off the audio thread.
void NoteFilePlugin::takeHandedOver() noexcept {
    Handover* handover = handedOver_.exchange(nullptr, std::memory_order_acquire);
    if (handover == nullptr) {
        return;
    }
    setPath(handover->path);
    takeHandover(*handover);
    retire(handover);
    announcePending_ = true;
}

// The slot holds just the newest handover: if A still waits when B arrives, A is retired unused
// and B is taken. A is not deleted on the spot because workResponse() may be on the audio thread.
// The caller must not hold the exclusion, which is taken here for the list.
void NoteFilePlugin::handOver(Handover* handover) noexcept {
    Handover* superseded = handedOver_.exchange(handover, std::memory_order_acq_rel);
    if (superseded != nullptr) {
        const Exclusive exclusive;
        retire(superseded);
    }
}

// A refused request is kept in unscheduledLoad_ and tried again by finishRunWithNews(). The latest
// path wins: if A was refused and B is then accepted, the flag clears and A is forgotten.
void NoteFilePlugin::scheduleLoad(const char* path) noexcept {
    PathWork load;
    std::memcpy(load.path, path, strnlen(path, fixedTextSize - 1));
    loadUnscheduled_ = !schedule(&load, sizeof load);
    if (loadUnscheduled_) {
        std::memcpy(unscheduledLoad_, load.path, sizeof load.path);
    }
}

// Returns true for every patch:Get or patch:Set, even one turned down with a report, and false for
// an atom that is something else. Reports go through the worker, so nothing is formatted or logged
// here.
bool NoteFilePlugin::handlePatch(const LV2_Atom* atom, int64_t frame, SequenceWriter& replies) noexcept {
    if (atom->type != urids_.atomObject) {
        return false;
    }
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != urids_.patchGet && object->body.otype != urids_.patchSet) {
        return false;
    }
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, urids_.patchProperty, &property, urids_.patchValue, &value, 0);
    // A missing property, or one that is not a URID, becomes 0. Since 0 is no valid URID, the test
    // below keeps it from matching a noteFile that the host failed to map.
    const LV2_URID propertyUrid = property != nullptr && property->type == urids_.atomUrid
                                      ? reinterpret_cast<const LV2_Atom_URID*>(property)->body
                                      : 0;
    const bool aboutNoteFile = propertyUrid != 0 && propertyUrid == urids_.noteFile;
    if (object->body.otype == urids_.patchGet) {
        // A bare patch:Get asks for every property: the note file is the one.
        if (property == nullptr || aboutNoteFile) {
            announcePath(replies, frame);
        } else {
            report(Problem::UnknownProperty, propertyUrid);
        }
        return true;
    }
    if (!aboutNoteFile) {
        report(Problem::UnknownProperty, propertyUrid);
        return true;
    }
    if (value == nullptr || value->type != urids_.atomPath) {
        report(Problem::NotAPath, value != nullptr ? value->type : 0);
        return true;
    }
    const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    // The body need not end in a terminator, so the search stops at the atom's size and the copy
    // below adds one. A path of 399 bytes fits; one of 400 is refused rather than cut, as a cut
    // path would name another file.
    const size_t length = strnlen(text, value->size);
    if (length >= fixedTextSize) {
        report(Problem::PathTooLong, length);
        return true;
    }
    char path[fixedTextSize];
    std::memcpy(path, text, length);
    path[length] = '\0';
    setPath(path);
    pathSet(path_);
    return true;
}

// The caller guarantees that the path fits with its terminator. Passing path_ itself skips the
// copy but still publishes its present content for save().
void NoteFilePlugin::setPath(const char* path) noexcept {
    if (path != path_) {
        std::memmove(path_, path, std::strlen(path) + 1);
    }
    savedPath_.publish(path_);
}

// Builds the patch:Set on the stack. With a 399-byte path it takes 16 bytes for the object header,
// 8 and 16 for the property, 8 and 408 for the value: 456 of the 528 there are.
void NoteFilePlugin::announcePath(SequenceWriter& replies, int64_t frame) noexcept {
    uint8_t buffer[fixedTextSize + 128];
    // Setting a buffer changes the forge, so a copy is used and forge_ keeps just its mapped
    // types.
    LV2_Atom_Forge forge = forge_;
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame object;
    const LV2_Atom_Forge_Ref start = lv2_atom_forge_object(&forge, &object, 0, urids_.patchSet);
    lv2_atom_forge_key(&forge, urids_.patchProperty);
    lv2_atom_forge_urid(&forge, urids_.noteFile);
    lv2_atom_forge_key(&forge, urids_.patchValue);
    lv2_atom_forge_path(&forge, path_, static_cast<uint32_t>(std::strlen(path_)));
    lv2_atom_forge_pop(&forge, &object);
    if (start != 0) {
        replies.appendAtom(frame, reinterpret_cast<const LV2_Atom*>(buffer));
    }
}

// The host copies the message before it returns, so callers may pass one from their stack.
bool NoteFilePlugin::schedule(const void* message, uint32_t size) noexcept {
    return scheduler_->schedule_work(scheduler_->handle, size, message) == LV2_WORKER_SUCCESS;
}

void NoteFilePlugin::report(Problem problem, uint64_t value) noexcept {
    ReportWork message;
    message.problem = problem;
    message.value = value;
    schedule(&message, sizeof message);
}

// Reads the shared retired list, so the caller holds the exclusion; the answer is kept for
// finishRunWithNews().
void NoteFilePlugin::noteWorkerNews() noexcept { drainDue_ = workerMail.waiting() || retiredHandovers != nullptr; }

// Must run outside the exclusion: a host that renders offline may call work() from inside
// schedule_work(), and drainMail() would then wait for a lock its own thread holds.
void NoteFilePlugin::finishRunWithNews(const SequenceWriter& output) noexcept {
    if (loadUnscheduled_) {
        scheduleLoad(unscheduledLoad_);
    }
    if (drainDue_ && workerMail.requestDrain()) {
        const WorkHeader drain{WorkKind::DrainMail};
        // A request the host refuses is withdrawn, so that a later run can ask again.
        if (!schedule(&drain, sizeof drain)) {
            workerMail.withdrawDrainRequest();
        }
    }
    drainDue_ = false;
    // Both counters are running totals, and a report goes out when one has moved: 3 drops in one
    // run and 2 in the next are reported as 3, then 5.
    if (output.dropped() != droppedReported_) {
        droppedReported_ = output.dropped();
        report(Problem::DroppedEvents, droppedReported_);
    }
    if (workerMail.lost() != lostReported_) {
        lostReported_ = workerMail.lost();
        report(Problem::LostMail, lostReported_);
    }
}

// Mail is shared by the library, so a diagnostics line is written out by whichever instance drains
// it; other kinds go on with their stream key. The bytes of a line carry no terminator: the zeroed
// buffer supplies it, and a longer line is cut.
void NoteFilePlugin::mailHandler(void* context, MailKind kind, StreamKey stream, const char* bytes,
                                 uint16_t length) {
    if (kind == MailKind::DiagnosticsLine) {
        char line[fixedTextSize] = {};
        std::memcpy(line, bytes, length < fixedTextSize ? length : fixedTextSize - 1);
        appendToDiagnosticsLog(line);
        return;
    }
    static_cast<NoteFilePlugin*>(context)->handleMail(kind, stream, bytes, length);
}

void NoteFilePlugin::mailDone(void* context) { static_cast<NoteFilePlugin*>(context)->mailDrained(); }

// The caller must not hold the exclusion. The whole list is detached under the lock and freed
// after it, since freeing inside would keep other threads spinning. It can include handovers of
// other instances.
void NoteFilePlugin::drainMail() {
    workerMail.drain(&mailHandler, &mailDone, this);
    Handover* retired = nullptr;
    {
        const Exclusive exclusive;
        retired = retiredHandovers;
        retiredHandovers = nullptr;
    }
    while (retired != nullptr) {
        Handover* next = retired->next;
        delete retired;
        retired = next;
    }
}

// The unmap feature is optional and 0 stands for no URID; both give a placeholder, as the log's %s
// must not get null.
const char* NoteFilePlugin::uriOf(LV2_URID urid) const noexcept {
    const char* uri = unmap_ != nullptr && urid != 0 ? unmap_->unmap(unmap_->handle, urid) : nullptr;
    return uri != nullptr ? uri : "(none)";
}

void NoteFilePlugin::logReport(const ReportWork& message) {
    const LV2_URID urid = static_cast<LV2_URID>(message.value);
    switch (message.problem) {
    case Problem::NotAPath:
        lv2_log_error(&logger_, "vargo: a patch:Set of the note file must carry an atom:Path, not %s; ignored\n",
                      uriOf(urid));
        break;
    case Problem::PathTooLong:
        lv2_log_error(&logger_, "vargo: a note file path of %" PRIu64 " bytes is longer than the 399 the module holds; ignored\n",
                      message.value);
        break;
    case Problem::UnknownProperty:
        lv2_log_warning(&logger_, "vargo: the plug-in has no property %s; the patch message is ignored\n",
                        uriOf(urid));
        break;
    case Problem::DroppedEvents:
        lv2_log_warning(&logger_,
                        "vargo: %" PRIu64 " output events dropped so far: the host's output buffer was full\n",
                        message.value);
        break;
    case Problem::LostMail:
        lv2_log_error(&logger_,
                      "vargo: %" PRIu64 " notes, lines or file changes lost so far: the worker fell behind\n",
                      message.value);
        break;
    }
}

// Each message is checked for its size before it is read through a cast. A report of the wrong
// size is skipped, while a load of the wrong size is an error.
LV2_Worker_Status NoteFilePlugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                       uint32_t size, const void* data) {
    if (size < sizeof(WorkHeader)) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    switch (static_cast<const WorkHeader*>(data)->kind) {
    case WorkKind::DrainMail:
        drainMail();
        return LV2_WORKER_SUCCESS;
    case WorkKind::Report:
        if (size == sizeof(ReportWork)) {
            logReport(*static_cast<const ReportWork*>(data));
        }
        return LV2_WORKER_SUCCESS;
    case WorkKind::Load:
        if (size == sizeof(PathWork)) {
            // Made here, freed by the worker once run() has taken it.
            auto* handover = new (std::nothrow) Handover;
            if (handover == nullptr) {
                lv2_log_error(&logger_, "vargo: no memory to take the note file %s\n",
                              static_cast<const PathWork*>(data)->path);
                return LV2_WORKER_ERR_NO_SPACE;
            }
            std::memcpy(handover->path, static_cast<const PathWork*>(data)->path, fixedTextSize);
            handover->path[fixedTextSize - 1] = '\0';
            prepareHandover(*handover);
            LoadedWork loaded;
            loaded.handover = handover;
            // The response carries the pointer, and with success its ownership passes to
            // workResponse(). On failure nothing else knows the object, so it is deleted here.
            const LV2_Worker_Status status = respond(handle, sizeof loaded, &loaded);
            if (status != LV2_WORKER_SUCCESS) {
                delete handover;
            }
            return status;
        }
        return LV2_WORKER_ERR_UNKNOWN;
    default:
        return LV2_WORKER_ERR_UNKNOWN;
    }
}

// The size is tested first, as a shorter message could not be read as a header. From here the slot
// owns the handover.
LV2_Worker_Status NoteFilePlugin::workResponse(uint32_t size, const void* data) noexcept {
    if (size != sizeof(LoadedWork) || static_cast<const WorkHeader*>(data)->kind != WorkKind::Loaded) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
    handOver(static_cast<const LoadedWork*>(data)->handover);
    return LV2_WORKER_SUCCESS;
}

// Reads the published copy and not path_, because the host may save while run() is working. With
// no path set nothing is stored, which restore() meets as a missing value and accepts.
LV2_State_Status NoteFilePlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                      const LV2_Feature* const* features) {
    char path[fixedTextSize];
    savedPath_.read(path);
    if (path[0] == '\0') {
        return LV2_STATE_SUCCESS;
    }
    const PathFeatures paths(features);
    // The host's abstract path lets a session move with its files.
    char* abstract = paths.mapPath != nullptr ? paths.mapPath->abstract_path(paths.mapPath->handle, path) : nullptr;
    const char* saved = abstract != nullptr ? abstract : path;
    const LV2_State_Status status =
        store(handle, urids_.noteFile, saved, std::strlen(saved) + 1, urids_.atomPath,
              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    paths.release(abstract);
    return status;
}

// The path is read and the handover prepared on the calling thread, but path_ changes only when
// takeHandedOver() fetches the result. A missing value leaves the present file in place.
LV2_State_Status NoteFilePlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                         const LV2_Feature* const* features) {
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* value = retrieve(handle, urids_.noteFile, &size, &type, &flags);
    if (value == nullptr) {
        return LV2_STATE_SUCCESS;
    }
    if (type != urids_.atomPath) {
        lv2_log_error(&logger_, "vargo: the saved note file is a %s, not an atom:Path; not restored\n", uriOf(type));
        return LV2_STATE_ERR_BAD_TYPE;
    }
    const PathFeatures paths(features);
    char saved[fixedTextSize] = {};
    const size_t savedLength = strnlen(static_cast<const char*>(value), size);
    if (savedLength >= fixedTextSize) {
        lv2_log_error(&logger_, "vargo: the saved note file path is longer than 399 bytes; not restored\n");
        return LV2_STATE_ERR_UNKNOWN;
    }
    std::memcpy(saved, value, savedLength);
    char* absolute = paths.mapPath != nullptr ? paths.mapPath->absolute_path(paths.mapPath->handle, saved) : nullptr;
    const char* path = absolute != nullptr ? absolute : saved;
    // Checked again because mapping can lengthen the path: a 20-byte name under a 390-byte
    // directory no longer fits.
    const size_t length = std::strlen(path);
    if (length >= fixedTextSize) {
        lv2_log_error(&logger_, "vargo: the restored note file path %s is longer than 399 bytes; not restored\n", path);
        paths.release(absolute);
        return LV2_STATE_ERR_UNKNOWN;
    }
    auto* handover = new (std::nothrow) Handover;
    if (handover == nullptr) {
        paths.release(absolute);
        return LV2_STATE_ERR_UNKNOWN;
    }
    // The copy must come before release(), since path may point into the string given back.
    std::memcpy(handover->path, path, length + 1);
    paths.release(absolute);
    prepareHandover(*handover);
    handOver(handover);
    return LV2_STATE_SUCCESS;
}

namespace {

NoteFilePlugin* pluginOf(LV2_Handle instance) { return static_cast<NoteFilePlugin*>(instance); }

LV2_Worker_Status workEntry(LV2_Handle instance, LV2_Worker_Respond_Function respond,
                            LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    return pluginOf(instance)->work(respond, handle, size, data);
}

LV2_Worker_Status workResponseEntry(LV2_Handle instance, uint32_t size, const void* data) {
    return pluginOf(instance)->workResponse(size, data);
}

LV2_State_Status saveEntry(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                           uint32_t, const LV2_Feature* const* features) {
    return pluginOf(instance)->save(store, handle, features);
}

LV2_State_Status restoreEntry(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              uint32_t, const LV2_Feature* const* features) {
    return pluginOf(instance)->restore(retrieve, handle, features);
}

// The host uses these tables after the call that hands them out, so they have static storage. The
// null entry is the optional end_run.
const LV2_Worker_Interface workerInterface = {workEntry, workResponseEntry, nullptr};
const LV2_State_Interface stateInterface = {saveEntry, restoreEntry};

}  // namespace

const void* noteFilePluginExtensionData(const char* uri) {
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) {
        return &workerInterface;
    }
    if (std::strcmp(uri, LV2_STATE__interface) == 0) {
        return &stateInterface;
    }
    return nullptr;
}

}  // namespace lv2_adapter
