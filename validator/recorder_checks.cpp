// vargo's own checks of its recorder: what was played into it while REC
// was high is on disk whole once it is closed, though another recorder was
// made and removed meanwhile, and choosing the note file it records into
// again keeps what the file held. The expected bytes come
// from the model the stress test holds the recorder to.
#include <random>
#include <string>

#include "checks.h"
#include "known_modules.h"
#include "note_model.h"

namespace validator {
namespace {

constexpr int takeNotes = 3000;
constexpr int messagesPerBlock = 16;

class RecorderSession {
public:
    explicit RecorderSession(CheckContext& context)
        : trail_(context.trail()),
          random_(context.random()),
          rec_(hostIndexNamed(context.pins(), "REC")),
          outFile_(hostIndexNamed(context.pins(), "OUTFILE")),
          instance_(context.entries()) {
        trail_.note("makeModule and ModOpOpen");
        instance_.open();
    }

    // The model starts from an empty file: a take begins one.
    void startFile(const std::string& name) {
        writeNoteFile(name, "");
        choose(name);
    }

    void choose(const std::string& name) {
        trail_.note(("OUTFILE names " + name).c_str());
        instance_.setText(outFile_, name);
        model_.outFileChanged(name);
    }

    // REC high, then note-ons among other messages, then REC low.
    void take(int notes) {
        setRec(true);
        static const int kinds[] = {0x90, 0x90, 0x90, 0x90, 0x80, 0xB0};
        for (int sent = 0, message = 0; sent < notes; ++message) {
            const int kind = kinds[random_() % 6] + static_cast<int>(random_() % 16);
            const int first = static_cast<int>(random_() % 128);
            const MidiMessageWord word = midiWord(kind, first, static_cast<int>(random_() % 128));
            trail_.note(sent + 1, message + 1, "midiIn while REC is high");
            instance_.midi(word);
            model_.midiArrived(word);
            sent += (kind & 0xF0) == 0x90 ? 1 : 0;
            if (message % messagesPerBlock == 0) {
                setRec(true);
            }
        }
        setRec(false);
    }

    // Another recorder of the library comes and goes: the one recording
    // keeps its note file, since it remains.
    void addAndRemoveAnother(CheckContext& context) {
        trail_.note("makeModule and ModOpOpen of a second recorder, then its ModOpClose");
        host::HostInstance other(context.entries());
        other.open();
        other.close();
    }

    void close() {
        trail_.note("ModOpClose");
        instance_.close();
        model_.recorderClosed();
    }

    const std::string& expected(const std::string& name) const { return model_.files().at(name); }

private:
    void setRec(bool high) {
        trail_.note(high ? "process, REC high" : "process, REC low");
        instance_.setAudio(rec_, high ? 1.0f : 0.0f);
        instance_.process(0);
        model_.recSampled(high);
    }

    Trail& trail_;
    std::mt19937& random_;
    const int32_t rec_;
    const int32_t outFile_;
    host::HostInstance instance_;
    note_model::RecordingModel model_;
};

std::string notes(size_t count) { return std::to_string(count) + (count == 1 ? " note" : " notes"); }

// Where the bytes on disk first differ from the expected ones, or empty.
std::string difference(const std::string& onDisk, const std::string& expected) {
    size_t same = 0;
    while (same < onDisk.size() && same < expected.size() && onDisk[same] == expected[same]) {
        ++same;
    }
    if (same == onDisk.size() && same == expected.size()) {
        return "";
    }
    if (same == onDisk.size()) {
        return "its last " + notes(expected.size() - same) + " of " + notes(expected.size()) + " are missing";
    }
    return "it differs from what was played at note " + std::to_string(same + 1) + " of " + notes(expected.size()) +
           " (" + notes(onDisk.size()) + " on disk)";
}

}  // namespace

CheckOutcome checkTakeOnDisk(CheckContext& context) {
    const std::string name = "take.vargo";
    RecorderSession session(context);
    session.startFile(name);
    session.take(takeNotes / 2);
    session.addAndRemoveAnother(context);
    session.take(takeNotes - takeNotes / 2);
    session.close();
    const std::string wrong = difference(noteFileBytes(name), session.expected(name));
    if (!wrong.empty()) {
        return dataLoss("a take recorded and closed is not on disk whole: " + wrong);
    }
    return pass("a take of " + notes(takeNotes) + " among other MIDI is on disk whole once the recorder is closed");
}

CheckOutcome checkTakeKept(CheckContext& context) {
    const std::string name = "kept.vargo";
    RecorderSession session(context);
    session.startFile(name);
    session.take(takeNotes / 4);
    session.choose(name);
    session.take(takeNotes / 4);
    session.close();
    const std::string onDisk = noteFileBytes(name);
    const std::string& expected = session.expected(name);
    const std::string wrong = difference(onDisk, expected);
    if (!wrong.empty()) {
        const std::string second = expected.substr(expected.size() / 2);
        return dataLoss(onDisk == second ? "choosing the same note file again erased the take it held"
                                         : "choosing the same note file again changed it: " + wrong);
    }
    return pass("choosing the same note file again keeps its take; the next one is added behind it");
}

}  // namespace validator
