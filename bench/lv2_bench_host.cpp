/*
 * Carries messages between the thread that runs a plug-in and a worker thread, and sets up
 * everything lilv needs to run that plug-in. The world loads bundles and gives out URIDs; an
 * instance takes its plug-in, URID map and log from the world, so the world must outlive it. A
 * request goes from schedule() through one ring to workerThread(), which calls the plug-in's
 * work(); respond() puts answers in the other ring, and deliverResponses() hands them back on the
 * running thread. Each ring thus has one writer and one reader, which its memory ordering relies
 * on.
 */
#include "lv2_bench_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>

namespace bench {

bool ByteRing::write(const void* data, uint32_t size) noexcept {
    // The writer owns head_, so a relaxed load is enough; the acquire on tail_ makes sure the
    // reader has finished copying out the bytes about to be overwritten.
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t tail = tail_.load(std::memory_order_acquire);
    // Both counters only grow, so head - tail is the number of bytes in use. A message of 100
    // bytes needs 104 with its size; with 65536 bytes of capacity and 65440 in use, only 96 are
    // left and it is refused whole.
    if (bytes_.size() - (head - tail) < sizeof size + size) {
        return false;
    }
    put(head, &size, sizeof size);
    put(head + sizeof size, data, size);
    // Publishes size and data together: a reader that sees the new head also sees all bytes before
    // it.
    head_.store(head + sizeof size + size, std::memory_order_release);
    return true;
}

bool ByteRing::read(std::vector<uint8_t>& message) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (head_.load(std::memory_order_acquire) == tail) {
        return false;
    }
    uint32_t size = 0;
    get(tail, &size, sizeof size);
    message.resize(size);
    get(tail + sizeof size, message.data(), size);
    // Moved only after the copy, since this gives the space back to the writer.
    tail_.store(tail + sizeof size + size, std::memory_order_release);
    return true;
}

// The modulo on each byte lets a message run over the end of the buffer: in 65536 bytes, a size
// written at 65534 lands in 65534, 65535, 0 and 1.
void ByteRing::put(size_t at, const void* data, size_t size) noexcept {
    const auto* from = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        bytes_[(at + i) % bytes_.size()] = from[i];
    }
}

void ByteRing::get(size_t at, void* data, size_t size) const noexcept {
    auto* to = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        to[i] = bytes_[(at + i) % bytes_.size()];
    }
}

namespace {

// The plug-in's log messages are dropped, so no printing adds to a timed run; 0 is the count of
// characters written.
int discard(LV2_Log_Handle, LV2_URID, const char*, ...) { return 0; }
int discardList(LV2_Log_Handle, LV2_URID, const char*, va_list) { return 0; }

}  // namespace

Lv2BenchWorld::Lv2BenchWorld(const std::vector<std::string>& bundleFolders) {
    world_ = lilv_world_new();
    // The handle is this object's address, which is why the world cannot be copied.
    map_ = LV2_URID_Map{this, [](LV2_URID_Map_Handle handle, const char* uri) {
                            return static_cast<Lv2BenchWorld*>(handle)->map(uri);
                        }};
    log_ = LV2_Log_Log{this, &discard, &discardList};
    for (const std::string& bundleFolder : bundleFolders) {
        // lilv expects a bundle's URI to end in a slash, as the names of its files are resolved
        // against it.
        const std::string folder = bundleFolder.back() == '/' ? bundleFolder : bundleFolder + "/";
        LilvNode* bundle = lilv_new_file_uri(world_, nullptr, folder.c_str());
        lilv_world_load_bundle(world_, bundle);
        lilv_node_free(bundle);
    }
}

Lv2BenchWorld::~Lv2BenchWorld() { lilv_world_free(world_); }

// The result belongs to the world and is null when no loaded bundle holds the plug-in; the node
// serves only the lookup.
const LilvPlugin* Lv2BenchWorld::plugin(const std::string& uri) const {
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return found;
}

LV2_URID Lv2BenchWorld::map(const char* uri) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The new number is worked out before the insertion, so the first URI gets 1, the second 2,
    // and 0 stays free as LV2's "no URID". For a known URI emplace changes nothing and returns the
    // entry with its old number.
    return urids_.emplace(uri, static_cast<LV2_URID>(urids_.size() + 1)).first->second;
}

Lv2BenchInstance::Lv2BenchInstance(Lv2BenchWorld& world, const std::string& uri, double sampleRate)
    : world_(world), sampleRate_(static_cast<float>(sampleRate)) {
    const LilvPlugin* plugin = world_.plugin(uri);
    if (plugin == nullptr) {
        std::fprintf(stderr, "the LV2 plug-in %s is not in the bundles loaded\n", uri.c_str());
        std::exit(1);
    }
    // Semaphore and schedule feature must be ready before instantiation, which passes their use on
    // to the plug-in.
    sem_init(&wake_, 0, 0);
    schedule_ = LV2_Worker_Schedule{this, &schedule};
    sequenceType_ = world_.map(LV2_ATOM__Sequence);
    const LV2_URID intType = world_.map(LV2_ATOM__Int);
    // The options point at members rather than locals, so the values stay valid as long as the
    // instance. The entry of zeros ends the list.
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, world_.map(LV2_PARAMETERS__sampleRate), sizeof(float), world_.map(LV2_ATOM__Float),
         &sampleRate_},
        {LV2_OPTIONS_INSTANCE, 0, world_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock_},
        {LV2_OPTIONS_INSTANCE, 0, world_.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &sequenceSize_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapFeature{LV2_URID__map, world_.mapFeature()};
    const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule_};
    const LV2_Feature logFeature{LV2_LOG__log, world_.logFeature()};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options_.data()};
    const LV2_Feature* features[] = {&mapFeature, &scheduleFeature, &logFeature, &optionsFeature, nullptr};
    instance_ = lilv_plugin_instantiate(plugin, sampleRate, features);
    if (instance_ == nullptr) {
        std::fprintf(stderr, "the LV2 plug-in %s cannot be instantiated\n", uri.c_str());
        std::exit(1);
    }
    worker_ = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));

    LilvWorld* lilv = world_.world();
    LilvNode* audioClass = lilv_new_uri(lilv, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(lilv, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(lilv, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(lilv, LV2_CORE__InputPort);
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    // Sized once before connecting: the plug-in keeps pointers into these elements, and a later
    // resize would move them.
    ports_.resize(count);
    std::vector<float> defaults(count);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* lilvPort = lilv_plugin_get_port_by_index(plugin, i);
        Port& p = ports_[i];
        p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, lilvPort));
        if (lilv_port_is_a(plugin, lilvPort, audioClass)) {
            p.audio.assign(static_cast<size_t>(maxBlock_), 0.0f);
            lilv_instance_connect_port(instance_, i, p.audio.data());
        } else if (lilv_port_is_a(plugin, lilvPort, controlClass)) {
            p.control = defaults[i];
            lilv_instance_connect_port(instance_, i, &p.control);
        } else if (lilv_port_is_a(plugin, lilvPort, atomClass)) {
            // Elements of 64 bits give the sequence the 8-byte alignment atoms need; 65536 bytes
            // make 8192 of them.
            p.atom.assign(static_cast<size_t>(sequenceSize_) / 8, 0);
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(p.atom.data());
            sequence->atom.type = sequenceType_;
            // A body with no events: an empty sequence still counts its own body header.
            sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
            lilv_instance_connect_port(instance_, i, p.atom.data());
            if (!lilv_port_is_a(plugin, lilvPort, inputClass)) {
                // The capacity leaves out the atom header: 65536 - 8 = 65528. runOnly() writes it
                // into the size before each run because the plug-in replaces it with the size of
                // its output.
                atomOutputs_.push_back(
                    AtomOutput{sequence, static_cast<uint32_t>(sequenceSize_ - static_cast<int32_t>(sizeof(LV2_Atom)))});
            }
        }
    }
    for (LilvNode* node : {audioClass, controlClass, atomClass, inputClass}) {
        lilv_node_free(node);
    }
    // Started once worker_ is set, as the thread reads it without a lock.
    thread_ = std::thread(&Lv2BenchInstance::workerThread, this);
    lilv_instance_activate(instance_);
}

Lv2BenchInstance::~Lv2BenchInstance() {
    lilv_instance_deactivate(instance_);
    // Set before the post, so that the woken thread sees it and leaves. The join comes before the
    // instance is freed because work() may still be using it; requests not yet begun at that point
    // may be left undone.
    stop_.store(true);
    sem_post(&wake_);
    thread_.join();
    lilv_instance_free(instance_);
    sem_destroy(&wake_);
}

// Ends the program on an unknown symbol, so callers use the result without a null check.
Lv2BenchInstance::Port* Lv2BenchInstance::port(const std::string& symbol) {
    for (Port& p : ports_) {
        if (p.symbol == symbol) {
            return &p;
        }
    }
    std::fprintf(stderr, "the plug-in has no port %s\n", symbol.c_str());
    std::exit(1);
}

void Lv2BenchInstance::setControl(const std::string& symbol, float value) { port(symbol)->control = value; }

float* Lv2BenchInstance::audio(const std::string& symbol) { return port(symbol)->audio.data(); }

// Rebuilds the sequence from empty, so an empty list clears the port. The events must be given in
// order of frame, as LV2 sequences require, and together fit the port's buffer.
void Lv2BenchInstance::setInputEvents(const std::string& symbol,
                                      const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& events) {
    Port* p = port(symbol);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(p->atom.data());
    sequence->atom.type = sequenceType_;
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    for (const auto& [frame, atom] : events) {
        // The size so far counts from behind the atom header, so the first event goes to byte 8 +
        // 8 = 16.
        auto* target = reinterpret_cast<uint8_t*>(p->atom.data()) + sizeof(LV2_Atom) + sequence->atom.size;
        std::memcpy(target, &frame, sizeof frame);
        std::memcpy(target + sizeof frame, atom.data(), atom.size());
        // Events start at multiples of 8: a MIDI atom of 11 bytes with its 8-byte frame takes 19,
        // padded to 24, and the next event goes to byte 40.
        sequence->atom.size += lv2_atom_pad_size(static_cast<uint32_t>(sizeof frame + atom.size()));
    }
}

std::vector<uint8_t> Lv2BenchInstance::midi(std::vector<uint8_t> bytes) {
    std::vector<uint8_t> atom(sizeof(LV2_Atom) + bytes.size());
    // The size in an atom's header leaves out the header itself: 3 for a note-on, in an atom of 11
    // bytes.
    const LV2_Atom header{static_cast<uint32_t>(bytes.size()), world_.map(LV2_MIDI__MidiEvent)};
    std::memcpy(atom.data(), &header, sizeof header);
    std::memcpy(atom.data() + sizeof header, bytes.data(), bytes.size());
    return atom;
}

// Builds a patch:Set object with the property and the path as its value. The whole message, path
// included, must fit the 4096 bytes.
std::vector<uint8_t> Lv2BenchInstance::patchSetPath(const char* property, const std::string& path) {
    std::vector<uint8_t> buffer(4096);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, world_.mapFeature());
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, world_.map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, world_.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, world_.map(property));
    lv2_atom_forge_key(&forge, world_.map(LV2_PATCH__value));
    lv2_atom_forge_path(&forge, path.c_str(), static_cast<uint32_t>(path.size()));
    lv2_atom_forge_pop(&forge, &object);
    // The forge has raised the object's size with each write, so the header now tells how much of
    // the buffer to keep.
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    buffer.resize(sizeof(LV2_Atom) + atom->size);
    return buffer;
}

// Belongs on the thread that runs the plug-in, outside its run(). response_ is kept between calls,
// so its memory is reused until a larger response comes.
void Lv2BenchInstance::deliverResponses() noexcept {
    while (responses_.read(response_)) {
        worker_->work_response(lilv_instance_get_handle(instance_), static_cast<uint32_t>(response_.size()),
                               response_.data());
    }
}

void Lv2BenchInstance::workerThread() {
    std::vector<uint8_t> message;
    while (sem_wait(&wake_) == 0 && !stop_.load()) {
        // Raised before a request leaves the ring: workerIdle() looks at the ring first and then
        // at this count, so it cannot take a request in progress for idleness.
        busy_.fetch_add(1, std::memory_order_acq_rel);
        // One wake empties the ring. If two requests wait, the first wake may do both and the
        // second then finds nothing.
        while (requests_.read(message)) {
            worker_->work(lilv_instance_get_handle(instance_), &respond, this, static_cast<uint32_t>(message.size()),
                          message.data());
        }
        busy_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

LV2_Worker_Status Lv2BenchInstance::schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    auto* self = static_cast<Lv2BenchInstance*>(handle);
    // The message is in the ring before the post, so the woken thread finds it; a refused one
    // posts nothing and the plug-in is told.
    if (!self->requests_.write(data, size)) {
        return LV2_WORKER_ERR_NO_SPACE;
    }
    sem_post(&self->wake_);
    return LV2_WORKER_SUCCESS;
}

// Called from within work() on the worker thread. Nothing is signalled: the running thread looks
// into the ring itself.
LV2_Worker_Status Lv2BenchInstance::respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    return static_cast<Lv2BenchInstance*>(handle)->responses_.write(data, size) ? LV2_WORKER_SUCCESS
                                                                              : LV2_WORKER_ERR_NO_SPACE;
}

}  // namespace bench
