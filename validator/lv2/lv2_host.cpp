/*
 * Drives one plug-in instance through its audio calls and judges what it leaves on its outputs.
 * The constructor offers the features, instantiates the plug-in and connects its ports to buffers
 * the instance owns. From then on run() fills the inputs, marks the outputs, calls the plug-in,
 * checks the marks, and then has the worker's jobs done and their responses delivered. Input comes
 * from functions of seed, port and frame, and framesRun_ places each run on that timeline. The
 * URID table, the work queue and the response list each have a mutex, since a worker thread may
 * use them while a run goes on.
 */
#include "lv2_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>

#include "effect_watch.h"

namespace validator::lv2 {
namespace {

// Counted per thread, so a URID mapped by the worker thread during a run is not taken for one
// mapped in the audio call. Work done inside schedule_work runs on the audio thread and does
// count.
thread_local int audioCallDepth = 0;

constexpr size_t guardSamples = 64;
constexpr uint8_t guardByte = 0xA5;
constexpr size_t guardBytes = 256;
// Compared by its bytes, so any write that changes the bits shows, whatever value it leaves.
const float guardValue = 12345.678f;

// A NaN of a pattern of its own.
float unwrittenValue() {
    // Copied bit by bit to keep the pattern. A NaN compares unequal even to itself, so the checks
    // must look for it with memcmp, not with ==.
    const uint32_t bits = 0x7fc0dead;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
// A limit for each of the two fault lists, not for both together.
constexpr size_t maxKeptFaults = 12;

// A sample of the input signal of input number `input` at frame `frame`: a
// tone of its own plus a little noise, the same at that frame in any run.
float inputSample(uint32_t seed, size_t input, int64_t frame) {
    // Seed and input number set the pitch: seed 1 and input 0 give 0.01 * (0 + 1 + 1) = 0.02
    // radians a frame. Seeds that are equal modulo 7 share their tones and differ in the noise
    // alone.
    const double tone = std::sin(static_cast<double>(frame) * 0.01 * static_cast<double>(input + 1 + seed % 7));
    // Unsigned arithmetic wraps by definition, so the hash is the same in every run and on every
    // thread, with no generator state to carry from one period to the next.
    uint64_t hash = static_cast<uint64_t>(frame) * 0x9E3779B97F4A7C15ull + (seed + 1) * 0xBF58476D1CE4E5B9ull + input;
    hash ^= hash >> 31;
    hash *= 0x94D049BB133111EBull;
    hash ^= hash >> 29;
    // The top 24 bits, scaled to -0.5 up to just under 0.5. With the factors below, a sample stays
    // within 0.5 + 0.05 = 0.55 of zero.
    const double noise = static_cast<double>(hash >> 40) / static_cast<double>(1ull << 24) - 0.5;
    return static_cast<float>(0.5 * tone + 0.1 * noise);
}

// The MIDI of the input at `frame`: a note on every `spacing` frames, its
// note-off half-way to the next.
constexpr int64_t noteSpacing = 2400;
// Fills `message` only when it returns true. With seed 1, frame 2399 is shifted to 2400: phase 0,
// a note-on for note 48 + 1 = 49. Frame 3599 is shifted to 3600: phase 1200, the note-off. Both
// divide to 1 by the spacing, so a note-off names the same note as its note-on. Notes run from 48
// to 71 and then start again.
bool midiAt(uint32_t seed, int64_t frame, uint8_t message[3]) {
    const int64_t shifted = frame + static_cast<int64_t>(seed % 997);
    const int64_t phase = shifted % noteSpacing;
    if (phase != 0 && phase != noteSpacing / 2) {
        return false;
    }
    const uint8_t note = static_cast<uint8_t>(48 + (shifted / noteSpacing) % 24);
    message[0] = phase == 0 ? 0x90 : 0x80;
    message[1] = note;
    message[2] = phase == 0 ? 100 : 0;
    return true;
}

}  // namespace

bool insideAudioCall() { return audioCallDepth > 0; }

const char* workerStyleName(WorkerStyle style) {
    switch (style) {
    case WorkerStyle::AfterRun:
        return "after run()";
    case WorkerStyle::InsideSchedule:
        return "inside schedule_work";
    case WorkerStyle::Threaded:
        return "in a thread";
    }
    return "";
}

// Both features carry `this` as their handle, so the table must stay where it is and outlive the
// instances that were given them.
Urids::Urids() {
    map_ = LV2_URID_Map{this, &mapUri};
    unmap_ = LV2_URID_Unmap{this, &unmapUrid};
    uris_.emplace_back();  // URID 0 is no URI
}

// Gives a URI the same number each time, taking the next free one when it is new: the first URI
// mapped gets 1.
LV2_URID Urids::map(const char* uri) {
    const HostWork hostWork;
    if (insideAudioCall()) {
        ++mapsInAudio_;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = urids_.find(uri);
    if (found != urids_.end()) {
        return found->second;
    }
    // The number is the string's index in uris_, so both containers must grow together under the
    // one lock, and nothing may be removed from uris_.
    const auto urid = static_cast<LV2_URID>(uris_.size());
    uris_.emplace_back(uri);
    urids_.emplace(uri, urid);
    return urid;
}

// Null for 0 and for a number never given out. The pointer stays good after the lock is released,
// because strings are only appended and a deque does not move its elements then.
const char* Urids::unmap(LV2_URID urid) const {
    const HostWork hostWork;
    const std::lock_guard<std::mutex> lock(mutex_);
    return urid > 0 && urid < uris_.size() ? uris_[urid].c_str() : nullptr;
}

LV2_URID Urids::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    // The null test comes first because map() makes a std::string of the pointer, which must not
    // be null.
    return uri == nullptr ? 0 : static_cast<Urids*>(handle)->map(uri);
}

const char* Urids::unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<Urids*>(handle)->unmap(urid);
}

// Leaves created() false, with no ports and no worker, when the plug-in does not instantiate.
// info_ is a copy, and the ports point into it, so they do not depend on the caller's `info`.
Instance::Instance(World& world, const LilvPlugin* plugin, const PluginInfo& info, Urids& urids, HostSettings settings)
    : info_(info), urids_(urids), settings_(std::move(settings)) {
    // Mapped here once, so that filling and checking ports needs no lookup by URI for these types.
    sequenceType_ = urids_.map(LV2_ATOM__Sequence);
    chunkType_ = urids_.map(LV2_ATOM__Chunk);
    midiType_ = urids_.map(LV2_MIDI__MidiEvent);
    pathType_ = urids_.map(LV2_ATOM__Path);
    if (settings_.stateFolder.empty()) {
        settings_.stateFolder = std::filesystem::current_path().string();
    }
    schedule_ = LV2_Worker_Schedule{this, &scheduleWork};
    logFeature_ = LV2_Log_Log{this, &logPrintf, &logVprintf};
    // Makes the folders above the path but not the file itself. The string comes from strdup, so
    // it has to be released with free, as freePath_ does.
    makePath_ = LV2_State_Make_Path{
        this, [](LV2_State_Make_Path_Handle handle, const char* path) -> char* {
            const HostWork hostWork;
            const auto* self = static_cast<Instance*>(handle);
            const std::filesystem::path made = std::filesystem::path(self->settings_.stateFolder) / path;
            std::error_code ignored;
            std::filesystem::create_directories(made.parent_path(), ignored);
            return strdup(made.string().c_str());
        }};
    freePath_ = LV2_State_Free_Path{nullptr, [](LV2_State_Free_Path_Handle, char* path) { std::free(path); }};

    // The options hold pointers to these members, not values, so the members are set before the
    // table and must live as long as the instance.
    sampleRate_ = static_cast<float>(settings_.sampleRate);
    minBlock_ = static_cast<int32_t>(settings_.minBlock);
    maxBlock_ = static_cast<int32_t>(settings_.maxBlock);
    nominalBlock_ = static_cast<int32_t>(settings_.nominalBlock);
    sequenceSize_ = static_cast<int32_t>(settings_.atomCapacity);
    const LV2_URID intType = urids_.map(LV2_ATOM__Int);
    const LV2_URID floatType = urids_.map(LV2_ATOM__Float);
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &sampleRate_},
        {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
         &nominalBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &sequenceSize_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // A null pointer marks a feature that carries no data: its presence in the list is the whole
    // message.
    const std::pair<const char*, void*> offered[] = {
        {LV2_URID__map, urids_.mapFeature()},
        {LV2_URID__unmap, urids_.unmapFeature()},
        {LV2_OPTIONS__options, options_.data()},
        {LV2_LOG__log, &logFeature_},
        {LV2_WORKER__schedule, &schedule_},
        {LV2_STATE__makePath, &makePath_},
        {LV2_STATE__freePath, &freePath_},
        {LV2_STATE__loadDefaultState, nullptr},
        {LV2_BUF_SIZE__boundedBlockLength, nullptr},
        // Promised only to a plug-in that requires them: the checks then
        // keep to them.
        {LV2_BUF_SIZE__fixedBlockLength, nullptr},
        {LV2_BUF_SIZE__powerOf2BlockLength, nullptr},
    };
    for (const auto& [uri, data] : offered) {
        // True for what is offered to every plug-in, false for the two block-length features that
        // go only to one requiring them. A withheld feature is left out in either case.
        const bool promise = std::strcmp(uri, LV2_BUF_SIZE__fixedBlockLength) != 0 &&
                             std::strcmp(uri, LV2_BUF_SIZE__powerOf2BlockLength) != 0;
        if (settings_.withheld.count(uri) == 0 && (promise || info_.requires(uri))) {
            featureList_.push_back(LV2_Feature{uri, data});
        }
    }
    // Pointers are taken only once featureList_ is complete, since a push_back that reallocates
    // would leave earlier ones dangling. The null after them ends the array, as LV2 expects.
    for (const LV2_Feature& feature : featureList_) {
        features_.push_back(&feature);
    }
    features_.push_back(nullptr);

    instance_ = lilv_plugin_instantiate(plugin, settings_.sampleRate, features_.data());
    if (instance_ == nullptr) {
        return;
    }
    worker_ = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    state_ = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    // An interface lacking either function is reported and then treated as none, so the later
    // calls need not test the two pointers. end_run is optional and is tested where it is called.
    if (worker_ != nullptr && (worker_->work == nullptr || worker_->work_response == nullptr)) {
        fault("its worker interface lacks work() or work_response()");
        worker_ = nullptr;
    }
    // Started after worker_ is settled, because the thread calls through it without a lock.
    if (worker_ != nullptr && settings_.worker == WorkerStyle::Threaded) {
        workerThread_ = std::thread(&Instance::workerThread, this);
    }
    if (info_.loadsDefaultState && settings_.withheld.count(LV2_STATE__loadDefaultState) == 0) {
        // Null when the world holds no state for this plug-in, which then keeps its own start
        // values. No port-setting callback is passed, so port values in the state are not applied;
        // the ports below start from their declared defaults.
        if (LilvState* state = lilv_state_new_from_world(world.lilv(), urids_.mapFeature(),
                                                         lilv_plugin_get_uri(plugin))) {
            lilv_state_restore(state, instance_, nullptr, nullptr, 0, features_.data());
            lilv_state_free(state);
        }
    }

    size_t outputs = 0;
    // Sized once, before any buffer is connected. The plug-in keeps the addresses of `control` and
    // of the buffers' contents, so ports_ and those vectors must not be resized afterwards.
    ports_.resize(info_.ports.size());
    for (size_t i = 0; i < info_.ports.size(); ++i) {
        Port& port = ports_[i];
        port.info = &info_.ports[i];
        port.control = port.info->defaultValue;
        switch (port.info->kind) {
        case PortKind::Audio:
        case PortKind::Cv:
            // The guard also needs room after the longest block: a maximum of 8192 gives 8192 + 64
            // = 8256 samples.
            port.samples.assign(settings_.maxBlock + guardSamples, 0.0f);
            lilv_instance_connect_port(instance_, port.info->index, port.samples.data());
            if (!port.info->input) {
                port.outputIndex = outputs++;
            }
            break;
        case PortKind::Atom:
            // Room for a plug-in that writes far past the capacity, so that
            // the guard bytes see it before the heap does.
            port.atom.assign((std::max<uint32_t>(capacity(port), 8192) + guardBytes) / 8 + 1, 0);
            // For a capacity of 8192 the buffer is (8192 + 256) / 8 + 1 = 1057 words, or 8456
            // bytes, which holds the 256 guard bytes past the capacity. The 64-bit words give the
            // alignment that atoms need.
            lilv_instance_connect_port(instance_, port.info->index, port.atom.data());
            break;
        case PortKind::Control:
        case PortKind::Other:
            lilv_instance_connect_port(instance_, port.info->index, &port.control);
            break;
        }
    }
    output_.audio.resize(outputs);
}

// The thread is joined before the plug-in is freed, since its work calls into the plug-in.
// Messages still queued are worked off first: the thread ends only on an empty queue.
Instance::~Instance() {
    if (workerThread_.joinable()) {
        {
            // Set under the mutex, so that the thread cannot test the flag, miss the change and
            // then sleep through the notification.
            const std::lock_guard<std::mutex> lock(workMutex_);
            stopWorker_ = true;
        }
        workChanged_.notify_all();
        workerThread_.join();
    }
    if (instance_ != nullptr) {
        if (active_) {
            lilv_instance_deactivate(instance_);
        }
        lilv_instance_free(instance_);
    }
}

// `port` is the plug-in's own port index, and one that matches no port is ignored. The plug-in
// reads the value through its connected pointer, so it counts from the next run.
void Instance::setControl(uint32_t port, float value) {
    for (Port& p : ports_) {
        if (p.info->index == port) {
            p.control = value;
        }
    }
}

// To be called before activate(), which sends the events and then drops them. Each parameter
// becomes an event of its own, kept as raw bytes until fillInput() copies it.
void Instance::setPaths(const std::vector<std::string>& parameters, const std::string& file) {
    for (const std::string& parameter : parameters) {
        uint8_t buffer[1024];
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, urids_.mapFeature());
        lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
        LV2_Atom_Forge_Frame frame;
        // The time stamp comes first, so that the buffer begins with a whole LV2_Atom_Event and
        // can be read as one below.
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &frame, 0, urids_.map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urids_.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urids_.map(parameter.c_str()));
        lv2_atom_forge_key(&forge, urids_.map(LV2_PATCH__value));
        lv2_atom_forge_path(&forge, file.c_str(), static_cast<uint32_t>(file.size()));
        lv2_atom_forge_pop(&forge, &frame);
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(buffer);
        // Kept without padding: 16 bytes of event header plus the body. fillInput() rounds the
        // length up when it places the event.
        setup_.emplace_back(buffer, buffer + sizeof(LV2_Atom_Event) + event->body.size);
    }
}

// Needs an instance that was created. The run of no frames leaves framesRun_ at its place, so the
// first real period still starts at the same input frame, though runs() counts it.
void Instance::activate() {
    lilv_instance_activate(instance_);
    active_ = true;
    if (!setup_.empty()) {
        run(0);
        // Cleared only after the run, which reads it; left in place, the events would be sent
        // again in every later period.
        setup_.clear();
    }
}

void Instance::deactivate() {
    lilv_instance_deactivate(instance_);
    active_ = false;
}

// Told apart by text alone, through a set shared with valueFault(). Once the list is full, new
// texts are dropped.
void Instance::fault(const std::string& text) {
    if (faults_.size() < maxKeptFaults && faultSeen_.insert(text).second) {
        faults_.push_back(text);
    }
}

void Instance::valueFault(const std::string& text) {
    if (valueFaults_.size() < maxKeptFaults && faultSeen_.insert(text).second) {
        valueFaults_.push_back(text);
    }
}

// The larger of the host's setting and the port's own minimum, rounded up to 8 bytes: with a
// setting of 8192, a minimum of 8193 gives 1025 * 8 = 8200.
uint32_t Instance::capacity(const Port& port) const {
    return std::max(settings_.atomCapacity, (port.info->minimumSize + 7) / 8 * 8);
}

void Instance::fillInput(Port& port, uint32_t frames) {
    if (port.info->kind == PortKind::Audio || port.info->kind == PortKind::Cv) {
        for (uint32_t i = 0; i < frames; ++i) {
            // Counted from framesRun_, not from the start of the period, so cutting the same
            // stretch into other periods gives the same samples.
            port.samples[i] = inputSample(settings_.inputSeed, port.info->index, framesRun_ + i);
        }
        return;
    }
    if (port.info->kind != PortKind::Atom) {
        return;
    }
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(port.atom.data());
    sequence->atom.type = sequenceType_;
    // An atom's size leaves out its own 8-byte header but includes the sequence body's, so an
    // empty sequence has size 8, not 0.
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    // The setup events go in ahead of the MIDI. They are at frame 0, so the sequence stays in time
    // order.
    if (&port == firstAtomInput()) {
        for (const std::vector<uint8_t>& event : setup_) {
            // The test uses the padded length, because that is how far the next event moves along.
            // An event that does not fit is left out.
            if (sizeof(LV2_Atom) + sequence->atom.size + lv2_atom_pad_size(static_cast<uint32_t>(event.size())) <=
                capacity(port)) {
                std::memcpy(reinterpret_cast<uint8_t*>(&sequence->body) + sequence->atom.size, event.data(),
                            event.size());
                sequence->atom.size += lv2_atom_pad_size(static_cast<uint32_t>(event.size()));
            }
        }
    }
    uint8_t message[3];
    for (uint32_t i = 0; i < frames; ++i) {
        if (!midiAt(settings_.inputSeed, framesRun_ + i, message)) {
            continue;
        }
        const uint32_t eventSize = static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + 3;
        // A MIDI event takes 16 + 3 = 19 bytes, padded to 24. When the next one does not fit, the
        // rest of the period's MIDI is left out.
        if (sizeof(LV2_Atom) + sequence->atom.size + lv2_atom_pad_size(eventSize) > capacity(port)) {
            break;
        }
        auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(port.atom.data()) +
                                                        sizeof(LV2_Atom) + sequence->atom.size);
        // Relative to the start of this run, as LV2 has it, while midiAt() was asked by the frame
        // on the whole timeline.
        event->time.frames = i;
        event->body.type = midiType_;
        event->body.size = 3;
        std::memcpy(event + 1, message, 3);
        sequence->atom.size += lv2_atom_pad_size(eventSize);
    }
}

const Instance::Port* Instance::firstAtomInput() const {
    for (const Port& port : ports_) {
        if (port.info->kind == PortKind::Atom && port.info->input) {
            return &port;
        }
    }
    return nullptr;
}

void Instance::prepareOutput(Port& port, uint32_t frames) {
    if (port.info->kind == PortKind::Audio || port.info->kind == PortKind::Cv) {
        // The period holds a value no plug-in computes, so that a frame it
        // leaves unwritten shows; past the period, the guard.
        std::fill(port.samples.begin(), port.samples.begin() + frames, unwrittenValue());
        // The guard starts right after this period, not after the largest block, so overruns in
        // short periods show too. `frames` must not exceed maxBlock, or the guard would run past
        // the vector.
        std::fill(port.samples.begin() + frames, port.samples.begin() + frames + guardSamples, guardValue);
        return;
    }
    if (port.info->kind != PortKind::Atom) {
        return;
    }
    // As hosts give an output: a chunk of the whole capacity, and past it
    // bytes that a plug-in writing beyond would change.
    auto* bytes = reinterpret_cast<uint8_t*>(port.atom.data());
    std::memset(bytes + capacity(port), guardByte, guardBytes);
    auto* atom = reinterpret_cast<LV2_Atom*>(bytes);
    atom->type = chunkType_;
    // The atom's own header is not counted: a capacity of 8192 is given as 8184.
    atom->size = capacity(port) - static_cast<uint32_t>(sizeof(LV2_Atom));
}

void Instance::checkAudio(Port& port, uint32_t frames) {
    const std::string& symbol = port.info->symbol;
    const float unwritten = unwrittenValue();
    for (size_t i = frames; i < frames + guardSamples; ++i) {
        if (std::memcmp(&port.samples[i], &guardValue, sizeof(float)) != 0) {
            fault("output " + symbol + " written past the period's " + std::to_string(frames) + " frames");
            break;
        }
    }
    for (uint32_t i = 0; i < frames; ++i) {
        // Reported once per port through a flag, because the text names the frame and the run's
        // length: fault() would take each new pair for a new fault.
        if (!port.unwrittenSeen && std::memcmp(&port.samples[i], &unwritten, sizeof(float)) == 0) {
            fault("output " + symbol + " left unwritten from frame " + std::to_string(i) + " of a run of " +
                  std::to_string(frames) + " frames");
            port.unwrittenSeen = true;
            break;
        }
    }
    for (uint32_t i = 0; i < frames; ++i) {
        const float value = port.samples[i];
        // The host's own mark is a NaN as well. It was dealt with above and must not be reported
        // as one the plug-in computed.
        if (std::memcmp(&value, &unwritten, sizeof(float)) == 0) {
            continue;
        }
        const char* what = std::isnan(value) ? "NaN" : std::isinf(value) ? "infinity" : nullptr;
        if (what == nullptr && std::fpclassify(value) == FP_SUBNORMAL) {
            what = "a denormal";
        }
        if (what != nullptr) {
            valueFault("output " + symbol + " gives " + what);
            break;
        }
    }
    if (settings_.keepOutput) {
        // Samples are appended run by run, so an index into this vector is the frame on the
        // instance's timeline, whatever the periods were.
        std::vector<float>& kept = output_.audio[port.outputIndex];
        kept.insert(kept.end(), port.samples.begin(), port.samples.begin() + frames);
    }
}

// Checks from the outside in: the guard, the type, the claimed size, then each event. A wrong type
// or size ends the check, since the walk below relies on both.
void Instance::checkAtom(Port& port, uint32_t frames) {
    const std::string& symbol = port.info->symbol;
    const uint32_t size = capacity(port);
    const auto* bytes = reinterpret_cast<const uint8_t*>(port.atom.data());
    for (size_t i = 0; i < guardBytes; ++i) {
        if (bytes[size + i] != guardByte) {
            fault("output " + symbol + " written past the " + std::to_string(size) + " bytes the host gave it");
            break;
        }
    }
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(bytes);
    if (sequence->atom.type != sequenceType_) {
        fault("output " + symbol + " left as " +
              (sequence->atom.type == chunkType_ ? std::string("the host's chunk") : "no sequence") +
              " after run(): a plug-in must write a sequence, empty when it has no event");
        return;
    }
    // In a buffer of 8192 bytes a size from 8 to 8184 is accepted; 8 is a sequence without events.
    if (sizeof(LV2_Atom) + sequence->atom.size > size || sequence->atom.size < sizeof(LV2_Atom_Sequence_Body)) {
        fault("output " + symbol + " claims " + std::to_string(sequence->atom.size) +
              " bytes of sequence in a buffer of " + std::to_string(size));
        return;
    }
    const uint8_t* end = bytes + sizeof(LV2_Atom) + sequence->atom.size;
    const uint8_t* at = bytes + sizeof(LV2_Atom) + sizeof(LV2_Atom_Sequence_Body);
    int64_t previous = 0;
    while (at + sizeof(LV2_Atom_Event) <= end) {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(at);
        // The loop's condition covers the event's header alone; its body must be shown to end
        // inside the sequence before it is copied below.
        if (at + sizeof(LV2_Atom_Event) + event->body.size > end) {
            fault("output " + symbol + ": an event runs past the sequence's end");
            return;
        }
        const int64_t frame = event->time.frames;
        // A run of no frames still allows an event at frame 0, hence the maximum with 1. Only a
        // unit of 0 is held to the run's range; the order is checked for other units as well.
        if (sequence->body.unit == 0 && (frame < 0 || frame >= static_cast<int64_t>(std::max<uint32_t>(frames, 1)))) {
            fault("output " + symbol + ": an event at frame " + std::to_string(frame) + " of a run of " +
                  std::to_string(frames) + " frames");
        } else if (frame < previous) {
            // Events at the same frame are in order; only a step back is a fault.
            fault("output " + symbol + ": an event at frame " + std::to_string(frame) + " after one at frame " +
                  std::to_string(previous));
        }
        previous = frame;
        if (settings_.keepOutput) {
            const auto* body = reinterpret_cast<const uint8_t*>(event + 1);
            // Stored as a URI because numbers depend on the order of mapping, and a record may be
            // compared with one made in another process.
            const char* type = urids_.unmap(event->body.type);
            output_.events.push_back(OutputRecord::Event{port.info->index, framesRun_ + frame, type ? type : "?",
                                                         std::vector<uint8_t>(body, body + event->body.size)});
        }
        // Each event starts on an 8-byte boundary: a body of 3 bytes makes 19, so the next one
        // begins 24 bytes on.
        at += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + event->body.size);
    }
}

void Instance::checkOutput(Port& port, uint32_t frames) {
    if (port.info->input) {
        return;
    }
    if (port.info->kind == PortKind::Audio || port.info->kind == PortKind::Cv) {
        checkAudio(port, frames);
    } else if (port.info->kind == PortKind::Atom) {
        checkAtom(port, frames);
    }
}

// The stack is painted after the first watcher and measured before the second, so that neither
// adds to the depth. lastCallStack_ is set by the time afterAudioCall runs and can be read there.
template <typename Call>
void Instance::audioCall(const char* name, Call&& call) {
    ++audioCallDepth;
    // The watchers see the call where it runs: on the guarded stack, the
    // thread's floating-point controls are that stack's.
    auto watched = [this, name, &call] {
        if (beforeAudioCall != nullptr) {
            beforeAudioCall(callContext, name);
        }
        if (stack_ != nullptr) {
            stack_->paint();
        }
        call();
        if (stack_ != nullptr) {
            lastCallStack_ = stack_->deepestPainted();
        }
        if (afterAudioCall != nullptr) {
            afterAudioCall(callContext, name);
        }
    };
    if (stack_ != nullptr) {
        stack_->run(watched);
    } else {
        watched();
    }
    --audioCallDepth;
}

// Outputs are checked as soon as the plug-in's run() returns, before any response is delivered.
// `frames` may be 0, and must not exceed maxBlock.
void Instance::run(uint32_t frames) {
    for (Port& port : ports_) {
        if (port.info->input) {
            fillInput(port, frames);
        } else {
            prepareOutput(port, frames);
        }
    }
    audioCall("run()", [this, frames] { lilv_instance_run(instance_, frames); });
    for (Port& port : ports_) {
        checkOutput(port, frames);
    }
    if (worker_ != nullptr) {
        if (settings_.worker == WorkerStyle::AfterRun) {
            std::vector<std::vector<uint8_t>> work;
            // Swapped out first, so the loop walks a list that schedule_work cannot grow. What
            // work_response() or end_run() schedules is collected for the end of the next run.
            work.swap(scheduled_);
            for (const std::vector<uint8_t>& message : work) {
                doWork(static_cast<uint32_t>(message.size()), message.data());
            }
        } else if (settings_.worker == WorkerStyle::Threaded) {
            waitForWorker();
        }
        // Every style hands its responses over here. Even with work done inside schedule_work they
        // wait until run() has returned.
        deliverResponses();
        if (worker_->end_run != nullptr) {
            audioCall("end_run()", [this] { worker_->end_run(lilv_instance_get_handle(instance_)); });
        }
    }
    // Moved on only at the end: the input and the recorded events above take framesRun_ as this
    // run's first frame.
    framesRun_ += frames;
    output_.frames = framesRun_;
    ++runs_;
}

// Runs on whichever thread the worker style calls it from, and outside audioCall(), so the
// watchers get no call of their own for it.
void Instance::doWork(uint32_t size, const void* data) {
    worker_->work(lilv_instance_get_handle(instance_), &respond, this, size, data);
}

void Instance::deliverResponses() {
    std::vector<std::vector<uint8_t>> answers;
    {
        const std::lock_guard<std::mutex> lock(responseMutex_);
        // Taken out under the lock but delivered without it. A response may schedule more work,
        // and with the inside style that work answers at once through respond(), which locks the
        // same mutex. Such answers wait for the next delivery.
        answers.swap(responses_);
    }
    for (const std::vector<uint8_t>& answer : answers) {
        audioCall("work_response()", [this, &answer] {
            worker_->work_response(lilv_instance_get_handle(instance_), static_cast<uint32_t>(answer.size()),
                                   answer.data());
        });
    }
}

// A host in a hurry would let the responses come in a later run; this one
// waits for them, so that what the plug-in gives does not depend on how the
// threads were scheduled.
void Instance::waitForWorker() {
    std::unique_lock<std::mutex> lock(workMutex_);
    // Both conditions are needed: the queue is already empty while its last message is still being
    // worked on.
    workChanged_.wait(lock, [this] { return queue_.empty() && !working_; });
}

void Instance::workerThread() {
    std::unique_lock<std::mutex> lock(workMutex_);
    for (;;) {
        workChanged_.wait(lock, [this] { return stopWorker_ || !queue_.empty(); });
        // Reached with an empty queue only when stopping, so everything queued before the stop is
        // still done.
        if (queue_.empty()) {
            return;
        }
        std::vector<uint8_t> message = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so waitForWorker() cannot see an empty queue and an
        // idle worker in between.
        working_ = true;
        // Released during the work so that the audio thread can go on scheduling.
        lock.unlock();
        doWork(static_cast<uint32_t>(message.size()), message.data());
        lock.lock();
        working_ = false;
        workChanged_.notify_all();
    }
}

// Called by the plug-in, possibly in the middle of run(). The two styles that defer the work copy
// the bytes, since `data` is the plug-in's and need not last beyond this call.
LV2_Worker_Status Instance::scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    const HostWork hostWork;
    auto* self = static_cast<Instance*>(handle);
    if (self->worker_ == nullptr) {
        self->fault("it schedules work but offers no worker interface");
        return LV2_WORKER_ERR_UNKNOWN;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (self->settings_.worker) {
    case WorkerStyle::AfterRun:
        self->scheduled_.emplace_back(bytes, bytes + size);
        break;
    case WorkerStyle::InsideSchedule:
        self->doWork(size, data);
        break;
    case WorkerStyle::Threaded: {
        const std::lock_guard<std::mutex> lock(self->workMutex_);
        self->queue_.emplace_back(bytes, bytes + size);
        self->workChanged_.notify_all();
        break;
    }
    }
    return LV2_WORKER_SUCCESS;
}

// Only stores a copy, on whichever thread the work runs; deliverResponses() passes it on from the
// thread that calls run().
LV2_Worker_Status Instance::respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    const HostWork hostWork;
    auto* self = static_cast<Instance*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::lock_guard<std::mutex> lock(self->responseMutex_);
    self->responses_.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

int Instance::logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = logVprintf(handle, type, format, arguments);
    va_end(arguments);
    return written;
}

// What a plug-in logs is its own business; the checks judge what it does.
int Instance::logVprintf(LV2_Log_Handle, LV2_URID, const char* format, va_list arguments) {
    const HostWork hostWork;
    // With no buffer and a size of 0 nothing is written, yet the plug-in gets the length its
    // message would have had, as from a real printf.
    return std::vsnprintf(nullptr, 0, format, arguments);
}

}  // namespace validator::lv2
