// The recorder as an LV2 plug-in: the module's own code behind the adapter.
//
// The recorder samples REC once per block of 64 samples on the plug-in's
// own grid, carried across runs of any length. As in the module's own host,
// a block's MIDI reaches the module before the block's process call: the
// block is handed to the module, whole, once its last sample has come, and
// every event is delivered at its frame. The note file is opened, written
// and closed by the worker from the mail the module's calls post. With
// `sequence` own (the default) the recorder has a REC gate and a note file
// of its own; with shared, the library's, as every shared recorder does.
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <utility>

#include <lv2/atom/util.h>

#include "control_port.h"
#include "exclusive_file.h"
#include "note_file_plugin.h"
#include "plugin_descriptor.h"
#include "note_stream.h"
#include "recorder_pins.h"
#include "recorder_streams.h"
#include "recording_state.h"

namespace lv2_adapter {
namespace {

constexpr const char* recorderUri = "urn:vargo:lv2:recorder";
constexpr const char* recorderNoteFileUri = "urn:vargo:lv2:recorder#noteFile";

enum RecorderPort : uint32_t { MidiInPort, RecPort, DiagnosePort, NotifyPort, SequencePort, FreewheelPort };

// How long a freewheeling run waits at most for the worker to make room.
constexpr std::chrono::milliseconds freewheelWait{250};

const char* openErrorText(int error) {
    return error == notARegularFileError ? "it is no regular file (a folder, a FIFO or a device)"
                                         : std::strerror(error);
}

// The worker's stream on a note file, used only under the mail's drain
// lock.
struct WorkerNoteFile {
    recording::NoteStream stream;
    char path[fixedTextSize] = {};
    uint64_t unrecorded = 0;  // notes that came while the open had failed
    ~WorkerNoteFile() { stream.close(); }
};

// The library's streams: the shared one, and one for each `own` recorder
// with a note file, made and removed by the worker as the mail says.
std::map<StreamKey, WorkerNoteFile>& workerNoteFiles() {
    static std::map<StreamKey, WorkerNoteFile> files;
    return files;
}

// Numbers for the streams of `own` recorders.
std::atomic<StreamKey> lastOwnStream{sharedStream};

// The lengths of the MIDI messages the module reads: a channel message
// shorter than its status says is no message.
uint32_t channelMessageLength(uint8_t status) noexcept {
    const uint8_t kind = status & 0xF0u;
    return kind == 0xC0u || kind == 0xD0u ? 2u : 3u;
}

class RecorderPlugin final : public NoteFilePlugin {
public:
    static constexpr const char* uri = recorderUri;
    static constexpr const char* noteFileUri = recorderNoteFileUri;

    RecorderPlugin() noexcept { own_.stream = lastOwnStream.fetch_add(1) + 1; }

    void connect(uint32_t port, void* data) noexcept {
        switch (port) {
        case MidiInPort:
            midiIn_ = static_cast<const LV2_Atom_Sequence*>(data);
            break;
        case RecPort:
            rec_ = static_cast<const float*>(data);
            break;
        case DiagnosePort:
            if (data != nullptr) {
                diagnose_.value = static_cast<const float*>(data);
            }
            break;
        case NotifyPort:
            notify_ = static_cast<LV2_Atom_Sequence*>(data);
            break;
        case SequencePort:
            if (data != nullptr) {
                sequence_.value = static_cast<const float*>(data);
            }
            break;
        case FreewheelPort:
            freewheel_ = data != nullptr ? static_cast<const float*>(data) : &ControlPort::unconnected;
            break;
        default:
            break;
        }
    }

    void run(uint32_t frames) noexcept {
        output_.begin(notify_, urids_.atomSequence);
        diagnose_.update(module_.pins());
        followSequenceControl();
        bool shortOfRoom = false;
        uint64_t drainsSeen = 0;
        {
            const ModuleCalls calls(*this);
            module_.pins().setAudio(recorder_pins::rec, recBlock_);
            takeHandedOver();
            if (announcePending_) {
                announcePending_ = false;
                announcePath(output_, 0);
            }
            uint32_t done = 0;
            if (midiIn_ != nullptr) {
                LV2_ATOM_SEQUENCE_FOREACH(midiIn_, event) {
                    const int64_t at = event->time.frames;
                    const uint32_t frame = at <= static_cast<int64_t>(done) ? done
                                           : at >= static_cast<int64_t>(frames) ? frames
                                                                                : static_cast<uint32_t>(at);
                    feedRec(done, frame);
                    done = frame;
                    if (event->body.type == urids_.midiEvent) {
                        deliverMidi(event);
                    } else {
                        handlePatch(&event->body, frame, output_);
                    }
                }
            }
            feedRec(done, frames);
            noteWorkerNews();
            shortOfRoom = workerMail.roomIsShort();
            drainsSeen = workerMail.drains();
        }
        finishRun(output_);
        // An export runs as fast as the host can, not in real time: rather
        // than lose notes to a worker that falls behind, the run waits for
        // its drain once the mail is short of room.
        if (shortOfRoom && *freewheel_ > 0.5f) {
            workerMail.waitForDrain(drainsSeen, freewheelWait);
        }
    }

private:
    // The REC gate, the note file's state and its stream, as the module
    // keeps them module-wide; the file-name texts are written and read
    // within one OUTFILE change, so they stay the library's.
    struct RecorderState {
        uint8_t recGate = 0;
        int32_t noteOpenError = -1;
        int32_t liveRecorders = 0;
        StreamKey stream = sharedStream;
    };

    void swapOwnState() noexcept override {
        std::swap(recording::recGate, own_.recGate);
        std::swap(recording::noteOpenError, own_.noteOpenError);
        std::swap(recording::liveRecorders, own_.liveRecorders);
        std::swap(noteStreamInPlace, own_.stream);
    }

    // The instance leaves one state as a removed recorder does, closing its
    // note file when it was the last, and joins the other as a new one; an
    // `own` recorder opens its note file again.
    void sequenceChanged(Sequence chosen) noexcept override {
        const bool toOwn = chosen == Sequence::Own;
        if (toOwn) {
            leaveState();
            swapOwnState();
            ++recording::liveRecorders;
            if (path_[0] != '\0') {
                module_.setText(recorder_pins::outFile, path_);
                announcePending_ = true;
            }
            swapOwnState();
        } else {
            swapOwnState();
            leaveState();
            swapOwnState();
            ++recording::liveRecorders;
        }
    }

    void leaveState() noexcept {
        if (--recording::liveRecorders == 0) {
            recording::closeNoteFile();
        }
    }

    // A patch:Set on the audio thread, inside the module calls: the
    // module's OUTFILE change, whose file work goes to the worker.
    void pathSet(const char* path) noexcept override {
        module_.setText(recorder_pins::outFile, path);
        announcePending_ = true;
    }

    void takeHandover(Handover& handover) noexcept override { module_.setText(recorder_pins::outFile, handover.path); }

    void handleMail(MailKind kind, StreamKey stream, const char* bytes, uint16_t length) override {
        std::map<StreamKey, WorkerNoteFile>& files = workerNoteFiles();
        switch (kind) {
        case MailKind::DiagnosticsLine:
            break;
        case MailKind::OpenNoteFile: {
            WorkerNoteFile& file = files[stream];
            file.stream.close();
            std::memset(file.path, 0, sizeof file.path);
            std::memcpy(file.path, bytes, length < fixedTextSize ? length : fixedTextSize - 1);
            const int error = file.stream.open(file.path);
            if (error != 0) {
                lv2_log_error(&logger_,
                              "vargo: the recorder cannot open the note file \"%s\": %s; it records nothing until "
                              "another note file is set\n",
                              file.path, openErrorText(error));
            } else {
                lv2_log_note(&logger_, "vargo: the recorder opened the note file %s\n", file.path);
            }
            break;
        }
        case MailKind::Note: {
            WorkerNoteFile& file = files[stream];
            if (file.stream.isOpen()) {
                file.stream.append(static_cast<unsigned char>(bytes[0]));
            } else {
                ++file.unrecorded;
            }
            break;
        }
        case MailKind::CloseNoteFile: {
            const auto found = files.find(stream);
            if (found != files.end()) {
                found->second.stream.close();
                reportUnrecorded(found->second);
                if (stream != sharedStream) {
                    files.erase(found);
                }
            }
            break;
        }
        }
    }

    // Every note handed over is in its file before the drain ends.
    void mailDrained() override {
        for (auto& entry : workerNoteFiles()) {
            entry.second.stream.flush();
            reportUnrecorded(entry.second);
        }
    }

    void reportUnrecorded(WorkerNoteFile& file) {
        if (file.unrecorded != 0) {
            lv2_log_error(&logger_, "vargo: %llu notes not recorded: the note file \"%s\" could not be opened\n",
                          static_cast<unsigned long long>(file.unrecorded), file.path);
            file.unrecorded = 0;
        }
    }

    // MIDI messages of up to three bytes, as the module's MidiMessageWord;
    // longer ones (system exclusive) and channel messages cut short are no
    // message of the module's.
    void deliverMidi(const LV2_Atom_Event* event) noexcept {
        const uint32_t size = event->body.size;
        if (size == 0 || size > 3) {
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
        if (bytes[0] < 0xF0u && size < channelMessageLength(bytes[0])) {
            return;
        }
        uint32_t word = 0;
        for (uint32_t i = 0; i < size; ++i) {
            word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        }
        module_.midi(static_cast<MidiMessageWord>(word));
    }

    // Takes the REC samples of frames [from, to) into the grid's block; a
    // block whose last sample has come is processed.
    void feedRec(uint32_t from, uint32_t to) noexcept {
        while (from < to) {
            const uint32_t room = static_cast<uint32_t>(gridBlockLength - gridPhase_);
            const uint32_t take = to - from < room ? to - from : room;
            if (rec_ != nullptr) {
                std::memcpy(recBlock_ + gridPhase_, rec_ + from, take * sizeof(float));
            }
            gridPhase_ += static_cast<int32_t>(take);
            from += take;
            if (gridPhase_ == gridBlockLength) {
                module_.process(0, static_cast<int32_t>(from), nullptr);
                gridPhase_ = 0;
            }
        }
    }

    ControlPort diagnose_{recorder_pins::diagnose, ControlPort::Pin::Bool, 0, 1};
    const float* freewheel_ = &ControlPort::unconnected;  // lv2:freeWheeling: 1 while the host exports
    const LV2_Atom_Sequence* midiIn_ = nullptr;
    const float* rec_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;
    float recBlock_[gridBlockLength] = {};
    RecorderState own_;  // an `own` recorder's gate and note file
};

}  // namespace
}  // namespace lv2_adapter

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &lv2_adapter::PluginDescriptor<lv2_adapter::RecorderPlugin>::descriptor : nullptr;
}
