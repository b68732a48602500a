/*
 * Steps a set of tracks through their cycles, in turn on the calling thread or each on its own
 * thread, and builds the players, recorders and gate signals they use. A track's step() does at
 * most one run of its plug-in and answers false at its end, so the scheduling knows nothing of
 * loads, notes or files. Both kinds of track keep a position that stands still while they are
 * held, which ties what is sent to the position and not to elapsed time. Loads and holds match a
 * position exactly, so they must fall on one that the track reaches.
 */
#include "parallel_host.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>

namespace lv2_test {
namespace {

// The end of a cycle for every track's thread: nobody leaves before all
// have come. Answers whether every track was done in this cycle.
class CycleBarrier {
public:
    explicit CycleBarrier(size_t tracks) : tracks_(tracks) {}

    bool arrive(bool done) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The cycle's number is kept on the stack so that a waiting thread can tell its own
        // cycle's end from a later one, even if a quick thread has already arrived for the next.
        const uint64_t cycle = cycle_;
        doneHere_ += done ? 1 : 0;
        if (++arrived_ == tracks_) {
            allDone_ = doneHere_ == tracks_;
            arrived_ = 0;
            doneHere_ = 0;
            ++cycle_;
            lock.unlock();
            cycleEnded_.notify_all();
            // Reading allDone_ without the lock works because it is written again only when all
            // tracks have arrived once more, this one included.
            return allDone_;
        }
        cycleEnded_.wait(lock, [&] { return cycle_ != cycle; });
        return allDone_;
    }

private:
    const size_t tracks_;
    std::mutex mutex_;
    std::condition_variable cycleEnded_;
    size_t arrived_ = 0;
    size_t doneHere_ = 0;
    uint64_t cycle_ = 0;
    bool allDone_ = false;
};

// How long a track waits for a load at most before it gives up.
constexpr std::chrono::seconds announcementTimeout{20};

}  // namespace

void PrintTo(Schedule schedule, std::ostream* out) {
    switch (schedule) {
    case Schedule::Serially:
        *out << "serially";
        return;
    case Schedule::Lockstep:
        *out << "in lockstep";
        return;
    case Schedule::FreeRunning:
        *out << "free-running";
        return;
    }
}

void PrintTo(Sequence sequence, std::ostream* out) { *out << (sequence == Sequence::Shared ? "shared" : "own"); }

void PrintTo(WorkerMode mode, std::ostream* out) {
    *out << (mode == WorkerMode::AfterRun         ? "worker after each run"
             : mode == WorkerMode::InsideSchedule ? "worker inside schedule_work"
                                                  : "threaded worker");
}

// GoogleTest takes only letters, digits and underscores in a test's name, so the words of PrintTo,
// with their spaces and hyphens, will not do here.
std::string scheduleName(const ::testing::TestParamInfo<Schedule>& schedule) {
    return schedule.param == Schedule::Lockstep ? "Lockstep" : schedule.param == Schedule::FreeRunning ? "FreeRunning" : "Serially";
}

void runTracks(const std::vector<Track*>& tracks, Schedule schedule) {
    if (schedule == Schedule::Serially) {
        std::vector<bool> done(tracks.size(), false);
        // Each round gives every unfinished track one step, so tracks interleave cycle by cycle.
        // With two cycles for A and one for B the runs go A, B, A, and the loop ends after the
        // round in which no step answered true.
        for (bool any = true; any;) {
            any = false;
            for (size_t i = 0; i < tracks.size(); ++i) {
                if (!done[i]) {
                    done[i] = !tracks[i]->step();
                    any = any || !done[i];
                }
            }
        }
        return;
    }
    CycleBarrier barrier(tracks.size());
    std::vector<std::thread> threads;
    for (Track* track : tracks) {
        threads.emplace_back([track, schedule, &barrier] {
            if (schedule == Schedule::FreeRunning) {
                // Between its cycles a DAW's thread gives the processor up
                // until the next period, so the workers get their turn
                // even on a machine with fewer processors than tracks.
                while (track->step()) {
                    std::this_thread::yield();
                }
                return;
            }
            bool done = false;
            do {
                // A finished track is not stepped again but still arrives at the barrier, which
                // otherwise would never count all tracks and would block the rest.
                done = done || !track->step();
            } while (!barrier.arrive(done));
        });
    }
    // The threads use the barrier on this stack frame, so all must be joined before it goes.
    for (std::thread& thread : threads) {
        thread.join();
    }
}

HostOptions dawWorker(Schedule schedule) {
    HostOptions options;
    if (schedule == Schedule::Serially) {
        options.worker = WorkerMode::AfterRun;
    } else {
        options.worker = WorkerMode::Threaded;
        options.workerQueueBytes = 4096;
    }
    return options;
}

// The gates are kept by reference and must outlive the track. The loads must be in order of frame,
// since only the next one is ever compared with the position.
PlayerTrack::PlayerTrack(PluginInstance& player, const Gates& gates, std::vector<Load> loads, uint32_t period)
    : player_(player), gates_(gates), loads_(std::move(loads)), period_(period),
      length_(static_cast<int64_t>(gates.play.size())) {
    player_.setSignal("play", gates_.play);
    player_.setSignal("stop", gates_.stop);
    player_.setSignal("kick", gates_.kick);
}

void PlayerTrack::holdAt(int64_t frame, std::function<bool()> hold) { holds_.push_back(Hold{frame, std::move(hold)}); }

// Reads on from where the last call stopped and counts outputs that carry a patch value. It also
// moves seenOutput_ past everything already sent, so step() must call it before each run for
// keepNotes to take each note once.
bool PlayerTrack::waitingForAnnouncement() {
    const std::vector<OutputEvent>& output = player_.output("midi_out");
    for (; seenOutput_ < output.size(); ++seenOutput_) {
        if (!output[seenOutput_].patchValueType.empty()) {
            ++seenAnnouncements_;
        }
    }
    return seenAnnouncements_ < awaitedAnnouncements_;
}

bool PlayerTrack::step() {
    if (!failure_.empty()) {
        return false;
    }
    // Taken before the run, so that a note sent during a silent run still gets its offset within
    // that run. With 384 silent frames behind it, an event at output frame 900 is kept at 516.
    const int64_t silentBefore = player_.silentFrames();
    const auto keepNotes = [&] {
        const std::vector<OutputEvent>& output = player_.output("midi_out");
        for (size_t i = seenOutput_; i < output.size(); ++i) {
            if (output[i].type == "http://lv2plug.in/ns/ext/midi#MidiEvent") {
                notes_.push_back(TimedMidi{output[i].frame - silentBefore, output[i].body});
            }
        }
    };
    if (waitingForAnnouncement()) {
        if (!waiting_) {
            waiting_ = true;
            // The clock starts at the first step that finds the announcement outstanding, and
            // waiting_ keeps later steps from starting it again.
            waitStarted_ = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - waitStarted_ > announcementTimeout) {
            failure_ = "no announcement of a load at frame " + std::to_string(position_) + " of the timeline";
            return false;
        }
        player_.runSilent(period_);
        keepNotes();
        return true;
    }
    waiting_ = false;
    // A hold comes before a load at the same frame, so the load is sent only once the hold lets
    // go. The position stays, and the next step asks again.
    for (const Hold& hold : holds_) {
        if (hold.frame == position_ && hold.hold()) {
            player_.runSilent(period_);
            keepNotes();
            return true;
        }
    }
    if (nextLoad_ < loads_.size() && loads_[nextLoad_].frame == position_) {
        player_.queue("control", player_.patchSetPath(playerNoteFileUri, loads_[nextLoad_].path));
        ++nextLoad_;
        // Counts from the announcements seen so far, which the check at the top of this step has
        // brought up to date. Two loads at one frame therefore go out one after the other, each
        // waiting for its own announcement.
        awaitAnnouncement();
        player_.runSilent(period_);
        keepNotes();
        return true;
    }
    if (position_ >= length_) {
        return false;
    }
    player_.run(period_);
    keepNotes();
    position_ += period_;
    return true;
}

Gates playerGates(int64_t length, uint32_t seed, const std::vector<int64_t>& quiet) {
    std::mt19937 random(seed);
    Gates gates;
    const size_t n = static_cast<size_t>(length);
    gates.play.assign(n, 1.0f);
    gates.stop.assign(n, 0.0f);
    for (size_t i = 128; i < 192 && i < n; ++i) {
        gates.stop[i] = 1.0f;
    }
    gates.kick = randomKicks(length, random, 40, 200, 100);
    // Comes after the pulse and the kicks so that silence wins over both. The window is cut to the
    // signal: frame 512 clears 448 to 575, frame 0 only 0 to 63.
    for (int64_t frame : quiet) {
        for (int64_t i = std::max<int64_t>(0, frame - 64); i < std::min<int64_t>(length, frame + 64); ++i) {
            const size_t at = static_cast<size_t>(i);
            gates.play[at] = gates.stop[at] = gates.kick[at] = 0.0f;
        }
    }
    return gates;
}

std::unique_ptr<PluginInstance> makePlayer(Lv2Host& host, Sequence sequence, HostOptions options, int nextNoteOff,
                                           bool loop) {
    auto player = host.instantiate(playerUri, options);
    if (player == nullptr || !player->created()) {
        return nullptr;
    }
    player->setControl("sequence", static_cast<float>(sequence));
    player->setControl("next_noteoff", static_cast<float>(nextNoteOff));
    player->setControl("velocity", 100.0f);
    player->setControl("loop", loop ? 1.0f : 0.0f);
    player->activate();
    return player;
}

std::unique_ptr<PluginInstance> makeRecorder(Lv2Host& host, Sequence sequence, HostOptions options) {
    auto recorder = host.instantiate(recorderUri, options);
    if (recorder == nullptr || !recorder->created()) {
        return nullptr;
    }
    recorder->setControl("sequence", static_cast<float>(sequence));
    recorder->activate();
    return recorder;
}

// The numbers must not be empty, as they are indexed modulo their size. The file changes must be
// in order of run, as only the next one is compared.
RecorderTrack::RecorderTrack(PluginInstance& recorder, std::string numbers, int notesPerRun, int64_t runs,
                             uint32_t period, std::vector<FileChange> files)
    : recorder_(recorder), numbers_(std::move(numbers)), notesPerRun_(notesPerRun), runs_(runs), period_(period),
      files_(std::move(files)) {
    recorder_.setSignal("rec", {}, 1.0f);
}

void RecorderTrack::holdAt(int64_t run, std::function<bool()> hold) { holds_.push_back(Hold{run, std::move(hold)}); }

bool RecorderTrack::step() {
    const int64_t run = run_;
    if (run >= runs_) {
        return false;
    }
    for (const Hold& hold : holds_) {
        if (hold.run == run && hold.hold()) {
            // Runs without queueing anything and leaves run_ alone, so the file change and notes
            // of this run are put off, not dropped.
            recorder_.run(period_);
            return true;
        }
    }
    if (nextFile_ < files_.size() && files_[nextFile_].run == run) {
        path_ = files_[nextFile_].path;
        recorder_.queue("midi_in", recorder_.patchSetPath(recorderNoteFileUri, path_));
        ++nextFile_;
    }
    // Creates the path's entry even when no note follows, and a return to an earlier file appends
    // to what was sent there before.
    std::string& sent = sent_[path_];
    for (int i = 0; i < (run == 0 ? 0 : notesPerRun_); ++i) {
        const auto number = static_cast<uint8_t>(numbers_[nextNumber_++ % numbers_.size()]);
        // Spreads the notes evenly inside the block: four notes in 128 frames fall at 25, 51, 76
        // and 102, and the last always stays below the period.
        const int64_t frame = static_cast<int64_t>(period_) * (i + 1) / (notesPerRun_ + 1);
        recorder_.queue("midi_in", recorder_.midi(frame, {0x90, number, 100}));
        sent.push_back(static_cast<char>(number));
    }
    recorder_.run(period_);
    run_ = run + 1;
    return true;
}

}  // namespace lv2_test

namespace lv2_test {

bool loadBeforehand(PluginInstance& player, const std::string& path) {
    // Counted before the request is queued, so that announcements from earlier loads do not end
    // the wait.
    const size_t before = announcedPaths(player.output("midi_out")).size();
    player.queue("control", player.patchSetPath(playerNoteFileUri, path));
    const auto started = std::chrono::steady_clock::now();
    while (announcedPaths(player.output("midi_out")).size() == before) {
        if (std::chrono::steady_clock::now() - started > announcementTimeout) {
            return false;
        }
        player.runSilent(64);
    }
    return true;
}

}  // namespace lv2_test
