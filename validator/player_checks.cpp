// vargo's own checks of its player: it never writes the note file it
// plays, STOP only rewinds and sends nothing, and every kick sends the
// note and the delayed note-off that the model the stress test holds the
// player to says.
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "checks.h"
#include "known_modules.h"
#include "note_model.h"
#include "quoted_text.h"

namespace validator {
namespace {

// Sent to the player's velocity pin and also built into the expected messages, so both sides have
// to use this one constant.
constexpr int velocity = 55;
constexpr int fileNotes = 40;

// Note-ons and note-offs carry the same velocity. The callers pass 0x90 and 0x80, whose low four
// bits are zero, which goes with the channel pin being set to 0.
MidiMessageWord noteMessage(int status, int note) { return midiWord(status, note, velocity); }

// Shortens long lists for failure texts: ten words give the first eight and " and 2 more", an
// empty list gives "nothing".
std::string listed(const std::vector<MidiMessageWord>& words) {
    constexpr size_t shown = 8;
    std::string text;
    for (size_t i = 0; i < words.size() && i < shown; ++i) {
        text += (text.empty() ? "" : ", ") + host::hexWord(words[i]);
    }
    if (words.size() > shown) {
        text += " and " + std::to_string(words.size() - shown) + " more";
    }
    return text.empty() ? "nothing" : text;
}

// One open player beside the models that predict it. Each method that drives the player moves the
// models by the same step, so going around these methods would leave the two out of step. A note
// file is chosen before the first kick.
class PlayerSession {
public:
    explicit PlayerSession(CheckContext& context)
        : trail_(context.trail()),
          pins_(context.pins()),
          play_(hostIndexNamed(pins_, "PLAY")),
          stop_(hostIndexNamed(pins_, "STOP")),
          kick_(hostIndexNamed(pins_, "KICK")),
          playFile_(hostIndexNamed(pins_, "PELMA_PLAYFILE")),
          instance_(context.entries()) {
        trail_.note("makeModule and ModOpOpen");
        instance_.open();
        ring_.opened();
        // The answers are ignored here, so a player lacking either pin is still driven.
        setEnumNamed("channel", 0);
        setEnumNamed("velocity", velocity);
    }

    // A player without the pin sends no note-offs.
    void setNextNoteOff(int count) {
        // The model's count follows what the player could be told: without the pin it is 0,
        // whatever was asked for.
        nextNoteOff_ = setEnumNamed("next noteoff", count) ? count : 0;
    }

    void choose(const std::string& name, const std::string& notes) {
        trail_.note(("PELMA_PLAYFILE names " + name).c_str());
        instance_.setText(playFile_, name);
        // The model is given the notes directly and does not read the file, so the caller must
        // already have written the same notes under this name.
        playback_.loaded(notes);
    }

    // One kick with PLAY high: what the player sent, and what it should have.
    struct Kick {
        std::vector<MidiMessageWord> sent;
        std::vector<MidiMessageWord> expected;
    };
    // Two blocks make one kick: the first shows KICK low, the second shows it high, which gives a
    // rising edge even right after another kick. The sent messages are cleared between them, so
    // those of the low block are not counted.
    Kick kick(int number) {
        instance_.setAudio(play_, 1.0f);
        instance_.setAudio(kick_, 0.0f);
        trail_.note(1, number, "process, PLAY high, KICK low");
        instance_.process(0);
        instance_.sentMidi.clear();
        instance_.setAudio(kick_, 1.0f);
        trail_.note(1, number, "process, PLAY high, KICK rising");
        instance_.process(0);
        instance_.setAudio(kick_, 0.0f);
        Kick made;
        made.sent = sent();
        // When the model has no note to play, the expected list stays empty and the ring does not
        // advance, so anything the player sends then is a difference.
        if (const std::optional<int> note = playback_.kick()) {
            ring_.prepared(noteMessage(0x80, *note));
            made.expected = ring_.kicked(nextNoteOff_, noteMessage(0x90, *note));
        }
        return made;
    }

    // STOP rising with KICK low: what the player sent in that block.
    std::vector<MidiMessageWord> stop() {
        // Messages left from the last kick are dropped first. The second block lets the player see
        // STOP low again, so that a later STOP would rise anew.
        instance_.sentMidi.clear();
        instance_.setAudio(stop_, 1.0f);
        trail_.note("process, STOP rising");
        instance_.process(0);
        instance_.setAudio(stop_, 0.0f);
        instance_.process(0);
        playback_.stopped();
        return sent();
    }

    void close() {
        trail_.note("ModOpClose");
        instance_.close();
    }

private:
    // Answers whether the player has a pin of this name; without one nothing is set.
    bool setEnumNamed(const char* name, int value) {
        const int32_t index = hostIndexIfNamed(pins_, name);
        if (index >= 0) {
            instance_.setEnum(index, static_cast<int16_t>(value));
        }
        return index >= 0;
    }

    // Takes only the message words, in the order sent; whatever else a sent message records plays
    // no part in the comparisons.
    std::vector<MidiMessageWord> sent() const {
        std::vector<MidiMessageWord> words;
        for (const host::SentMidi& message : instance_.sentMidi) {
            words.push_back(message.message);
        }
        return words;
    }

    // The session keeps references, so the context has to outlive it. The pins are declared ahead
    // of the indices because members are initialised in order of declaration and the index lookups
    // read them.
    Trail& trail_;
    const std::vector<host::PinDescription>& pins_;
    const int32_t play_;
    const int32_t stop_;
    const int32_t kick_;
    const int32_t playFile_;
    host::HostInstance instance_;
    note_model::PlaybackModel playback_;
    note_model::RingModel ring_;
    int nextNoteOff_ = 0;
};

// A note file of random notes, written into the working folder; answers
// its notes.
std::string writeRandomNotes(std::mt19937& random, const std::string& name) {
    std::string notes;
    for (int i = 0; i < fileNotes; ++i) {
        // Keeps each note within 0 to 127, the range of a MIDI data byte: a draw of 200 becomes
        // 72.
        notes += static_cast<char>(random() % 128);
    }
    writeNoteFile(name, notes);
    return notes;
}

}  // namespace

CheckOutcome checkPlayerReadOnly(CheckContext& context) {
    const std::string name = "played.vargo";
    const std::string notes = writeRandomNotes(context.random(), name);
    {
        // The inner scope ends the session before the file is read back, so a write made as late
        // as closing is noticed too.
        PlayerSession session(context);
        session.setNextNoteOff(2);
        session.choose(name, notes);
        // Stops after 20 of the 40 notes, so STOP comes in the middle of the file.
        for (int i = 0; i < fileNotes / 2; ++i) {
            session.kick(i + 1);
        }
        session.stop();
        session.choose(name, notes);
        session.kick(1);
        session.close();
    }
    if (noteFileBytes(name) != notes) {
        return dataLoss("the player wrote into the note file it plays");
    }
    return pass("loading, playing, stopping and choosing the note file again leave its " + std::to_string(fileNotes) +
                " notes as they were");
}

CheckOutcome checkStopSilent(CheckContext& context) {
    const std::string name = "stop.vargo";
    const std::string notes = writeRandomNotes(context.random(), name);
    PlayerSession session(context);
    // A delay of 3 with only 10 kicks lets STOP arrive while the latest notes may still be waiting
    // for their note-offs.
    session.setNextNoteOff(3);
    session.choose(name, notes);
    for (int i = 0; i < 10; ++i) {
        session.kick(i + 1);
    }
    const std::vector<MidiMessageWord> sent = session.stop();
    session.close();
    if (!sent.empty()) {
        return fail("STOP sends " + std::to_string(sent.size()) + " MIDI messages; it only rewinds",
                    {"sent: " + listed(sent), "a flood of messages at STOP reaches every synthesizer of the set"});
    }
    return pass("STOP after 10 kicks sends nothing");
}

CheckOutcome checkPlayback(CheckContext& context) {
    const std::string name = "model.vargo";
    std::string notes = writeRandomNotes(context.random(), name);
    // A pitch repeated at once and one after another note: a repeat ends the
    // earlier note first, which the model says too.
    notes[1] = notes[0];
    notes[4] = notes[2];
    // The first write happened before the two edits; without this second one the player would read
    // other notes than the model is given.
    writeNoteFile(name, notes);
    int kicks = 0;
    for (const int nextNoteOff : {0, 1, 3, 20}) {
        // A new session for each setting starts with fresh models and a fresh instance, so no
        // pending note-off carries over from the setting before.
        PlayerSession session(context);
        session.setNextNoteOff(nextNoteOff);
        session.choose(name, notes);
        // Goes four kicks past the 40 notes, to compare what happens at the end of the file as
        // well. The kick total runs on across the settings: 4 times 44 gives 176.
        for (int i = 0; i < fileNotes + 4; ++i, ++kicks) {
            const PlayerSession::Kick made = session.kick(i + 1);
            // Number and order of the messages count too, not just which ones were sent.
            if (made.sent != made.expected) {
                return fail("kick " + std::to_string(i + 1) + " with next noteoff " + std::to_string(nextNoteOff) +
                                " sends " + listed(made.sent) + " instead of " + listed(made.expected),
                            {"in a note file of " + std::to_string(fileNotes) + " notes"});
            }
        }
        session.stop();
        session.close();
    }
    return pass(std::to_string(kicks) + " kicks through a note file of " + std::to_string(fileNotes) +
                " notes, repeated pitches among them, with next noteoff 0, 1, 3 and 20, send the notes and "
                "note-offs the model says");
}

}  // namespace validator
