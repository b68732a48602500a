// The player as an LV2 plug-in: the module's own code behind the adapter.
//
// The player reads one sample of each gate per block, so it runs in blocks
// of 64 samples on the plug-in's own grid, carried across runs of any
// length: the notes and their frames are the same whatever the host's
// period. A block is processed at its first frame, the only one the module
// reads; the MIDI it sends goes out at that frame. A note file is read by
// the worker and taken into the module-wide sequence at the next run's
// start, a block boundary, through the module's own pin-status event.
// With `sequence` own (the default) the player plays a sequence of its
// own; with shared, the library's one, as every shared player does.
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <lv2/atom/util.h>

#include "control_port.h"
#include "drum_trigger.h"
#include "note_file_plugin.h"
#include "plugin_descriptor.h"
#include "player_handoff.h"
#include "player_module.h"
#include "player_state.h"

namespace lv2_adapter {
namespace {

constexpr const char* playerUri = "urn:vargo:lv2:player";
constexpr const char* playerNoteFileUri = "urn:vargo:lv2:player#noteFile";

enum PlayerPort : uint32_t {
    PlayPort, StopPort, KickPort, ChannelPort, VelocityPort, StepFromPort, StepToPort, LoopPort,
    NextNoteOffPort, DiagnosePort, ControlInPort, MidiOutPort, SequencePort, KickInputPort,
};

// Loads of the library's players read one at a time: the note file's open
// asks for exclusive use, and two players loading one file at once would
// otherwise refuse each other.
std::mutex loadMutex;

const char* problemText(playing::NoteFileProblem problem) {
    switch (problem) {
    case playing::NoteFileProblem::NotARegularFile:
        return "it is no regular file (a folder, a FIFO or a device)";
    case playing::NoteFileProblem::TooLong:
        return "it is too long: a note file holds less than 2 GiB";
    case playing::NoteFileProblem::NoMemory:
        return "there is not enough memory for it";
    default:
        return "";
    }
}

const char* openErrorText(int error) {
    return error == EWOULDBLOCK ? "another opener holds it, a recorder writing it for instance"
                                : std::strerror(error);
}

class PlayerPlugin final : public NoteFilePlugin {
public:
    static constexpr const char* uri = playerUri;
    static constexpr const char* noteFileUri = playerNoteFileUri;

    void connect(uint32_t port, void* data) noexcept {
        switch (port) {
        case PlayPort:
        case StopPort:
        case KickPort:
            gates_[port] = static_cast<const float*>(data);
            // Hosts may connect the gates again before every run (Ardour
            // does): with kick_input drum the module goes on reading the
            // adapter's blocks.
            module_.pins().setAudio(static_cast<int32_t>(port), drumKick_ ? gateBlocks_[port] : gates_[port]);
            break;
        case KickInputPort:
            if (data != nullptr) {
                kickInput_.value = static_cast<const float*>(data);
            }
            break;
        case ControlInPort:
            controlIn_ = static_cast<const LV2_Atom_Sequence*>(data);
            break;
        case MidiOutPort:
            midiOut_ = static_cast<LV2_Atom_Sequence*>(data);
            break;
        case SequencePort:
            if (data != nullptr) {
                sequence_.value = static_cast<const float*>(data);
            }
            break;
        default:
            if (port >= ChannelPort && port <= DiagnosePort && data != nullptr) {
                controls_[port - ChannelPort].value = static_cast<const float*>(data);
            }
            break;
        }
    }

    // Most runs find the controls as they were, no message on the control
    // input and nothing handed over: they write the empty output sequence,
    // take a few branches and make the block's process calls inside the
    // library's exclusion.
    void run(uint32_t frames) noexcept {
        output_.begin(midiOut_, urids_.atomSequence);
        if (anyMoved(controls_)) {
            updateControls();
        }
        followSequenceControl();
        followKickInput();
        if (controlIn_ != nullptr && controlIn_->atom.size > sizeof(LV2_Atom_Sequence_Body)) {
            answerControlInput();
        }
        constexpr uint32_t block = gridBlockLength;
        const uint32_t phase = static_cast<uint32_t>(gridPhase_);
        const uint32_t first = (block - phase) % block;
        {
            const ModuleCalls calls(*this);
            takeHandedOver();
            if (announcePending_) {
                announcePending_ = false;
                announcePath(output_, 0);
            }
            if (drumKick_) {
                processDrumBlocks(first, frames);
            } else {
                for (uint32_t frame = first; frame < frames; frame += block) {
                    module_.process(static_cast<int32_t>(frame), static_cast<int32_t>(frame), &output_);
                }
            }
            noteWorkerNews();
        }
        gridPhase_ = static_cast<int32_t>((phase + frames % block) % block);
        finishRun(output_);
    }

private:
    void updateControls() noexcept {
        for (ControlPort& control : controls_) {
            control.update(module_.pins());
        }
    }

    void answerControlInput() noexcept {
        LV2_ATOM_SEQUENCE_FOREACH(controlIn_, event) {
            // Replies go out first, at frame 0, before the notes.
            handlePatch(&event->body, 0, output_);
        }
    }

    void pathSet(const char* path) noexcept override { scheduleLoad(path); }

    // kick_input drum: the module reads the gates of one block from blocks
    // of the adapter's, KICK from the drum trigger.
    void followKickInput() noexcept {
        int16_t value = 0;
        if (!kickInput_.take(value) || (value == 1) == drumKick_) {
            return;
        }
        drumKick_ = value == 1;
        drum_ = DrumTrigger{};
        drum_.setSampleRate(sampleRate_);
        for (uint32_t port = PlayPort; port <= KickPort; ++port) {
            module_.pins().setAudio(static_cast<int32_t>(port), drumKick_ ? gateBlocks_[port] : gates_[port]);
        }
    }

    void processDrumBlocks(uint32_t first, uint32_t frames) noexcept {
        uint32_t scanned = 0;
        for (uint32_t frame = first; frame < frames; frame += gridBlockLength) {
            drum_.scan(gates_[KickPort], scanned, frame + 1);
            scanned = frame + 1;
            gateBlocks_[PlayPort][0] = gates_[PlayPort] != nullptr ? gates_[PlayPort][frame] : 0.0f;
            gateBlocks_[StopPort][0] = gates_[StopPort] != nullptr ? gates_[StopPort][frame] : 0.0f;
            gateBlocks_[KickPort][0] = drum_.take();
            module_.process(0, static_cast<int32_t>(frame), &output_);
        }
        drum_.scan(gates_[KickPort], scanned, frames);
    }

    // The sequence, position and kick arming the module keeps module-wide,
    // exchanged with this player's own.
    void swapOwnState() noexcept override { std::swap(playing::shared, own_); }

    // The module's own pin change: its loader takes the notes handed over,
    // or keeps its sequence when there are none.
    void takeHandover(Handover& handover) noexcept override {
        playing::NoteFileContents contents;
        contents.buffer = std::move(handover.notes);
        contents.length = handover.length;
        contents.stored = handover.stored;
        handedNotes = handover.read ? &contents : nullptr;
        replacedNotes = &handover.replaced;
        module_.setText(player_pins::playFile, handover.path);
        handedNotes = nullptr;
        replacedNotes = nullptr;
        // Notes the loader did not take are freed with the hand-over.
        handover.notes = std::move(contents.buffer);
    }

    // Reads a note file for a load, or says why it cannot be read.
    void prepareHandover(Handover& handover) override {
        playing::NoteFileContents contents;
        std::unique_ptr<int8_t[]> nothingToReuse;
        int systemError = 0;
        const char* path = handover.path;
        playing::NoteFileProblem problem;
        {
            const std::lock_guard<std::mutex> lock(loadMutex);
            problem = playing::readNoteFile(path, nothingToReuse, 0, contents, systemError);
        }
        if (problem == playing::NoteFileProblem::None) {
            lv2_log_note(&logger_, "vargo: the player loaded %zu notes from %s\n", contents.stored, path);
            handover.read = true;
            handover.notes = std::move(contents.buffer);
            handover.length = contents.length;
            handover.stored = contents.stored;
        } else if (problem == playing::NoteFileProblem::CannotOpen) {
            lv2_log_error(&logger_, "vargo: the player cannot open the note file \"%s\": %s; it keeps the notes it has\n",
                          path, openErrorText(systemError));
        } else {
            lv2_log_error(&logger_, "vargo: the player does not load \"%s\": %s; it keeps the notes it has\n", path,
                          problemText(problem));
        }
    }

    ControlPort controls_[7] = {
        {player_pins::channel, ControlPort::Pin::Enum, 0, 15},
        {player_pins::velocity, ControlPort::Pin::Enum, 0, 127},
        {player_pins::stepFrom, ControlPort::Pin::Enum, 0, 2000},
        {player_pins::stepTo, ControlPort::Pin::Enum, 0, 2000},
        {player_pins::loopIt, ControlPort::Pin::Enum, 0, 1},
        {player_pins::nextNoteOff, ControlPort::Pin::Enum, 0, 20},
        {player_pins::diagnose, ControlPort::Pin::Bool, 0, 1},
    };
    const LV2_Atom_Sequence* controlIn_ = nullptr;
    LV2_Atom_Sequence* midiOut_ = nullptr;
    playing::SharedSequence own_;  // an `own` player's sequence, position and kick arming
    const float* gates_[3] = {};   // the host's PLAY, STOP and KICK buffers
    ControlPort kickInput_{-1, ControlPort::Pin::Enum, 0, 1};
    bool drumKick_ = false;
    DrumTrigger drum_;
    // The gates of one block as the module reads them with kick_input drum.
    float gateBlocks_[3][gridBlockLength] = {};
};

}  // namespace
}  // namespace lv2_adapter

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &lv2_adapter::PluginDescriptor<lv2_adapter::PlayerPlugin>::descriptor : nullptr;
}
