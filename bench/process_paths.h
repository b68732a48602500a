// The process calls that the benchmarks measure: the frame's do-nothing
// process function and every path of recorderProcess and sequencerProcess,
// each on an instance of its own brought into that path's state. Both the
// timing benchmarks and the instruction counts run them.
#pragma once

#include <memory>

#include "bench_host.h"

namespace bench {

enum class ProcessPath {
    DoNothingRecorder,
    DoNothingPlayer,
    RecLow,
    RecHigh,
    IdleNothingLoaded,
    PlayLow,
    StopHigh,
    PastTheEnd,
    WaitingForKick,
    Preparing,
    PreparingAndSending,
};
constexpr int processPathCount = 11;

struct PathInfo {
    const char* name;
    ProcessPath limit;      // the do-nothing call it is measured against; itself for those
    double goal;            // the ratio to the do-nothing call it must stay within; 0 for none
    ProcessPath alsoTakes;  // the path its pass takes once besides its own; itself for none
};
const PathInfo& infoOf(ProcessPath path);

// One pass through a path: the block's process entry called with each of
// `offsets` in turn, as the host calls it. Every pass is one call except
// two: Preparing's first takes STOP, which drops the note, so that the next
// call prepares one again (its own figure is the pass less a StopHigh
// call), and PreparingAndSending's first takes the PlayLow path to arm KICK
// again (its own figure is the pass less a PlayLow call).
struct PathPass {
    SEHostBlock* block;
    int32_t offsets[2];
    int calls;
};

class ProcessPaths {
public:
    // The modules send their requests to `through` (see createInstance).
    explicit ProcessPaths(HostCallback through);

    // Brings the module-wide state into `path` and answers one pass.
    PathPass prepare(ProcessPath path);

    // Forgets the MIDI messages the test host has recorded so far.
    void forgetSentMidi();

private:
    host::ScratchFolder folder_{"bench"};
    std::unique_ptr<host::ModuleFile> recorder_;
    std::unique_ptr<host::ModuleFile> player_;
    std::unique_ptr<host::ModuleFile> unloadedPlayer_;  // a player library that never loads a file
    std::unique_ptr<host::HostInstance> freshRecorder_;
    std::unique_ptr<host::HostInstance> freshPlayer_;
    std::unique_ptr<host::HostInstance> recording_;
    std::unique_ptr<host::HostInstance> playing_;
    std::unique_ptr<host::HostInstance> playingOnce_;  // loop off
    std::unique_ptr<host::HostInstance> idle_;
};

}  // namespace bench
