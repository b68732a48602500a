// Runs instances of the bundle's plug-ins as a DAW's process graph does:
// each track on a thread of its own, either in lockstep cycles (no track
// starts a cycle before every track has finished the one before, a barrier
// per cycle) or free-running, each instance with a worker thread of its own
// behind a small queue, its responses taken after the run, for the next
// cycle. The same tracks run serially, one after the other on the calling
// thread, give what a parallel run is compared with.
//
// A player track plays gate signals on a timeline of its own, which a load
// pauses: at a load the track sends patch:Set and runs in silence until the
// plug-in announces the path, so that a load lands at the same point of the
// signals however long the worker takes. The signals are silent around
// every load, where a pause changes nothing, and the notes are kept at
// their frames on that timeline.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lv2_fixture.h"

namespace lv2_test {

// One instance and what it does in each cycle.
class Track {
public:
    virtual ~Track() = default;
    // Runs one cycle; false, without running, once the track is done.
    virtual bool step() = 0;
};

enum class Schedule { Serially, Lockstep, FreeRunning };
void PrintTo(Schedule schedule, std::ostream* out);
std::string scheduleName(const ::testing::TestParamInfo<Schedule>& schedule);

// Runs every track until each is done.
void runTracks(const std::vector<Track*>& tracks, Schedule schedule);

// The worker a DAW gives an instance: a thread of its own and a queue of a
// few messages (for serial runs, the worker right after each run).
HostOptions dawWorker(Schedule schedule);

// The `sequence` control: the process-wide sequence, or the instance's own.
enum class Sequence { Shared = 0, Own = 1 };
void PrintTo(Sequence sequence, std::ostream* out);
void PrintTo(WorkerMode mode, std::ostream* out);

struct Load {
    int64_t frame = 0;  // on the track's timeline, a multiple of the period
    std::string path;
};

class PlayerTrack final : public Track {
public:
    PlayerTrack(PluginInstance& player, const Gates& gates, std::vector<Load> loads, uint32_t period);

    bool step() override;

    // Held in silence at `frame` of the timeline (a multiple of the period)
    // while `hold` answers true: the track waits there for something.
    void holdAt(int64_t frame, std::function<bool()> hold);

    // Whether the track waits for the announcement of a load or a restored
    // path before it plays on (a restored player starts so).
    void awaitAnnouncement() { awaitedAnnouncements_ = seenAnnouncements_ + 1; }

    // The MIDI the player sent, at frames of the track's timeline.
    const std::vector<TimedMidi>& notes() const { return notes_; }
    // Set when a load was never announced.
    const std::string& failure() const { return failure_; }

private:
    bool waitingForAnnouncement();

    PluginInstance& player_;
    const Gates& gates_;
    std::vector<Load> loads_;
    size_t nextLoad_ = 0;
    uint32_t period_;
    int64_t length_;
    int64_t position_ = 0;  // on the track's timeline
    struct Hold {
        int64_t frame;
        std::function<bool()> hold;
    };
    std::vector<Hold> holds_;
    size_t seenOutput_ = 0;
    int seenAnnouncements_ = 0;
    int awaitedAnnouncements_ = 0;
    bool waiting_ = false;
    std::chrono::steady_clock::time_point waitStarted_;
    std::vector<TimedMidi> notes_;
    std::string failure_;
};

// A recorder fed note-ons with REC high: `notesPerRun` in each of `runs`
// runs of `period` frames but the first, their numbers taken in turn from
// `numbers`. The note file changes (patch:Set at frame 0, before the run's
// notes) at the runs given; the first at run 0. (The recorder samples REC
// at the end of each block, so the first run's notes would come before
// REC is high.)
class RecorderTrack final : public Track {
public:
    struct FileChange {
        int64_t run;
        std::string path;
    };
    RecorderTrack(PluginInstance& recorder, std::string numbers, int notesPerRun, int64_t runs, uint32_t period,
                  std::vector<FileChange> files);

    bool step() override;
    // Held before run `run` while `hold` answers true, in runs without
    // notes.
    void holdAt(int64_t run, std::function<bool()> hold);

    // The note numbers sent while each path was the note file.
    const std::map<std::string, std::string>& sent() const { return sent_; }

private:
    PluginInstance& recorder_;
    std::string numbers_;
    int notesPerRun_;
    int64_t runs_;
    uint32_t period_;
    std::vector<FileChange> files_;
    size_t nextFile_ = 0;
    std::string path_;
    size_t nextNumber_ = 0;
    int64_t run_ = 0;
    struct Hold {
        int64_t run;
        std::function<bool()> hold;
    };
    std::vector<Hold> holds_;
    std::map<std::string, std::string> sent_;
};

// Gates for a player from `seed`: PLAY high, a STOP pulse near the start,
// kicks at random; everything low for 64 frames either side of each of
// `quiet` (the loads' frames).
Gates playerGates(int64_t length, uint32_t seed, const std::vector<int64_t>& quiet = {});

// A player or recorder with the given `sequence` (and a player with loop
// and next noteoff as given, velocity 100), activated.
std::unique_ptr<PluginInstance> makePlayer(Lv2Host& host, Sequence sequence, HostOptions options,
                                           int nextNoteOff = 2, bool loop = true);
std::unique_ptr<PluginInstance> makeRecorder(Lv2Host& host, Sequence sequence, HostOptions options);

// Sets a player's note file through patch:Set and runs it in silence until
// the load is announced; false when it never is.
bool loadBeforehand(PluginInstance& player, const std::string& path);

}  // namespace lv2_test
