#include "module_signals.h"
#include "player_pins.h"
#include "recorder_pins.h"
#include "process_paths.h"

namespace bench {
namespace {

// The player's gate samples at offsets 0 to 4, each offset one situation:
// PLAY low with KICK low; PLAY and KICK high; STOP high; PLAY high with
// KICK low; all three high.
constexpr int32_t playLowOffset = 0;
constexpr int32_t kickOffset = 1;
constexpr int32_t stopOffset = 2;
constexpr int32_t kickLowOffset = 3;
constexpr int32_t stopAndKickOffset = 4;
constexpr int32_t gateOffsets = 5;
constexpr float playSamples[gateOffsets] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr float stopSamples[gateOffsets] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kickSamples[gateOffsets] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

constexpr size_t sequenceLength = 8;

// Most calls do little more than the call itself. A note's own work, done
// once per note, is preparing it (its byte, its message words, the ring
// slot and the loop rule) and sending it (less the host's answers).
constexpr double nonSendingGoal = 1.5;
constexpr double noteGoal = 3.0;

using P = ProcessPath;
const PathInfo pathInfos[processPathCount] = {
    {"do-nothing process (recorder)", P::DoNothingRecorder, 0.0, P::DoNothingRecorder},
    {"do-nothing process (player)", P::DoNothingPlayer, 0.0, P::DoNothingPlayer},
    {"recorderProcess: REC low", P::DoNothingRecorder, nonSendingGoal, P::RecLow},
    {"recorderProcess: REC high", P::DoNothingRecorder, nonSendingGoal, P::RecHigh},
    {"sequencerProcess: idle, nothing loaded", P::DoNothingPlayer, nonSendingGoal, P::IdleNothingLoaded},
    {"sequencerProcess: PLAY low", P::DoNothingPlayer, nonSendingGoal, P::PlayLow},
    {"sequencerProcess: STOP high", P::DoNothingPlayer, nonSendingGoal, P::StopHigh},
    {"sequencerProcess: past the end", P::DoNothingPlayer, nonSendingGoal, P::PastTheEnd},
    {"sequencerProcess: prepared, waiting for a kick", P::DoNothingPlayer, nonSendingGoal, P::WaitingForKick},
    {"sequencerProcess: preparing a note", P::DoNothingPlayer, noteGoal, P::StopHigh},
    {"sequencerProcess: preparing, sending note-on and note-off", P::DoNothingPlayer, noteGoal, P::PlayLow},
};

void writeGates(host::HostInstance& player) {
    for (int32_t offset = 0; offset < gateOffsets; ++offset) {
        player.audio(player_pins::play)[offset] = playSamples[offset];
        player.audio(player_pins::stop)[offset] = stopSamples[offset];
        player.audio(player_pins::kick)[offset] = kickSamples[offset];
    }
}

void call(SEHostBlock* block, int32_t offset) { block->processEntry(block->module, offset); }

}  // namespace

const PathInfo& infoOf(ProcessPath path) { return pathInfos[static_cast<int>(path)]; }

ProcessPaths::ProcessPaths(HostCallback through)
    : recorder_(loadRecorder()), player_(loadPlayer()), unloadedPlayer_(loadPlayer()) {
    // Created and never opened: their process entry is still the frame's.
    freshRecorder_ = createInstance(*recorder_, through);
    freshPlayer_ = createInstance(*player_, through);

    recording_ = createInstance(*recorder_, through);
    recording_->open();
    recording_->audio(recorder_pins::rec)[1] = 1.0f;

    const std::string notes = folder_.file("eight.vargo");
    writeNoteFile(notes, sequenceLength);
    playing_ = createInstance(*player_, through);
    playing_->open();
    playing_->setText(player_pins::playFile, notes);
    writeGates(*playing_);
    // Every kick sends its note's note-off right after it, and the
    // position wraps over the whole sequence.
    playing_->setEnum(player_pins::nextNoteOff, 1);
    playing_->setEnum(player_pins::loopIt, 1);
    playing_->sentMidi.reserve(sentMidiRoom);

    playingOnce_ = createInstance(*player_, through);
    playingOnce_->open();
    writeGates(*playingOnce_);

    idle_ = createInstance(*unloadedPlayer_, through);
    idle_->open();
    writeGates(*idle_);
}

PathPass ProcessPaths::prepare(ProcessPath path) {
    switch (path) {
    case ProcessPath::DoNothingRecorder:
        return PathPass{freshRecorder_->block(), {0, 0}, 1};
    case ProcessPath::DoNothingPlayer:
        return PathPass{freshPlayer_->block(), {0, 0}, 1};
    case ProcessPath::RecLow:
        return PathPass{recording_->block(), {0, 0}, 1};
    case ProcessPath::RecHigh:
        return PathPass{recording_->block(), {1, 0}, 1};
    case ProcessPath::IdleNothingLoaded:
        return PathPass{idle_->block(), {kickLowOffset, 0}, 1};
    case ProcessPath::PlayLow:
        return PathPass{playing_->block(), {playLowOffset, 0}, 1};
    case ProcessPath::StopHigh:
        return PathPass{playing_->block(), {stopOffset, 0}, 1};
    case ProcessPath::PastTheEnd:
        // Without loop, every note of the sequence once.
        call(playingOnce_->block(), stopOffset);
        for (size_t note = 0; note < sequenceLength; ++note) {
            call(playingOnce_->block(), playLowOffset);
            call(playingOnce_->block(), kickOffset);
        }
        forgetSentMidi();
        return PathPass{playingOnce_->block(), {kickLowOffset, 0}, 1};
    case ProcessPath::WaitingForKick:
        call(playing_->block(), stopOffset);
        call(playing_->block(), kickLowOffset);  // prepares the note
        return PathPass{playing_->block(), {kickLowOffset, 0}, 1};
    case ProcessPath::Preparing:
        // KICK stays high, so the kick never arms and no note is sent: the
        // first pass takes the arming left by the paths before.
        call(playing_->block(), stopAndKickOffset);
        call(playing_->block(), kickOffset);
        forgetSentMidi();
        return PathPass{playing_->block(), {stopAndKickOffset, kickOffset}, 2};
    case ProcessPath::PreparingAndSending:
        call(playing_->block(), stopOffset);
        return PathPass{playing_->block(), {playLowOffset, kickOffset}, 2};
    }
    return PathPass{nullptr, {0, 0}, 0};
}

void ProcessPaths::forgetSentMidi() {
    playing_->sentMidi.clear();
    playingOnce_->sentMidi.clear();
}

}  // namespace bench
