/*
 * Reads what a plug-in's Turtle says through lilv and copies it into plain strings, numbers and
 * flags. World owns the lilv world and the nodes made with uri(); a LilvPlugin taken from it is
 * borrowed and lasts only as long as the World does. describePlugin() queries both and returns a
 * PluginInfo that keeps no lilv pointer, so the description may outlive the World. Features are
 * compared as exact URI text, both for the flags set here and for unsupportedFeature(), which
 * holds the required ones against offeredFeatures().
 */
#include "lv2_plugin.h"

#include <algorithm>
#include <cmath>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

namespace validator::lv2 {
namespace {

// Takes ownership: the collection is freed here, so pass only one that the caller owns, and don't
// touch it afterwards.
std::vector<std::string> nodeTexts(LilvNodes* nodes) {
    std::vector<std::string> texts;
    // The first argument picks lilv's family of functions (lilv_nodes_begin and so on); the last
    // is the variable.
    LILV_FOREACH (nodes, i, nodes) {
        texts.emplace_back(lilv_node_as_uri(lilv_nodes_get(nodes, i)));
    }
    lilv_nodes_free(nodes);
    return texts;
}

bool contains(const std::vector<std::string>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

World::World(const std::string& bundle) : world_(lilv_world_new()) {
    if (bundle.empty()) {
        lilv_world_load_all(world_);
        return;
    }
    // lilv wants a bundle's URI to end in a slash, because relative URIs in the manifest resolve
    // against it: "/x/a.lv2" becomes "/x/a.lv2/". back() needs a non-empty string, which the
    // return above ensures.
    const std::string folder = bundle.back() == '/' ? bundle : bundle + "/";
    LilvNode* node = lilv_new_file_uri(world_, nullptr, folder.c_str());
    lilv_world_load_bundle(world_, node);
    lilv_node_free(node);
}

World::~World() {
    // The nodes go before the world they were made from.
    for (LilvNode* node : nodes_) {
        lilv_node_free(node);
    }
    lilv_world_free(world_);
}

// Makes a new node at each call, even for a text asked for before, and keeps it until the
// destructor. The vector holds pointers, so nodes handed out earlier stay valid as it grows.
const LilvNode* World::uri(const char* text) {
    nodes_.push_back(lilv_new_uri(world_, text));
    return nodes_.back();
}

// The node is only the search key and is freed here; the plug-in found belongs to the world, so
// the caller must not free it.
const LilvPlugin* World::plugin(const std::string& uri) const {
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return found;
}

std::vector<std::string> World::pluginUris() const {
    std::vector<std::string> uris;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world_);
    LILV_FOREACH (plugins, i, plugins) {
        uris.emplace_back(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(plugins, i))));
    }
    return uris;
}

bool PluginInfo::requires(const std::string& feature) const { return contains(requiredFeatures, feature.c_str()); }

// The pointers lead into `ports`, so they hold only while this PluginInfo lives and its ports
// aren't added to or removed.
std::vector<const PortInfo*> PluginInfo::portsOf(PortKind kind, bool input) const {
    std::vector<const PortInfo*> found;
    for (const PortInfo& port : ports) {
        if (port.kind == kind && port.input == input) {
            found.push_back(&port);
        }
    }
    return found;
}

const std::vector<std::string>& offeredFeatures() {
    static const std::vector<std::string> features = {
        LV2_URID__map,          LV2_URID__unmap,         LV2_OPTIONS__options,          LV2_LOG__log,
        LV2_WORKER__schedule,   LV2_STATE__mapPath,      LV2_STATE__makePath,           LV2_STATE__freePath,
        LV2_BUF_SIZE__boundedBlockLength, LV2_BUF_SIZE__fixedBlockLength, LV2_BUF_SIZE__powerOf2BlockLength,
        LV2_STATE__loadDefaultState, LV2_CORE__isLive,       LV2_CORE__inPlaceBroken, LV2_CORE__hardRTCapable,
        "http://lv2plug.in/ns/lv2core#isSideChain",
    };
    return features;
}

// Gives the first in the order of requiredFeatures, even if several are not offered.
std::string PluginInfo::unsupportedFeature() const {
    for (const std::string& feature : requiredFeatures) {
        if (!contains(offeredFeatures(), feature.c_str())) {
            return feature;
        }
    }
    return "";
}

PluginInfo describePlugin(World& world, const LilvPlugin* plugin) {
    PluginInfo info;
    info.uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
    // The name is the caller's to free, whereas the plug-in's URI and library URI belong to lilv
    // and must not be freed. The path parsed from the library URI is again ours, freed with
    // lilv_free().
    if (LilvNode* name = lilv_plugin_get_name(plugin)) {
        info.name = lilv_node_as_string(name);
        lilv_node_free(name);
    }
    if (const LilvNode* library = lilv_plugin_get_library_uri(plugin)) {
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr)) {
            info.library = path;
            lilv_free(path);
        }
    }
    info.requiredFeatures = nodeTexts(lilv_plugin_get_required_features(plugin));
    // A plug-in that requires an option requires the options with it.
    if (LilvNodes* options = lilv_plugin_get_value(plugin, world.uri(LV2_OPTIONS__requiredOption))) {
        // Added once at most, and only after requiredFeatures was filled above, since that
        // assignment would overwrite it.
        if (lilv_nodes_size(options) > 0 && !contains(info.requiredFeatures, LV2_OPTIONS__options)) {
            info.requiredFeatures.emplace_back(LV2_OPTIONS__options);
        }
        lilv_nodes_free(options);
    }
    info.optionalFeatures = nodeTexts(lilv_plugin_get_optional_features(plugin));
    info.extensionData = nodeTexts(lilv_plugin_get_extension_data(plugin));
    // requires() reads requiredFeatures, so these flags must be set after it is complete.
    info.fixedBlockLength = info.requires(LV2_BUF_SIZE__fixedBlockLength);
    info.powerOfTwoBlockLength = info.requires(LV2_BUF_SIZE__powerOf2BlockLength);
    info.declaresState = contains(info.extensionData, LV2_STATE__interface);
    info.declaresWorker = contains(info.extensionData, LV2_WORKER__interface);
    info.hasLatency = lilv_plugin_has_latency(plugin);
    info.loadsDefaultState =
        info.requires(LV2_STATE__loadDefaultState) || contains(info.optionalFeatures, LV2_STATE__loadDefaultState);

    if (LilvNodes* writable = lilv_world_find_nodes(world.lilv(), lilv_plugin_get_uri(plugin),
                                                    world.uri(LV2_PATCH__writable), nullptr)) {
        LILV_FOREACH (nodes, i, writable) {
            const LilvNode* parameter = lilv_nodes_get(writable, i);
            // A parameter counts only if it is a URI and the loaded data states that its range is
            // atom:Path.
            if (lilv_node_is_uri(parameter) &&
                lilv_world_ask(world.lilv(), parameter, world.uri("http://www.w3.org/2000/01/rdf-schema#range"),
                               world.uri(LV2_ATOM__Path))) {
                info.pathParameters.emplace_back(lilv_node_as_uri(parameter));
            }
        }
        lilv_nodes_free(writable);
    }
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(count), maximum(count), defaults(count);
    // lilv writes one float per port into each array, hence their size, and NaN where the port
    // states no value.
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        PortInfo p;
        p.index = i;
        p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        p.input = lilv_port_is_a(plugin, port, world.uri(LV2_CORE__InputPort));
        // The first class that matches decides, so a port that is of several gets the earliest in
        // this chain; one of none stays Other.
        if (lilv_port_is_a(plugin, port, world.uri(LV2_CORE__AudioPort))) {
            p.kind = PortKind::Audio;
        } else if (lilv_port_is_a(plugin, port, world.uri(LV2_CORE__ControlPort))) {
            p.kind = PortKind::Control;
        } else if (lilv_port_is_a(plugin, port, world.uri(LV2_ATOM__AtomPort))) {
            p.kind = PortKind::Atom;
        } else if (lilv_port_is_a(plugin, port, world.uri(LV2_CORE__CVPort))) {
            p.kind = PortKind::Cv;
        }
        p.toggled = lilv_port_has_property(plugin, port, world.uri(LV2_CORE__toggled));
        // The minimum comes first because the other two fall back on it. A port that states only a
        // minimum of 2 gets a maximum of 3 and a default of 2; a toggled port that states nothing
        // gets 0, 1 and 0.
        p.minimum = std::isnan(minimum[i]) ? 0.0f : minimum[i];
        p.maximum = std::isnan(maximum[i]) ? (p.toggled ? 1.0f : p.minimum + 1.0f) : maximum[i];
        p.defaultValue = std::isnan(defaults[i]) ? p.minimum : defaults[i];
        if (LilvNodes* sizes = lilv_port_get_value(plugin, port, world.uri(LV2_RESIZE_PORT__minimumSize))) {
            if (lilv_nodes_size(sizes) > 0 && lilv_node_is_int(lilv_nodes_get_first(sizes))) {
                // A negative size becomes 0 before the cast, which would turn -1 into 4294967295.
                p.minimumSize = static_cast<uint32_t>(std::max(0, lilv_node_as_int(lilv_nodes_get_first(sizes))));
            }
            lilv_nodes_free(sizes);
        }
        info.ports.push_back(p);
    }
    return info;
}

}  // namespace validator::lv2
