// What the LV2 tests share: a scratch folder to work in, the host on the
// built bundle, gate signals, and the notes as the plug-in and as the
// module file in blocks of 64 give them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host_instance.h"
#include "lv2_host.h"
#include "test_folder.h"

namespace lv2_test {

// A MIDI message at its frame from the start.
struct TimedMidi {
    int64_t frame = 0;
    std::vector<uint8_t> bytes;
    friend bool operator==(const TimedMidi& a, const TimedMidi& b) { return a.frame == b.frame && a.bytes == b.bytes; }
};
void PrintTo(const TimedMidi& midi, std::ostream* out);

// The MIDI events among a plug-in's output.
std::vector<TimedMidi> midiEvents(const std::vector<OutputEvent>& events);
// The patch:Set events among them, as their values.
std::vector<std::string> announcedPaths(const std::vector<OutputEvent>& events);
// Whether some log entry contains `text`.
bool logHas(const Lv2Host& host, const std::string& text);

// A module file's instance as the comparisons drive it: blocks of 64
// samples, each in a buffer of its own.
inline host::InstanceOptions blocksOf64() {
    host::InstanceOptions options;
    options.bufferLength = 64;
    options.blockLength = 64;
    return options;
}

// PLAY, STOP and KICK for `length` frames: PLAY high but for one stretch,
// one STOP pulse, and KICK pulses of random widths (some of a single
// frame) at random gaps, from `seed`.
struct Gates {
    std::vector<float> play, stop, kick;
};
Gates randomGates(int64_t length, uint32_t seed);
// KICK pulses over `length` frames: random widths of 1 to `widest` frames
// at random gaps of `nearest` to `farthest`, drawn from `random`.
std::vector<float> randomKicks(int64_t length, std::mt19937& random, int nearest, int farthest, int widest);

// The three ways a host may run its worker, as test names.
constexpr WorkerMode everyWorkerMode[] = {WorkerMode::AfterRun, WorkerMode::InsideSchedule, WorkerMode::Threaded};
std::string workerModeName(const ::testing::TestParamInfo<WorkerMode>& mode);

class Lv2Test : public ::testing::Test {
protected:
    Lv2Test() : host(builtBundle()) {}

    std::string file(const std::string& name) const { return (folder.path() / name).string(); }

    testing_support::ScratchFolder folder;
    Lv2Host host;
};

}  // namespace lv2_test
