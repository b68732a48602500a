// The least that any run() with the player's ports does: the host's call
// through the descriptor, a look at the control input's header (a message
// would be handled), and the empty MIDI output written within its capacity.
// The benchmarks measure the player against it and the module's own calls.
#include <cstdint>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

namespace {

constexpr uint32_t controlInPort = 10;
constexpr uint32_t midiOutPort = 11;

struct EmptyPlugin {
    const LV2_Atom_Sequence* controlIn = nullptr;
    LV2_Atom_Sequence* midiOut = nullptr;
    LV2_URID sequenceType = 0;
    uint32_t messages = 0;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features) {
    auto* plugin = new (std::nothrow) EmptyPlugin;
    for (int i = 0; plugin != nullptr && features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) {
            auto* map = static_cast<LV2_URID_Map*>(features[i]->data);
            plugin->sequenceType = map->map(map->handle, LV2_ATOM__Sequence);
        }
    }
    return plugin;
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) {
    auto* plugin = static_cast<EmptyPlugin*>(instance);
    if (port == controlInPort) {
        plugin->controlIn = static_cast<const LV2_Atom_Sequence*>(data);
    } else if (port == midiOutPort) {
        plugin->midiOut = static_cast<LV2_Atom_Sequence*>(data);
    }
}

void run(LV2_Handle instance, uint32_t) {
    auto* plugin = static_cast<EmptyPlugin*>(instance);
    if (plugin->controlIn->atom.size > sizeof(LV2_Atom_Sequence_Body)) {
        ++plugin->messages;
    }
    LV2_Atom_Sequence* const out = plugin->midiOut;
    if (out->atom.size >= sizeof(LV2_Atom_Sequence)) {
        out->atom.size = sizeof(LV2_Atom_Sequence_Body);
        out->atom.type = plugin->sequenceType;
        out->body.unit = 0;
        out->body.pad = 0;
    }
}

void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle instance) { delete static_cast<EmptyPlugin*>(instance); }
const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor descriptor = {"urn:vargo:bench:empty", instantiate, connectPort, activate,
                                   run,                     deactivate,  cleanup,     extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : nullptr; }
