// One check of `vargo check` on an LV2 plug-in: what it works on inside its
// child process (the plug-in found with lilv, the host's URIDs, the seed),
// and the list of those checks.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check.h"
#include "child_channel.h"
#include "lv2_host.h"
#include "lv2_plugin.h"

namespace validator::lv2 {

class Lv2Context {
public:
    Lv2Context(const ChildRequest& request, ChildProgress& progress);
    ~Lv2Context();
    Lv2Context(const Lv2Context&) = delete;
    Lv2Context& operator=(const Lv2Context&) = delete;

    const ChildRequest& request() const { return request_; }
    uint32_t seed() const { return request_.seed; }
    std::mt19937& random() { return random_; }
    double seconds() const { return request_.seconds; }
    bool foreground() const { return request_.foreground; }
    int cycleFactor() const { return request_.strict ? 4 : 1; }
    Trail& trail() { return trail_; }
    ChildProgress& progress() { return progress_; }

    World& world() { return *world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    const PluginInfo& info() const { return info_; }
    Urids& urids() { return urids_; }

    // The settings every check starts from: 48 kHz, blocks of 1 to 8192
    // frames (or the plug-in's fixed or power-of-two length), the worker
    // after run().
    HostSettings settings() const;
    // A new instance; throws CheckFailure when the plug-in refuses it.
    std::unique_ptr<Instance> instantiate(const HostSettings& settings, const char* action = "instantiate");
    // The file every instance's path parameters are set to: a short
    // sound, made on first use in the working folder.
    const std::string& sampleFile();
    // The period lengths the plug-in accepts among `wanted`.
    std::vector<uint32_t> acceptedPeriods(const std::vector<uint32_t>& wanted) const;

private:
    const ChildRequest& request_;
    ChildProgress& progress_;
    std::mt19937 random_;
    Trail trail_;
    std::unique_ptr<World> world_;
    const LilvPlugin* plugin_ = nullptr;
    PluginInfo info_;
    Urids urids_;
    std::string sampleFile_;
    // The plug-in's library, loaded for as long as the check runs, as a
    // host keeps it while a session is open: instances come and go without
    // the library being unloaded and loaded again.
    void* library_ = nullptr;
};

// A WAV file of a tenth of a second of a fading tone, mono, 16 bits.
void writeTestSample(const std::string& path);

// An LV2 check: as CheckDefinition, run on a plug-in.
struct Lv2CheckDefinition {
    const char* name;
    const char* summary;
    std::vector<const char*> prerequisites;
    CheckOutcome (*run)(Lv2Context&);
    InnerTask inner = {};
};

// Every LV2 check in the order they run (lv2_check_list.cpp).
const std::vector<Lv2CheckDefinition>& lv2Checks();

// The task name of an LV2 check in its child process: the checks of module
// files and of plug-ins share some names.
std::string taskName(const char* check);

// Whether an instance's outputs showed a fault; then `outcome` is the
// failure that names it.
bool outputsFailed(const Instance& instance, const std::string& during, CheckOutcome& outcome);

// Cycles through `periods` for `frames` frames.
struct PeriodCycle {
    std::vector<uint32_t> periods;
    uint32_t operator()(int64_t i) const { return periods[static_cast<size_t>(i) % periods.size()]; }
};

// What a fresh instance gives for the test input of `frames` frames in
// periods of `periods`, `during` naming the run. Throws CheckFailure where
// an output shows a fault.
OutputRecord recordRun(Lv2Context& context, const HostSettings& settings, int64_t frames, const PeriodCycle& periods,
                       const std::string& during);
// Throws CheckFailure where the instance's outputs showed a fault.
void requireSoundOutputs(const Instance& instance, const std::string& during);

}  // namespace validator::lv2
