/*
 * Loads one bundle with lilv and drives its plug-ins the way a host would, so that tests can feed
 * them signals and events and look at what comes back. The host object owns the world, the URID
 * table and the log, and the instances it creates refer to it, so it has to outlive them. Each run
 * fills the port buffers, calls the plug-in, collects its atom outputs, moves the timeline on and
 * then deals with the worker. Worker answers from every mode pass through one list, which the
 * thread calling run() empties. State is saved under URIs instead of URIDs, so saved values do not
 * depend on the host that made them.
 */
#include "lv2_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>

#include "effect_watch.h"

namespace lv2_test {

// The callbacks get `this` as their handle, so the host has to stay at one address for as long as
// a plug-in may call them. lilv takes a bundle as a directory URI ending in a slash, hence the
// slash added to a folder given without one.
Lv2Host::Lv2Host(const std::string& bundleFolder) {
    world_ = lilv_world_new();
    map_ = LV2_URID_Map{this, &mapUri};
    unmap_ = LV2_URID_Unmap{this, &unmapUrid};
    log_ = LV2_Log_Log{this, &printf, &vprintf};
    uris_.emplace_back();  // URID 0 is no URI
    const std::string folder = bundleFolder.back() == '/' ? bundleFolder : bundleFolder + "/";
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, folder.c_str());
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
}

Lv2Host::~Lv2Host() {
    // The nodes were made from the world, so they go first.
    for (LilvNode* n : nodes_) {
        lilv_node_free(n);
    }
    lilv_world_free(world_);
}

// Each call makes a new node, also for a URI asked for before, and keeps it until the host is
// destroyed. Callers must not free it. No lock is taken, so calls must not overlap, and
// instantiate() and the PluginInstance constructor both come through here.
LilvNode* Lv2Host::node(const std::string& uri) {
    nodes_.push_back(lilv_new_uri(world_, uri.c_str()));
    return nodes_.back();
}

// A URID is the index of its URI in uris_. With only the placeholder at index 0, the first URI
// mapped gets 1, the next new one 2, and asking again for the first gives 1 again. Entries are
// never removed, so a URID stays valid as long as the host does. The search and the insertion
// share one lock, or two threads could give the same URI two numbers.
LV2_URID Lv2Host::map(const std::string& uri) {
    const validator::HostWork hostWork;
    const std::lock_guard<std::mutex> lock(uridMutex_);
    auto found = urids_.find(uri);
    if (found != urids_.end()) {
        return found->second;
    }
    const LV2_URID urid = static_cast<LV2_URID>(uris_.size());
    uris_.push_back(uri);
    urids_[uri] = urid;
    return urid;
}

// Gives an empty string for a URID that was never handed out, where the plug-in's callback below
// gives a null pointer.
std::string Lv2Host::unmap(LV2_URID urid) const {
    const std::lock_guard<std::mutex> lock(uridMutex_);
    return urid < uris_.size() ? uris_[urid] : "";
}

LV2_URID Lv2Host::mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Lv2Host*>(handle)->map(uri); }

// Looks the URI up itself instead of calling unmap(), which returns a copy: a pointer into that
// copy would dangle on return. This one points into uris_ and stays good after the lock is
// released.
const char* Lv2Host::unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    const auto* host = static_cast<Lv2Host*>(handle);
    const std::lock_guard<std::mutex> lock(host->uridMutex_);
    return urid < host->uris_.size() ? host->uris_[urid].c_str() : nullptr;
}

int Lv2Host::printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Inside the class this name means the member below, so both log callbacks end in the same
    // place.
    const int written = vprintf(handle, type, format, arguments);
    va_end(arguments);
    return written;
}

// A message longer than 2047 characters is stored cut to that length, while the return value is
// still the full length, as vsnprintf reports it. Only the trace level goes to `traces`; errors,
// warnings and notes all go to `log`.
int Lv2Host::vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list arguments) {
    const validator::HostWork hostWork;
    auto* host = static_cast<Lv2Host*>(handle);
    char text[2048];
    const int written = std::vsnprintf(text, sizeof text, format, arguments);
    // Done before the log's lock is taken, so the URID lock and the log lock are not held together
    // here.
    const std::string level = host->unmap(type);
    const std::lock_guard<std::mutex> lock(host->logMutex_);
    (level == LV2_LOG__Trace ? host->traces : host->log).emplace_back(text);
    return written;
}

// Null means that the bundle has no plug-in of this URI. A plug-in that is found but refuses to be
// instantiated still gives an object, whose created() is false.
std::unique_ptr<PluginInstance> Lv2Host::instantiate(const std::string& uri, HostOptions options) {
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world_);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(plugins, node(uri));
    if (plugin == nullptr) {
        return nullptr;
    }
    return std::make_unique<PluginInstance>(*this, plugin, options);
}

PluginInstance::PluginInstance(Lv2Host& host, const LilvPlugin* plugin, HostOptions options)
    : host_(host), options_(options) {
    // Set before the plug-in is instantiated, since the schedule feature hands out this member's
    // address.
    schedule_ = LV2_Worker_Schedule{this, &scheduleWork};
    const LV2_URID intType = host_.map(LV2_ATOM__Int);
    const LV2_URID floatType = host_.map(LV2_ATOM__Float);
    static float sampleRate;
    sampleRate = static_cast<float>(options_.sampleRate);
    static int32_t sequenceSize;
    sequenceSize = static_cast<int32_t>(options_.outputCapacity);
    optionList_ = {
        {LV2_OPTIONS_INSTANCE, 0, host_.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, host_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock_},
        {LV2_OPTIONS_INSTANCE, 0, host_.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // These feature structs are locals and end with the constructor, but the data they point to
    // belongs to the host or to this instance.
    const LV2_Feature mapFeature{LV2_URID__map, host_.mapFeature()};
    const LV2_Feature unmapFeature{LV2_URID__unmap, host_.unmapFeature()};
    const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule_};
    const LV2_Feature logFeature{LV2_LOG__log, host_.logFeature()};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, optionList_.data()};
    // Unmap, log and options are given in every case; map and schedule only when the test's
    // options ask for them. The null pointer pushed last ends the list.
    std::vector<const LV2_Feature*> features = {&unmapFeature, &logFeature, &optionsFeature};
    if (options_.withMap) {
        features.push_back(&mapFeature);
    }
    if (options_.withWorker) {
        features.push_back(&scheduleFeature);
    }
    features.push_back(nullptr);
    instance_ = lilv_plugin_instantiate(plugin, options_.sampleRate, features.data());
    // After a refusal there are no ports, no worker interface and no thread. Such an object can
    // only be asked for created() and destroyed; activate() and run() need an instance.
    if (instance_ == nullptr) {
        return;
    }
    // Fetched before the thread starts, because workerThread() reads worker_ without a lock.
    worker_ = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    if (options_.worker == WorkerMode::Threaded) {
        worker_thread_ = std::thread(&PluginInstance::workerThread, this);
    }

    LilvNode* audioClass = host_.node(LV2_CORE__AudioPort);
    LilvNode* controlClass = host_.node(LV2_CORE__ControlPort);
    LilvNode* atomClass = host_.node(LV2_ATOM__AtomPort);
    LilvNode* inputClass = host_.node(LV2_CORE__InputPort);
    // Null when the plug-in designates no such port; the comparison in the loop then matches none
    // and every control keeps its default.
    const LilvPort* freeWheelingPort =
        lilv_plugin_get_port_by_designation(plugin, inputClass, host_.node(LV2_CORE__freeWheeling));
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    // The plug-in is given addresses inside these elements, so ports_ takes its final size here
    // and must not be resized later. The same goes for each port's audio and atom buffers.
    ports_.resize(count);
    std::vector<float> defaults(count);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* lilvPort = lilv_plugin_get_port_by_index(plugin, i);
        Port& p = ports_[i];
        p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, lilvPort));
        p.isAudio = lilv_port_is_a(plugin, lilvPort, audioClass);
        p.isControl = lilv_port_is_a(plugin, lilvPort, controlClass);
        p.isAtom = lilv_port_is_a(plugin, lilvPort, atomClass);
        p.isInput = lilv_port_is_a(plugin, lilvPort, inputClass);
        p.control = defaults[i];
        if (options_.freeWheeling && lilvPort == freeWheelingPort) {
            p.control = 1.0f;
        }
        if (p.isAudio) {
            p.audio.assign(static_cast<size_t>(maxBlock_), 0.0f);
            lilv_instance_connect_port(instance_, i, p.audio.data());
        } else if (p.isControl) {
            lilv_instance_connect_port(instance_, i, &p.control);
        } else if (p.isAtom) {
            // 8192 words of 8 bytes make 64 KiB, whatever outputCapacity says. For an output, the
            // part beyond the capacity is the guard area, so outputCapacity must not exceed 65536.
            p.atomBuffer.assign(65536 / 8, 0);
            lilv_instance_connect_port(instance_, i, p.atomBuffer.data());
        }
    }
}

// The thread calls into the instance, so it is joined before the instance is freed. Messages still
// queued are worked off first, see workerThread().
PluginInstance::~PluginInstance() {
    if (worker_thread_.joinable()) {
        {
            // The flag changes under the lock the waiting thread tests it with; otherwise the
            // notification could fall between its test and its wait and be lost.
            const std::lock_guard<std::mutex> lock(workMutex_);
            stopWorker_ = true;
        }
        workReady_.notify_one();
        worker_thread_.join();
    }
    if (instance_ != nullptr) {
        lilv_instance_free(instance_);
    }
}

// Null for an unknown symbol. The setters below then do nothing, so a misspelt symbol shows only
// in the plug-in's behaviour.
PluginInstance::Port* PluginInstance::port(const std::string& symbol) {
    for (Port& p : ports_) {
        if (p.symbol == symbol) {
            return &p;
        }
    }
    return nullptr;
}

// The port is connected to this very float, so the next run reads the new value without connecting
// again.
void PluginInstance::setControl(const std::string& symbol, float value) {
    if (Port* p = port(symbol)) {
        p->control = value;
    }
}

// Replaces the whole signal but does not restart it. Samples are still counted from the start of
// the timeline: a signal set after 1000 frames is first read at its sample 1000.
void PluginInstance::setSignal(const std::string& symbol, std::vector<float> samples, float after) {
    if (Port* p = port(symbol)) {
        p->signal = std::move(samples);
        p->afterSignal = after;
    }
}

// Events reach the plug-in in the order queued. Nothing sorts them, so the caller queues them by
// ascending frame.
void PluginInstance::queue(const std::string& symbol, InputEvent event) {
    if (Port* p = port(symbol)) {
        p->pending.push_back(std::move(event));
    }
}

// Replaces the earlier list, so an empty one ends the repetition.
void PluginInstance::repeat(const std::string& symbol, std::vector<InputEvent> events) {
    if (Port* p = port(symbol)) {
        p->repeated = std::move(events);
    }
}

namespace {

// Copies the 8-byte header and the body, without the padding that may follow; prepareInput() adds
// that when it places the event in a sequence.
std::vector<uint8_t> atomBytes(const LV2_Atom* atom) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(atom);
    return std::vector<uint8_t>(bytes, bytes + sizeof(LV2_Atom) + atom->size);
}

// A patch message being forged: an object of `otype`, then its properties.
class PatchForge {
public:
    // The forge keeps pointers to buffer_ and object_ until finish(), so a PatchForge must stay
    // where it was built. The whole message has to fit in the 4096 bytes.
    PatchForge(Lv2Host& host, const char* otype) {
        lv2_atom_forge_init(&forge, host.mapFeature());
        lv2_atom_forge_set_buffer(&forge, buffer_, sizeof buffer_);
        lv2_atom_forge_object(&forge, &object_, 0, host.map(otype));
    }
    InputEvent finish(int64_t frame) {
        // Closes the object before its bytes are copied out, so the result does not depend on this
        // buffer.
        lv2_atom_forge_pop(&forge, &object_);
        return InputEvent{frame, atomBytes(reinterpret_cast<const LV2_Atom*>(buffer_))};
    }
    LV2_Atom_Forge forge;

private:
    uint8_t buffer_[4096];
    LV2_Atom_Forge_Frame object_;
};

}  // namespace

InputEvent PluginInstance::patchSet(const std::string& property, LV2_URID type, const std::string& value,
                                    int64_t frame) {
    PatchForge patch(host_, LV2_PATCH__Set);
    lv2_atom_forge_key(&patch.forge, host_.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&patch.forge, host_.map(property));
    lv2_atom_forge_key(&patch.forge, host_.map(LV2_PATCH__value));
    // The forge adds a terminating NUL and counts it in the atom's size: a text of 5 characters
    // gives a body of 6 bytes.
    lv2_atom_forge_typed_string(&patch.forge, type, value.c_str(), static_cast<uint32_t>(value.size()));
    return patch.finish(frame);
}

InputEvent PluginInstance::patchSetPath(const std::string& property, const std::string& path, int64_t frame) {
    return patchSet(property, host_.map(LV2_ATOM__Path), path, frame);
}

InputEvent PluginInstance::patchSetString(const std::string& property, const std::string& text) {
    return patchSet(property, host_.map(LV2_ATOM__String), text, 0);
}

InputEvent PluginInstance::patchGet(const std::string& property) {
    PatchForge patch(host_, LV2_PATCH__Get);
    // Without a property the message is a bare patch:Get that names none.
    if (!property.empty()) {
        lv2_atom_forge_key(&patch.forge, host_.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&patch.forge, host_.map(property));
    }
    return patch.finish(0);
}

// Builds the atom by hand: three MIDI bytes become 11 bytes, the 8-byte header holding size 3 and
// then the data.
InputEvent PluginInstance::midi(int64_t frame, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> atom(sizeof(LV2_Atom) + bytes.size());
    LV2_Atom header{static_cast<uint32_t>(bytes.size()), host_.map(LV2_MIDI__MidiEvent)};
    std::memcpy(atom.data(), &header, sizeof header);
    std::memcpy(atom.data() + sizeof header, bytes.data(), bytes.size());
    return InputEvent{frame, atom};
}

// Frames of later output events count from 0 again. outputs_ is not cleared, so events from before
// a second activation stay ahead of the new ones.
void PluginInstance::activate() {
    lilv_instance_activate(instance_);
    framesRun_ = 0;
}

void PluginInstance::deactivate() { lilv_instance_deactivate(instance_); }

// Readies one port for a run of `frames` frames. Audio buffers hold maxBlock_ samples, so `frames`
// must not exceed 8192. Control ports need nothing, as setControl() writes straight to what the
// plug-in reads.
void PluginInstance::prepareInput(Port& p, uint32_t frames) {
    if (p.isAudio) {
        for (uint32_t i = 0; i < frames; ++i) {
            // The position in the signal is the timeline less the frames run in silence, so
            // silence delays a signal instead of swallowing part of it.
            const int64_t at = framesRun_ - silentFrames_ + i;
            const bool inSignal = at >= 0 && at < static_cast<int64_t>(p.signal.size());
            p.audio[i] = silent_ ? 0.0f : inSignal ? p.signal[static_cast<size_t>(at)] : at < 0 ? 0.0f : p.afterSignal;
        }
        return;
    }
    if (!p.isAtom) {
        return;
    }
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(p.atomBuffer.data());
    if (!p.isInput) {
        // Bytes past the capacity hold a pattern that a plug-in writing
        // past it would change.
        auto* bytes = reinterpret_cast<uint8_t*>(p.atomBuffer.data());
        std::memset(bytes + options_.outputCapacity, outputGuard, p.atomBuffer.size() * 8 - options_.outputCapacity);
        // Before the run an output's header states the room for its body, 8192 - 8 = 8184 bytes by
        // default. Type 0 is no URID, so a plug-in that leaves the port untouched is noticed in
        // collectOutput().
        sequence->atom.type = 0;
        sequence->atom.size = options_.outputCapacity - static_cast<uint32_t>(sizeof(LV2_Atom));
        return;
    }
    sequence->atom.type = host_.map(LV2_ATOM__Sequence);
    // An empty sequence already counts its 8-byte body header, so the first event lands 16 bytes
    // into the buffer.
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    const auto append = [&](const InputEvent& event) {
        auto* target = reinterpret_cast<uint8_t*>(p.atomBuffer.data()) + sizeof(LV2_Atom) + sequence->atom.size;
        const int64_t frames64 = event.frame;
        std::memcpy(target, &frames64, sizeof frames64);
        std::memcpy(target + sizeof frames64, event.atom.data(), event.atom.size());
        // Every event takes a multiple of 8 bytes. A three-byte MIDI message needs 8 for the time,
        // 8 for the header and 3 for the data, 19 in all, padded to 24: the size goes from 8 to 32
        // and the next event starts at byte 40.
        sequence->atom.size += lv2_atom_pad_size(static_cast<uint32_t>(sizeof frames64 + event.atom.size()));
    };
    for (const InputEvent& event : p.pending) {
        append(event);
    }
    for (const InputEvent& event : p.repeated) {
        append(event);
    }
    // Queued events are given once; the repeated ones stay for the next run.
    p.pending.clear();
}

// Has to come before run() moves framesRun_ on, since event frames are relative to the start of
// the run just made.
void PluginInstance::collectOutput(Port& p) {
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(p.atomBuffer.data());
    const auto* bytes = reinterpret_cast<const uint8_t*>(p.atomBuffer.data());
    for (size_t i = options_.outputCapacity; i < p.atomBuffer.size() * 8; ++i) {
        if (bytes[i] != outputGuard) {
            writtenPastCapacity_ = true;
        }
    }
    // Without a sequence that fits, its size cannot guide the walk below, so the run's events are
    // dropped and only the flag is left.
    if (sequence->atom.type != host_.map(LV2_ATOM__Sequence) ||
        sizeof(LV2_Atom) + sequence->atom.size > options_.outputCapacity) {
        writtenPastCapacity_ = true;
        return;
    }
    std::vector<OutputEvent>& events = outputs_[p.symbol];
    const LV2_URID patchSet = host_.map(LV2_PATCH__Set);
    const LV2_URID patchValue = host_.map(LV2_PATCH__value);
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        OutputEvent out;
        // An event at frame 10 of a run that began at 128 is kept as frame 138.
        out.frame = framesRun_ + event->time.frames;
        out.type = host_.unmap(event->body.type);
        const auto* body = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
        out.body.assign(body, body + event->body.size);
        // Any object has the type atom:Object; what kind of message it is stands in its otype.
        // Other events keep empty patch fields.
        if (event->body.type == host_.map(LV2_ATOM__Object) &&
            reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype == patchSet) {
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(reinterpret_cast<const LV2_Atom_Object*>(&event->body), patchValue, &value, 0);
            if (value != nullptr) {
                out.patchValueType = host_.unmap(value->type);
                out.patchValue = std::string(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
            }
        }
        events.push_back(out);
    }
}

// The hooks enclose only the plug-in's own call, not the filling and reading of buffers.
// framesRun_ moves on before the worker is served, so during a response framesRun() already gives
// the first frame of the next run.
void PluginInstance::run(uint32_t frames) {
    for (Port& p : ports_) {
        prepareInput(p, frames);
    }
    if (beforeAudioCall) {
        beforeAudioCall();
    }
    lilv_instance_run(instance_, frames);
    if (afterAudioCall) {
        afterAudioCall();
    }
    for (Port& p : ports_) {
        if (p.isAtom && !p.isInput) {
            collectOutput(p);
        }
    }
    framesRun_ += frames;
    runWorker();
}

void PluginInstance::runSilent(uint32_t frames) {
    silent_ = true;
    run(frames);
    silent_ = false;
    // Added only after the run. With 64 frames of signal and then 64 silent ones, the next run
    // starts at timeline frame 128 and reads sample 128 - 64 = 64, just where the signal stopped.
    silentFrames_ += frames;
}

// The last run is shortened to fit: 150 frames in periods of 64 run as 64, 64 and 22, and an event
// at frame 70 arrives in the second run at frame 6. `timed` must be in ascending order, since the
// walk stops at the first event beyond the period. Events at or after `total` are not given, and
// `period` must be above 0.
void PluginInstance::runFor(int64_t total, uint32_t period, const std::string& symbol, std::vector<InputEvent> timed) {
    size_t next = 0;
    for (int64_t done = 0; done < total;) {
        const uint32_t frames = static_cast<uint32_t>(std::min<int64_t>(period, total - done));
        for (; next < timed.size() && timed[next].frame < done + frames; ++next) {
            InputEvent event = timed[next];
            event.frame -= done;
            queue(symbol, event);
        }
        run(frames);
        done += frames;
    }
}

void PluginInstance::runWorker() {
    // A response may schedule more work, so this goes on until nothing new has come. Swapping the
    // list out first keeps such additions from disturbing the loop over it.
    while (!scheduled_.empty()) {
        std::vector<std::vector<uint8_t>> work;
        work.swap(scheduled_);
        for (const std::vector<uint8_t>& message : work) {
            worker_->work(lilv_instance_get_handle(instance_), &respond, this, static_cast<uint32_t>(message.size()),
                          message.data());
        }
        deliverResponses();
    }
    // In the other two modes scheduled_ stays empty and the loop is skipped, so their responses
    // are delivered here.
    deliverResponses();
}

void PluginInstance::deliverResponses() {
    std::vector<std::vector<uint8_t>> answers;
    {
        const std::lock_guard<std::mutex> lock(responseMutex_);
        // The lock is held only for the swap. A plug-in may schedule work from work_response, and
        // with InsideSchedule that leads to respond() on this same thread, which would block on a
        // lock still held here.
        answers.swap(responses_);
    }
    for (const std::vector<uint8_t>& answer : answers) {
        // Responses count as audio calls, so each has the hooks around it just as run() does.
        if (beforeAudioCall) {
            beforeAudioCall();
        }
        worker_->work_response(lilv_instance_get_handle(instance_), static_cast<uint32_t>(answer.size()),
                               answer.data());
        if (afterAudioCall) {
            afterAudioCall();
        }
    }
}

void PluginInstance::workerThread() {
    for (;;) {
        std::vector<uint8_t> message;
        {
            std::unique_lock<std::mutex> lock(workMutex_);
            workReady_.wait(lock, [this] { return stopWorker_ || !threadQueue_.empty(); });
            // An empty queue after the wait means that stopping was asked for. While messages
            // remain they are worked off, even with stopWorker_ set.
            if (threadQueue_.empty()) {
                return;
            }
            message = std::move(threadQueue_.front());
            threadQueue_.pop_front();
            // A message frees its room when it is taken, not when its work is done.
            queuedBytes_ -= message.size();
        }
        // Called without the lock, so that scheduleWork() on the audio side need not wait for the
        // work to end.
        worker_->work(lilv_instance_get_handle(instance_), &respond, this, static_cast<uint32_t>(message.size()),
                      message.data());
    }
}

// True does not mean finished: the last message taken may still be in work, and its response may
// come later.
bool PluginInstance::workerIdle() {
    const std::lock_guard<std::mutex> lock(workMutex_);
    return threadQueue_.empty();
}

int PluginInstance::refusedForRoom() {
    const std::lock_guard<std::mutex> lock(workMutex_);
    return refusedForRoom_;
}

// The data is copied wherever the work is put off; only InsideSchedule passes the plug-in's own
// pointer on.
LV2_Worker_Status PluginInstance::scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    const validator::HostWork hostWork;
    auto* self = static_cast<PluginInstance*>(handle);
    // These refusals come first in any mode, count down this instance's copy of the options and
    // are not part of refusedForRoom().
    if (self->options_.refusedSchedules > 0) {
        --self->options_.refusedSchedules;
        return LV2_WORKER_ERR_NO_SPACE;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (self->options_.worker) {
    case WorkerMode::AfterRun:
        self->scheduled_.emplace_back(bytes, bytes + size);
        break;
    case WorkerMode::InsideSchedule:
        self->worker_->work(lilv_instance_get_handle(self->instance_), &respond, self, size, data);
        break;
    case WorkerMode::Threaded: {
        const std::lock_guard<std::mutex> lock(self->workMutex_);
        // With a bound of 100 bytes and 60 waiting, a message of 40 just fits and one of 41 is
        // refused.
        if (self->options_.workerQueueBytes != 0 && self->queuedBytes_ + size > self->options_.workerQueueBytes) {
            ++self->refusedForRoom_;
            return LV2_WORKER_ERR_NO_SPACE;
        }
        self->queuedBytes_ += size;
        self->threadQueue_.emplace_back(bytes, bytes + size);
        self->workReady_.notify_one();
        break;
    }
    }
    return LV2_WORKER_SUCCESS;
}

// Reached from the worker thread or from the thread in run(), depending on the mode. It only
// stores a copy; deliverResponses() hands it to the plug-in later.
LV2_Worker_Status PluginInstance::respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    const validator::HostWork hostWork;
    auto* self = static_cast<PluginInstance*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::lock_guard<std::mutex> lock(self->responseMutex_);
    self->responses_.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

namespace {

struct SessionPaths {
    std::string folder;
    static char* abstractPath(LV2_State_Map_Path_Handle handle, const char* absolute) {
        const std::string& folder = static_cast<SessionPaths*>(handle)->folder;
        std::string path = absolute;
        // The slash is part of the prefix, so that for the folder /a/song the path /a/song2/x is
        // left alone while /a/song/x becomes x. The folder is therefore expected without a slash
        // at its end. Paths outside it stay absolute.
        if (path.rfind(folder + "/", 0) == 0) {
            path = path.substr(folder.size() + 1);
        }
        // Allocated with malloc by strdup, so the receiver releases it with free().
        return strdup(path.c_str());
    }
    static char* absolutePath(LV2_State_Map_Path_Handle handle, const char* abstract) {
        const std::string& folder = static_cast<SessionPaths*>(handle)->folder;
        // The reverse: x becomes /a/song/x, and a path that was left absolute comes back
        // unchanged.
        const std::string path = abstract[0] == '/' ? std::string(abstract) : folder + "/" + abstract;
        return strdup(path.c_str());
    }
};

struct Store {
    Lv2Host* host;
    std::map<std::string, PluginInstance::SavedValue>* values;
    static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t) {
        auto* self = static_cast<Store*>(handle);
        const auto* bytes = static_cast<const uint8_t*>(value);
        (*self->values)[self->host->unmap(key)] = {self->host->unmap(type), std::vector<uint8_t>(bytes, bytes + size)};
        return LV2_STATE_SUCCESS;
    }
    // Null for a key that was not saved, with the out parameters left as they were. Otherwise the
    // pointer leads into the stored value and holds only as long as the map it came from.
    static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
        auto* self = static_cast<Store*>(handle);
        auto found = self->values->find(self->host->unmap(key));
        if (found == self->values->end()) {
            return nullptr;
        }
        *size = found->second.bytes.size();
        *type = self->host->map(found->second.type);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.bytes.data();
    }
};

}  // namespace

namespace {

// What save() and restore() are given: the session's path mapping, the
// values, the plug-in's state interface.
struct StateCall {
    // The members point at one another, from the feature to the mapping to the paths, so a copy
    // would still refer to the original. save() and restore() each keep one as a local for a
    // single call. Both need a plug-in that offers the state interface.
    StateCall(Lv2Host& host, LilvInstance* instance, const std::string& sessionFolder,
              std::map<std::string, PluginInstance::SavedValue>& values)
        : paths{sessionFolder},
          mapPath{&paths, &SessionPaths::abstractPath, &SessionPaths::absolutePath},
          mapPathFeature{LV2_STATE__mapPath, &mapPath},
          store{&host, &values},
          state(static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface))),
          handle(lilv_instance_get_handle(instance)) {}
    SessionPaths paths;
    LV2_State_Map_Path mapPath;
    LV2_Feature mapPathFeature;
    const LV2_Feature* features[2] = {&mapPathFeature, nullptr};
    Store store;
    const LV2_State_Interface* state;
    LV2_Handle handle;
};

}  // namespace

std::map<std::string, PluginInstance::SavedValue> PluginInstance::save(const std::string& sessionFolder) {
    std::map<std::string, SavedValue> values;
    StateCall call(host_, instance_, sessionFolder, values);
    call.state->save(call.handle, &Store::store, &call.store, LV2_STATE_IS_POD, call.features);
    return values;
}

int PluginInstance::restore(const std::map<std::string, SavedValue>& values, const std::string& sessionFolder) {
    // Store holds a pointer to a map it may change, so it works on a copy, which lives until the
    // plug-in's restore has returned.
    auto copy = values;
    StateCall call(host_, instance_, sessionFolder, copy);
    return call.state->restore(call.handle, &Store::retrieve, &call.store, LV2_STATE_IS_POD, call.features);
}

}  // namespace lv2_test
