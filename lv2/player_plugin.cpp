// The player as an LV2 plug-in: the module's own code behind the adapter.
//
// The player reads one sample of each gate per block, so it runs in blocks
// of 64 samples on the plug-in's own grid, carried across runs of any
// length: the notes and their frames are the same whatever the host's
// period. A block is processed at its first frame, the only one the module
// reads; the MIDI it sends goes out at that frame. A note file is read by
// the worker and taken into the module-wide sequence at the next run's
// start, a block boundary, through the module's own pin-status event.
#include <cstring>

#include <lv2/atom/util.h>

#include "control_port.h"
#include "note_file_plugin.h"
#include "plugin_descriptor.h"
#include "player_handoff.h"
#include "player_module.h"

namespace lv2_adapter {
namespace {

constexpr const char* playerUri = "urn:vargo:lv2:player";
constexpr const char* playerNoteFileUri = "urn:vargo:lv2:player#noteFile";

enum PlayerPort : uint32_t {
    PlayPort, StopPort, KickPort, ChannelPort, VelocityPort, StepFromPort, StepToPort, LoopPort,
    NextNoteOffPort, DiagnosePort, ControlInPort, MidiOutPort,
};

// The worker's answer to a load.
struct LoadedWork {
    WorkKind kind = WorkKind::Loaded;
    playing::NoteFileContents* contents = nullptr;  // null when the file could not be read
    char path[fixedTextSize] = {};
};

// Memory for the worker to free: a replaced sequence buffer, or the
// holder of a load that was taken.
struct FreeWork {
    WorkKind kind = WorkKind::FreeBuffer;
    int8_t* buffer = nullptr;
    playing::NoteFileContents* contents = nullptr;
};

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

class PlayerPlugin final : public NoteFilePlugin {
public:
    static constexpr const char* uri = playerUri;
    static constexpr const char* noteFileUri = playerNoteFileUri;

    bool open() override { return module_.open(static_cast<float>(sampleRate_), gridBlockLength); }

    void connect(uint32_t port, void* data) noexcept {
        switch (port) {
        case PlayPort:
        case StopPort:
        case KickPort:
            module_.setAudio(static_cast<int32_t>(port), static_cast<const float*>(data));
            break;
        case ControlInPort:
            controlIn_ = static_cast<const LV2_Atom_Sequence*>(data);
            break;
        case MidiOutPort:
            midiOut_ = static_cast<LV2_Atom_Sequence*>(data);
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
    // take three branches and make the block's process calls.
    void run(uint32_t frames) noexcept {
        output_.begin(midiOut_, urids_.atomSequence);
        if (anyMoved(controls_)) {
            updateControls();
        }
        if (controlIn_ != nullptr && controlIn_->atom.size > sizeof(LV2_Atom_Sequence_Body)) {
            answerControlInput();
        }
        if (handOverDue()) {
            handOver();
        }
        constexpr uint32_t block = gridBlockLength;
        const uint32_t phase = static_cast<uint32_t>(gridPhase_);
        for (uint32_t frame = (block - phase) % block; frame < frames; frame += block) {
            module_.process(static_cast<int32_t>(frame), static_cast<int32_t>(frame), &output_);
        }
        gridPhase_ = static_cast<int32_t>((phase + frames % block) % block);
        finishRun(output_);
    }

    void deactivate() { drainMail(); }

    void cleanup() {
        module_.close();
        drainMail();
        if (pending_ != nullptr) {
            delete pending_->contents;
            pending_ = nullptr;
        }
        for (int i = 0; i < retiredBuffers.count; ++i) {
            delete[] retiredBuffers.buffers[i];
        }
        retiredBuffers.count = 0;
        for (int i = 0; i < aging_; ++i) {
            delete[] agingBuffers_[i];
        }
        aging_ = 0;
        for (int i = 0; i < unsent_; ++i) {
            delete[] unsentWork_[i].buffer;
            delete unsentWork_[i].contents;
        }
        unsent_ = 0;
    }

    LV2_Worker_Status workResponse(uint32_t size, const void* data) noexcept override {
        if (size != sizeof(LoadedWork) || static_cast<const WorkHeader*>(data)->kind != WorkKind::Loaded) {
            return LV2_WORKER_ERR_UNKNOWN;
        }
        // A later load supersedes one not yet taken.
        const auto& loaded = *static_cast<const LoadedWork*>(data);
        discardPending();
        pendingWork_ = loaded;
        pending_ = &pendingWork_;
        return LV2_WORKER_SUCCESS;
    }

private:
    void updateControls() noexcept {
        for (ControlPort& control : controls_) {
            control.update(module_);
        }
    }

    void answerControlInput() noexcept {
        LV2_ATOM_SEQUENCE_FOREACH(controlIn_, event) {
            // Replies go out first, at frame 0, before the notes.
            handlePatch(&event->body, 0, output_);
        }
    }

    // Whether a load, an announcement or memory for the worker waits.
    bool handOverDue() const noexcept {
        return loadUnscheduled_ || pending_ != nullptr || announcePending_ ||
               (aging_ | retiredBuffers.count | unsent_) != 0;
    }

    void handOver() noexcept {
        if (loadUnscheduled_) {
            pathSet(path_);
        }
        takePendingLoad();
        if (announcePending_) {
            announcePending_ = false;
            announcePath(output_, 0);
        }
        sendRetiredBuffers();
    }

    // A load the host's worker queue had no room for is asked for again at
    // the next run.
    void pathSet(const char* path) noexcept override {
        PathWork load;
        std::memcpy(load.path, path, std::strlen(path) + 1);
        loadUnscheduled_ = !schedule(&load, sizeof load);
    }

    // Restore runs on a thread of the host's, not the audio thread: the
    // file is read there, and taken at the next run.
    void pathRestored(const char* path) override {
        if (pending_ != nullptr) {
            delete pending_->contents;
        }
        pendingWork_ = LoadedWork{};
        std::memcpy(pendingWork_.path, path, std::strlen(path) + 1);
        pendingWork_.contents = readForLoad(path);
        pending_ = &pendingWork_;
    }

    LV2_Worker_Status workOn(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                             const void* data) override {
        const WorkKind kind = static_cast<const WorkHeader*>(data)->kind;
        if (kind == WorkKind::Load && size == sizeof(PathWork)) {
            const auto& load = *static_cast<const PathWork*>(data);
            LoadedWork loaded;
            std::memcpy(loaded.path, load.path, sizeof loaded.path);
            loaded.contents = readForLoad(load.path);
            return respond(handle, sizeof loaded, &loaded);
        }
        if (kind == WorkKind::FreeBuffer && size == sizeof(FreeWork)) {
            const auto& free = *static_cast<const FreeWork*>(data);
            delete[] free.buffer;
            delete free.contents;
            return LV2_WORKER_SUCCESS;
        }
        return LV2_WORKER_ERR_UNKNOWN;
    }

    // Reads a note file for a load, or says why it cannot be read and
    // answers null.
    playing::NoteFileContents* readForLoad(const char* path) {
        auto* contents = new (std::nothrow) playing::NoteFileContents;
        if (contents == nullptr) {
            lv2_log_error(&logger_, "vargo: no memory to load the note file %s\n", path);
            return nullptr;
        }
        std::unique_ptr<int8_t[]> nothingToReuse;
        int systemError = 0;
        const playing::NoteFileProblem problem = playing::readNoteFile(path, nothingToReuse, 0, *contents, systemError);
        if (problem == playing::NoteFileProblem::None) {
            lv2_log_note(&logger_, "vargo: the player loaded %zu notes from %s\n", contents->stored, path);
            return contents;
        }
        if (problem == playing::NoteFileProblem::CannotOpen) {
            lv2_log_error(&logger_, "vargo: the player cannot open the note file \"%s\": %s; it keeps the notes it has\n",
                          path, std::strerror(systemError));
        } else {
            lv2_log_error(&logger_, "vargo: the player does not load \"%s\": %s; it keeps the notes it has\n", path,
                          problemText(problem));
        }
        delete contents;
        return nullptr;
    }

    // The module's own pin change, on the audio thread: its loader takes
    // the notes handed over, or keeps its sequence when there are none.
    void takePendingLoad() noexcept {
        if (pending_ == nullptr) {
            return;
        }
        setPath(pending_->path);
        handedNotes = pending_->contents;
        module_.setText(player_pins::playFile, path_);
        handedNotes = nullptr;
        if (pending_->contents != nullptr) {
            retire(FreeWork{WorkKind::FreeBuffer, nullptr, pending_->contents});
        }
        pending_ = nullptr;
        announcePending_ = true;
    }

    void discardPending() noexcept {
        if (pending_ != nullptr && pending_->contents != nullptr) {
            retire(FreeWork{WorkKind::FreeBuffer, nullptr, pending_->contents});
        }
        pending_ = nullptr;
    }

    void retire(const FreeWork& work) noexcept {
        if (!schedule(&work, sizeof work)) {
            // Kept for a later run rather than freed on the audio thread.
            if (unsent_ < maxUnsent) {
                unsentWork_[unsent_++] = work;
            }
        }
    }

    // A buffer that a load replaced goes to the worker one run later: a
    // host that runs another player of the process on another thread in
    // the same cycle may still be reading it.
    void sendRetiredBuffers() noexcept {
        for (int i = 0; i < aging_; ++i) {
            retire(FreeWork{WorkKind::FreeBuffer, agingBuffers_[i], nullptr});
        }
        aging_ = 0;
        for (int i = 0; i < retiredBuffers.count; ++i) {
            agingBuffers_[aging_++] = retiredBuffers.buffers[i];
        }
        retiredBuffers.count = 0;
        int kept = 0;
        for (int i = 0; i < unsent_; ++i) {
            if (!schedule(&unsentWork_[i], sizeof unsentWork_[i])) {
                unsentWork_[kept++] = unsentWork_[i];
            }
        }
        unsent_ = kept;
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
    LoadedWork pendingWork_;
    LoadedWork* pending_ = nullptr;  // a load to take at the next run
    bool loadUnscheduled_ = false;
    int8_t* agingBuffers_[RetiredBuffers::capacity] = {};
    int aging_ = 0;
    static constexpr int maxUnsent = 32;
    FreeWork unsentWork_[maxUnsent];
    int unsent_ = 0;
};

}  // namespace
}  // namespace lv2_adapter

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &lv2_adapter::PluginDescriptor<lv2_adapter::PlayerPlugin>::descriptor : nullptr;
}
