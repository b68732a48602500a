// LV2 plug-ins with one fault each, for the tests of vargo check: every one
// passes through audio times its gain and echoes its MIDI, and each breaks
// one rule a host relies on. Descriptor i is the plug-in faults[i] names.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

enum class Fault {
    None,               // a sound plug-in, the tests' control
    UndeclaredMap,      // needs urid:map but declares no feature
    UncheckedMap,       // declares urid:map required, uses it unchecked
    AllocatesInRun,     // malloc and free in run()
    MapsInRun,          // maps a URI in run()
    IgnoresCapacity,    // writes events into 4096 bytes, whatever the output holds
    NanAtHighRates,     // NaN above 192 kHz
    HangsAtHighRates,   // never returns from run() above 192 kHz
    SharedScratch,      // one scratch buffer for all instances
    Nondeterministic,   // noise seeded from the clock
    UnmappedPath,       // saves an absolute path past mapPath
    LeavesFlushToZero,  // turns on flush-to-zero in run()
    DeepStack,          // takes 100 KiB of stack in run()
    LeaksInstances,     // each instance leaves 64 KiB behind
};

struct Kind {
    const char* uri;
    Fault fault;
};

const Kind kinds[] = {
    {"urn:vargo:test:sound", Fault::None},
    {"urn:vargo:test:undeclared-map", Fault::UndeclaredMap},
    {"urn:vargo:test:unchecked-map", Fault::UncheckedMap},
    {"urn:vargo:test:allocates-in-run", Fault::AllocatesInRun},
    {"urn:vargo:test:maps-in-run", Fault::MapsInRun},
    {"urn:vargo:test:ignores-capacity", Fault::IgnoresCapacity},
    {"urn:vargo:test:nan-at-high-rates", Fault::NanAtHighRates},
    {"urn:vargo:test:hangs-at-high-rates", Fault::HangsAtHighRates},
    {"urn:vargo:test:shared-scratch", Fault::SharedScratch},
    {"urn:vargo:test:nondeterministic", Fault::Nondeterministic},
    {"urn:vargo:test:unmapped-path", Fault::UnmappedPath},
    {"urn:vargo:test:leaves-flush-to-zero", Fault::LeavesFlushToZero},
    {"urn:vargo:test:deep-stack", Fault::DeepStack},
    {"urn:vargo:test:leaks-instances", Fault::LeaksInstances},
};
constexpr uint32_t kindCount = sizeof kinds / sizeof kinds[0];

constexpr uint32_t scratchFrames = 8192;
float sharedScratch[scratchFrames];

enum Port : uint32_t { In, Out, Gain, Events, Notify };

struct Plugin {
    Fault fault = Fault::None;
    double rate = 48000.0;
    LV2_URID_Map* map = nullptr;
    LV2_URID sequence = 0, path = 0, savedKey = 0;
    const float* in = nullptr;
    float* out = nullptr;
    const float* gain = nullptr;
    const LV2_Atom_Sequence* events = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    float scratch[scratchFrames];
    uint32_t noise = 1;
    void* leaked = nullptr;
};

LV2_URID_Map* findMap(const LV2_Feature* const* features) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) {
            return static_cast<LV2_URID_Map*>(features[i]->data);
        }
    }
    return nullptr;
}

const Kind* kindOf(const LV2_Descriptor* descriptor) {
    for (const Kind& kind : kinds) {
        if (std::strcmp(kind.uri, descriptor->URI) == 0) {
            return &kind;
        }
    }
    return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features) {
    const Fault fault = kindOf(descriptor)->fault;
    LV2_URID_Map* map = findMap(features);
    if (map == nullptr && fault != Fault::UncheckedMap) {
        return nullptr;
    }
    auto* plugin = new Plugin;
    plugin->fault = fault;
    plugin->rate = rate;
    plugin->map = map;
    // The unchecked map is used as given, null or not.
    plugin->sequence = map->map(map->handle, LV2_ATOM__Sequence);
    plugin->path = map->map(map->handle, LV2_ATOM__Path);
    plugin->savedKey = map->map(map->handle, "urn:vargo:test#sample");
    // Noise seeded from the clock: no two instances sound alike.
    plugin->noise = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (fault == Fault::LeaksInstances) {
        plugin->leaked = std::malloc(65536);
        std::memset(plugin->leaked, 1, 65536);
    }
    return plugin;
}

void connect(LV2_Handle handle, uint32_t port, void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    switch (port) {
    case In:
        plugin->in = static_cast<const float*>(data);
        break;
    case Out:
        plugin->out = static_cast<float*>(data);
        break;
    case Gain:
        plugin->gain = static_cast<const float*>(data);
        break;
    case Events:
        plugin->events = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case Notify:
        plugin->notify = static_cast<LV2_Atom_Sequence*>(data);
        break;
    default:
        break;
    }
}

// Appends `event` to the notify sequence if it fits in `capacity` bytes.
bool echo(Plugin& plugin, uint32_t capacity, const LV2_Atom_Event* event) {
    const uint32_t size = static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + event->body.size;
    if (sizeof(LV2_Atom) + plugin.notify->atom.size + lv2_atom_pad_size(size) > capacity) {
        return false;
    }
    auto* target = reinterpret_cast<uint8_t*>(&plugin.notify->body) + plugin.notify->atom.size;
    std::memcpy(target, event, size);
    plugin.notify->atom.size += lv2_atom_pad_size(size);
    return true;
}

// A work buffer on the stack, touched at both ends; a function of its own,
// so that only the plug-in with this fault takes the room.
__attribute__((noinline)) void useDeepStack() {
    volatile char buffer[100 * 1024];
    buffer[0] = 1;
    buffer[sizeof buffer - 1] = 1;
}

void run(LV2_Handle handle, uint32_t frames) {
    auto* plugin = static_cast<Plugin*>(handle);
    // The fault: a buffer of 4096 bytes taken for granted.
    const uint32_t capacity = plugin->fault == Fault::IgnoresCapacity
                                  ? 4096u
                                  : static_cast<uint32_t>(sizeof(LV2_Atom)) + plugin->notify->atom.size;
    plugin->notify->atom.type = plugin->sequence;
    plugin->notify->atom.size = sizeof(LV2_Atom_Sequence_Body);
    plugin->notify->body.unit = 0;
    plugin->notify->body.pad = 0;
    LV2_ATOM_SEQUENCE_FOREACH (plugin->events, event) {
        echo(*plugin, capacity, event);
        if (plugin->fault == Fault::IgnoresCapacity) {
            // A burst of copies at each event, as a chatty plug-in sends.
            while (echo(*plugin, capacity, event)) {
            }
        }
    }
    const float gain = *plugin->gain;
    float* scratch = plugin->fault == Fault::SharedScratch ? sharedScratch : plugin->scratch;
    for (uint32_t i = 0; i < frames && i < scratchFrames; ++i) {
        scratch[i] = plugin->in[i] * gain;
    }
    if (plugin->fault == Fault::SharedScratch) {
        // Some work between writing the scratch and reading it back, in
        // which another instance's run overwrites it.
        volatile float sink = 0.0f;
        for (int i = 0; i < 20000; ++i) {
            sink = sink + 1.0f;
        }
    }
    for (uint32_t i = 0; i < frames; ++i) {
        float value = i < scratchFrames ? scratch[i] : 0.0f;
        if (plugin->fault == Fault::Nondeterministic) {
            plugin->noise = plugin->noise * 1664525u + 1013904223u;
            value += static_cast<float>(plugin->noise >> 16) * 1e-6f;
        }
        plugin->out[i] = value;
    }
    if (plugin->fault == Fault::NanAtHighRates && plugin->rate > 192000.0) {
        plugin->out[0] = std::numeric_limits<float>::quiet_NaN();
    }
    if (plugin->fault == Fault::HangsAtHighRates && plugin->rate > 192000.0) {
        for (volatile bool forever = true; forever;) {
        }
    }
    if (plugin->fault == Fault::AllocatesInRun) {
        // A fresh block each run, kept until the next, as a plug-in that
        // sizes its work buffer to the period does.
        std::free(plugin->leaked);
        plugin->leaked = std::malloc(frames * sizeof(float) + 16);
        std::memcpy(plugin->leaked, plugin->out, sizeof(float));
    }
    if (plugin->fault == Fault::MapsInRun) {
        plugin->map->map(plugin->map->handle, "urn:vargo:test#late");
    }
    if (plugin->fault == Fault::DeepStack) {
        useDeepStack();
    }
#if defined(__SSE__)
    if (plugin->fault == Fault::LeavesFlushToZero) {
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    }
#endif
}

void cleanup(LV2_Handle handle) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (plugin->fault != Fault::LeaksInstances) {
        std::free(plugin->leaked);
    }
    delete plugin;
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const* features) {
    auto* plugin = static_cast<Plugin*>(handle);
    const char* absolute = "/usr/share/sounds/sample.wav";
    if (plugin->fault == Fault::UnmappedPath) {
        return store(state, plugin->savedKey, absolute, std::strlen(absolute) + 1, plugin->path,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, LV2_STATE__mapPath) == 0) {
            auto* mapPath = static_cast<LV2_State_Map_Path*>(features[i]->data);
            char* abstract = mapPath->abstract_path(mapPath->handle, absolute);
            const LV2_State_Status status = store(state, plugin->savedKey, abstract, std::strlen(abstract) + 1,
                                                  plugin->path, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
            std::free(abstract);
            return status;
        }
    }
    return LV2_STATE_ERR_NO_FEATURE;
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
    auto* plugin = static_cast<Plugin*>(handle);
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(state, plugin->savedKey, &size, &type, &flags);
    return value != nullptr && type == plugin->path ? LV2_STATE_SUCCESS : LV2_STATE_ERR_NO_PROPERTY;
}

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state = {save, restore};
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

LV2_Descriptor descriptors[kindCount];

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    if (index >= kindCount) {
        return nullptr;
    }
    descriptors[index] = LV2_Descriptor{kinds[index].uri, instantiate, connect, nullptr, run, nullptr, cleanup,
                                        extensionData};
    return &descriptors[index];
}
