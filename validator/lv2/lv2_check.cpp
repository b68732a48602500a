/*
 * Sets up what an LV2 check works on and gives the checks their shared helpers. The context finds
 * the plug-in, describes it and holds its library open; instances are then made from settings
 * narrowed to the block lengths the plug-in takes. Path parameters are pointed at a generated WAV
 * file before a check sees the instance. Faults an instance recorded become either a failed
 * outcome or a thrown CheckFailure, and recordRun() chains these steps into one complete run.
 */
#include "lv2_check.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace validator::lv2 {

// Keeps references to `request` and `progress`, so both must outlive the context. The lookup
// throws before the library is opened, which matters because the destructor doesn't run for a
// constructor that threw: no handle can leak there.
Lv2Context::Lv2Context(const ChildRequest& request, ChildProgress& progress)
    : request_(request), progress_(progress), random_(request.seed), trail_(progress.trail) {
    trail_.note("loading the plug-in's description");
    world_ = std::make_unique<World>(request.modulePath);
    plugin_ = world_->plugin(request.plugin);
    if (plugin_ == nullptr) {
        throw CheckFailure("no plug-in " + request.plugin + (request.modulePath.empty() ? " on LV2_PATH" : " in " +
                                                                                                  request.modulePath));
    }
    info_ = describePlugin(*world_, plugin_);
    if (!info_.library.empty()) {
        trail_.note("loading the plug-in's library");
        library_ = dlopen(info_.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
}

// The handle is closed in the body, before the members, `world_` among them, are destroyed.
Lv2Context::~Lv2Context() {
    if (library_ != nullptr) {
        dlclose(library_);
    }
}

// With a fixed length, minimum and maximum both collapse to the nominal block, which
// acceptedPeriods() relies on to reject every other length.
HostSettings Lv2Context::settings() const {
    HostSettings settings;
    if (info_.fixedBlockLength) {
        settings.minBlock = settings.maxBlock = settings.nominalBlock;
    }
    return settings;
}

std::unique_ptr<Instance> Lv2Context::instantiate(const HostSettings& settings, const char* action) {
    trail_.note(action);
    auto instance = std::make_unique<Instance>(*world_, plugin_, info_, urids_, settings);
    if (!instance->created()) {
        throw CheckFailure(std::string("the plug-in refuses to be instantiated (") + action +
                           ", at " + std::to_string(static_cast<int>(settings.sampleRate)) + " Hz)");
    }
    if (!info_.pathParameters.empty()) {
        instance->setPaths(info_.pathParameters, sampleFile());
    }
    return instance;
}

// Keeps the order and any duplicates of `wanted`. A power of two shares no bit with its
// predecessor: 64 & 63 is 0, while 511 & 510 is 510, so 511 is dropped where powers of two are
// required.
std::vector<uint32_t> Lv2Context::acceptedPeriods(const std::vector<uint32_t>& wanted) const {
    const HostSettings bounds = settings();
    std::vector<uint32_t> accepted;
    for (const uint32_t period : wanted) {
        const bool powerOfTwo = (period & (period - 1)) == 0;
        if (period >= bounds.minBlock && period <= bounds.maxBlock && (!info_.powerOfTwoBlockLength || powerOfTwo)) {
            accepted.push_back(period);
        }
    }
    // Never returns an empty list, since PeriodCycle takes its index modulo the list's size.
    if (accepted.empty()) {
        accepted.push_back(bounds.nominalBlock);
    }
    return accepted;
}

const std::string& Lv2Context::sampleFile() {
    if (sampleFile_.empty()) {
        // Made absolute at first use, so the path still holds if the working folder changes later.
        sampleFile_ = (std::filesystem::current_path() / "vargo-check-sample.wav").string();
        writeTestSample(sampleFile_);
    }
    return sampleFile_;
}

void writeTestSample(const std::string& path) {
    constexpr uint32_t rate = 48000;
    constexpr uint32_t frames = 4800;
    std::string bytes = "RIFF";
    // Writes the low byte first, as RIFF requires, whatever the host's own byte order.
    const auto put32 = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    const auto put16 = [&bytes](uint16_t value) {
        bytes += static_cast<char>(value & 0xff);
        bytes += static_cast<char>(value >> 8);
    };
    // The size counts what follows this field: 36 header bytes and 9600 bytes of samples make
    // 9636, in a file of 9644.
    put32(36 + frames * 2);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double decay = 1.0 - static_cast<double>(i) / frames;
        // The peak of 12000 fits 16 bits and fades linearly, to at most 6000 at frame 2400. The
        // step through int16_t is needed because converting a negative double straight to an
        // unsigned type is undefined.
        put16(static_cast<uint16_t>(static_cast<int16_t>(12000.0 * decay * std::sin(i * 2.0 * M_PI * 440.0 / rate))));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string taskName(const char* check) { return std::string("lv2:") + check; }

// Leaves `outcome` untouched when there is no fault. Otherwise the first fault becomes the message
// and the rest the details, with `during` last: faults A and B with value fault C give message A
// and details B, C, `during`.
bool outputsFailed(const Instance& instance, const std::string& during, CheckOutcome& outcome) {
    std::vector<std::string> faults = instance.faults();
    faults.insert(faults.end(), instance.valueFaults().begin(), instance.valueFaults().end());
    if (faults.empty()) {
        return false;
    }
    std::vector<std::string> details(faults.begin() + 1, faults.end());
    details.push_back(during);
    outcome = fail(faults.front(), details);
    return true;
}

// Only the first fault reaches the exception's text; the details are dropped.
void requireSoundOutputs(const Instance& instance, const std::string& during) {
    CheckOutcome failed;
    if (outputsFailed(instance, during, failed)) {
        throw CheckFailure(failed.message + " (" + during + ")");
    }
}

OutputRecord recordRun(Lv2Context& context, const HostSettings& settings, int64_t frames, const PeriodCycle& periods,
                       const std::string& during) {
    auto instance = context.instantiate(settings, ("instantiate, " + during).c_str());
    context.trail().note(("run, " + during).c_str());
    instance->activate();
    instance->runFor(frames, periods);
    requireSoundOutputs(*instance, during);
    // Returned by value, so the record outlives the instance, which is freed on return.
    return instance->output();
}

}  // namespace validator::lv2
