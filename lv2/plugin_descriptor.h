// The LV2 descriptor of a plug-in class derived from NoteFilePlugin. The
// class supplies a static `uri` and `noteFileUri`, and open(),
// connect(), run(), deactivate() and cleanup().
#pragma once

#include <new>

#include <lv2/core/lv2.h>

#include "note_file_plugin.h"

namespace lv2_adapter {

template <class Plugin>
struct PluginDescriptor {
    // The handle the host holds is the NoteFilePlugin, which the extension
    // data's entries take it as.
    static Plugin* of(LV2_Handle instance) { return static_cast<Plugin*>(static_cast<NoteFilePlugin*>(instance)); }

    static LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                                  const LV2_Feature* const* features) {
        auto* plugin = new (std::nothrow) Plugin;
        if (plugin == nullptr) {
            return nullptr;
        }
        if (!plugin->takeFeatures(features, Plugin::noteFileUri, sampleRate) || !plugin->open()) {
            delete plugin;
            return nullptr;
        }
        return static_cast<NoteFilePlugin*>(plugin);
    }
    static void connectPort(LV2_Handle instance, uint32_t port, void* data) { of(instance)->connect(port, data); }
    static void activate(LV2_Handle instance) { of(instance)->activate(); }
    static void run(LV2_Handle instance, uint32_t frames) { of(instance)->run(frames); }
    static void deactivate(LV2_Handle instance) { of(instance)->deactivate(); }
    static void cleanup(LV2_Handle instance) {
        Plugin* plugin = of(instance);
        plugin->cleanup();
        delete plugin;
    }

    static constexpr LV2_Descriptor descriptor = {Plugin::uri, instantiate, connectPort, activate,
                                                  run,         deactivate,  cleanup,     noteFilePluginExtensionData};
};

}  // namespace lv2_adapter
