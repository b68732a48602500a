// An LV2 plug-in as its Turtle describes it, read with lilv: its ports with
// their ranges, the features it requires and may use, the extensions it
// offers and the block lengths it accepts.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace validator::lv2 {

// A lilv world holding one bundle, or every bundle on LV2_PATH.
class World {
public:
    // `bundle` is a bundle folder; empty for every bundle lilv finds.
    explicit World(const std::string& bundle);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvWorld* lilv() const { return world_; }
    // The plug-in of that URI, or null.
    const LilvPlugin* plugin(const std::string& uri) const;
    // The URIs of every plug-in the world holds, in lilv's order.
    std::vector<std::string> pluginUris() const;
    // A node the world keeps until it is gone.
    const LilvNode* uri(const char* text);

private:
    LilvWorld* world_ = nullptr;
    std::vector<LilvNode*> nodes_;
};

enum class PortKind { Audio, Control, Atom, Cv, Other };

struct PortInfo {
    uint32_t index = 0;
    std::string symbol;
    PortKind kind = PortKind::Other;
    bool input = false;
    bool toggled = false;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    uint32_t minimumSize = 0;  // rsz:minimumSize of an atom port's buffer, or 0
};

struct PluginInfo {
    std::string uri;
    std::string name;
    std::string library;  // the shared object's path
    std::vector<PortInfo> ports;
    std::vector<std::string> requiredFeatures;
    std::vector<std::string> optionalFeatures;
    std::vector<std::string> extensionData;
    bool fixedBlockLength = false;     // bufsz:fixedBlockLength required
    bool powerOfTwoBlockLength = false;  // bufsz:powerOf2BlockLength required
    bool hasLatency = false;           // a port reports latency
    bool declaresState = false;        // state:interface among its extensions
    bool declaresWorker = false;       // worker:interface among its extensions
    bool loadsDefaultState = false;    // state:loadDefaultState required or optional
    // Its patch:writable parameters whose range is atom:Path, by URI: the
    // files it loads, such as samples.
    std::vector<std::string> pathParameters;

    bool requires(const std::string& feature) const;
    // Ports of one kind and direction.
    std::vector<const PortInfo*> portsOf(PortKind kind, bool input) const;
    // A feature this host does not offer, which the plug-in requires; or
    // empty.
    std::string unsupportedFeature() const;
};

PluginInfo describePlugin(World& world, const LilvPlugin* plugin);

// The features this host offers, by URI.
const std::vector<std::string>& offeredFeatures();

}  // namespace validator::lv2
