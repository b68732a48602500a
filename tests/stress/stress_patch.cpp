/*
 * Draws one weighted action at a time, applies it to a recorder or player instance, and gives the
 * same event to the note model. The recorders share one recording model, for the gate and the open
 * file, and the players share one playback model, for the sequence and its position, while each
 * player has its own note-off ring. Kicks compare the messages sent with the model's answer at
 * once; the note files are compared by a separate check, which needs the recorders closed so that
 * the files are complete and free to read.
 */
#include "stress_patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "module_signals.h"
#include "player_pins.h"
#include "recorder_pins.h"
#include "module_properties.h"
#include "module_under_test.h"
#include "test_folder.h"

namespace {

constexpr size_t maxInstancesOfEach = 6;

// The note files the recorders write and the players load; the last one is
// never written, so loading it fails.
const char* const fileNames[] = {"take0.vargo", "take1.vargo", "take2.vargo", "take3.vargo",
                                 "never.vargo"};

// REC samples on both sides of the gate threshold, and at it.
const float recSamples[] = {1.0f, 0.0f, 0.2f, std::nextafter(0.2f, 0.0f),
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};

// Mirrors the recorder's gate, comparison in double included: 0.2f widens to about 0.200000003 and
// is high, the float below it is low, and NaN is low.
bool recIsHigh(float sample) { return static_cast<double>(sample) > 0.2; }

}  // namespace

StressPatch::StressPatch(uint32_t seed) : random_(seed) {
    recorderLibrary_ = testing_support::loadFreshModule(testing_support::recorderModuleName);
    playerLibrary_ = testing_support::loadFreshModule(testing_support::playerModuleName);
    host::readModuleProperties(recorderLibrary_->entries());
    host::readModuleProperties(playerLibrary_->entries());
}

// Closes the instances while the libraries and models still exist. After an earlier
// closeEverything() there is nothing left to close.
StressPatch::~StressPatch() { closeEverything(); }

std::string StressPatch::anyFileName() { return fileNames[chance(static_cast<int>(std::size(fileNames)))]; }

// The bounds are cumulative percentages: a roll of 27 to 49 sends MIDI, 23 in 100, and 66 to 86
// kicks, 21 in 100. An action that finds no instance to act on, or no room for another, does
// nothing, so a step may pass without effect.
void StressPatch::step() {
    const int roll = chance(100);
    if (roll < 5) {
        addRecorder();
    } else if (roll < 10) {
        addPlayer();
    } else if (roll < 12) {
        closeRecorder();
    } else if (roll < 16) {
        closePlayer();
    } else if (roll < 18) {
        reopenRecorder();
    } else if (roll < 20) {
        reopenPlayer();
    } else if (roll < 27) {
        setRec();
    } else if (roll < 50) {
        sendMidi();
    } else if (roll < 56) {
        changeOutFile();
    } else if (roll < 62) {
        load();
    } else if (roll < 66) {
        changeSettings();
    } else if (roll < 87) {
        kick();
    } else if (roll < 89) {
        stop();
    } else {
        idleBlocks();
    }
}

// The recording model hears nothing of a new recorder: the gate and the file belong to the
// library, and opening one more instance changes neither.
void StressPatch::addRecorder() {
    if (recorders_.size() == maxInstancesOfEach) {
        return;
    }
    Recorder recorder;
    recorder.instance = std::make_unique<host::HostInstance>(recorderLibrary_->entries());
    recorder.instance->open();
    recorders_.push_back(std::move(recorder));
    ++instancesMade_;
}

void StressPatch::addPlayer() {
    if (players_.size() == maxInstancesOfEach) {
        return;
    }
    Player player;
    player.instance = std::make_unique<host::HostInstance>(playerLibrary_->entries());
    player.instance->open();
    // The ring model follows its own instance, so it is reset with each open(), here and in
    // reopenPlayer().
    player.ring.opened();
    players_.push_back(std::move(player));
    ++instancesMade_;
}

// Opening again sets the pins back to their defaults.
void StressPatch::reopenRecorder() {
    if (recorders_.empty()) {
        return;
    }
    Recorder& recorder = anyOf(recorders_);
    recorder.instance->open();
    // Only the pin's value is reset. The shared gate keeps its last state until some recorder runs
    // a block, so the recording model is not told.
    recorder.rec = 0.0f;
}

void StressPatch::reopenPlayer() {
    if (players_.empty()) {
        return;
    }
    Player& player = anyOf(players_);
    player.instance->open();
    player.channel = 0;
    player.velocity = defaultVelocity;
    player.nextNoteOff = 0;
    player.ring.opened();
}

void StressPatch::closeRecorder() {
    if (recorders_.empty()) {
        return;
    }
    const auto chosen = recorders_.begin() + chance(static_cast<int>(recorders_.size()));
    // Closed and checked before the erase, which destroys the instance and makes the iterator
    // invalid.
    EXPECT_EQ(chosen->instance->close(), 1);
    recorders_.erase(chosen);
    // The last recorder to go closes the note file; the others keep it.
    if (recorders_.empty()) {
        recording_.recorderClosed();
    }
}

// The playback model is not told, even when the last player goes: the loaded sequence and its
// position stay with the library for the next player.
void StressPatch::closePlayer() {
    if (players_.empty()) {
        return;
    }
    const auto chosen = players_.begin() + chance(static_cast<int>(players_.size()));
    EXPECT_EQ(chosen->instance->close(), 1);
    players_.erase(chosen);
}

void StressPatch::processRecorder(Recorder& recorder) {
    recorder.instance->process(0);
    // The gate takes the sample of whichever recorder ran last, so the model is told after every
    // recorder block, even when REC has not changed.
    recording_.recSampled(recIsHigh(recorder.rec));
    ++blocksRun_;
}

void StressPatch::setRec() {
    if (recorders_.empty()) {
        return;
    }
    Recorder& recorder = anyOf(recorders_);
    recorder.rec = recSamples[chance(static_cast<int>(std::size(recSamples)))];
    recorder.instance->setAudio(recorder_pins::rec, recorder.rec);
    processRecorder(recorder);
}

// Note-ons on any channel and with any velocity, 0 included, among the
// messages a recorder must not record: note-offs, controllers, pitch bends
// and clocks.
void StressPatch::sendMidi() {
    if (recorders_.empty()) {
        return;
    }
    static const int kinds[] = {0x90, 0x90, 0x90, 0x80, 0xB0, 0xE0};
    // One message in eight is a clock, which carries no channel. The others pick from six kinds,
    // three of them note-on, and add a channel from 0 to 15, so 7 in 16 messages are note-ons.
    const int status = chance(8) == 0 ? 0xF8 : kinds[chance(static_cast<int>(std::size(kinds)))] + chance(16);
    // Drawn in a statement of its own: two draws among the arguments of one call could run in
    // either order, and a seed would then give different messages under different compilers.
    const int first = chance(128);
    const MidiMessageWord message = midiWord(status, first, chance(128));
    anyOf(recorders_).instance->midi(message);
    // The model gets every message, those that must not be recorded included, and applies the
    // gate, file and note-on rules itself.
    recording_.midiArrived(message);
}

void StressPatch::changeOutFile() {
    if (recorders_.empty()) {
        return;
    }
    std::string name = anyFileName();
    // Recorders must never create the last file, since load() relies on it to fail. Its draw goes
    // to the first name, which therefore comes up twice in five.
    if (name == fileNames[std::size(fileNames) - 1]) {
        name = fileNames[0];
    }
    anyOf(recorders_).instance->setText(recorder_pins::outFile, name);
    recording_.outFileChanged(name);
}

// A file the recorder still holds, or one never written, cannot be loaded:
// the sequence loaded before stays in force, position included.
void StressPatch::load() {
    if (players_.empty()) {
        return;
    }
    const std::string name = anyFileName();
    anyOf(players_).instance->setText(player_pins::playFile, name);
    const auto file = recording_.files().find(name);
    // A load counts only if the model knows the file and no recorder holds it. With take1.vargo
    // open for recording, loading it leaves the playback model untouched, while take0.vargo, once
    // recorded and let go, replaces the sequence.
    if (file != recording_.files().end() && !recording_.holds(name)) {
        playback_.loaded(file->second);
        ++loadsDone_;
    }
}

void StressPatch::changeSettings() {
    if (players_.empty()) {
        return;
    }
    Player& player = anyOf(players_);
    player.channel = static_cast<int16_t>(chance(16));
    player.velocity = static_cast<int16_t>(chance(128));
    // Covers 0 to the ring's size, both included.
    player.nextNoteOff = static_cast<int16_t>(chance(note_model::RingModel::size + 1));
    player.instance->setEnum(player_pins::channel, player.channel);
    player.instance->setEnum(player_pins::velocity, player.velocity);
    player.instance->setEnum(player_pins::nextNoteOff, player.nextNoteOff);
}

// PLAY goes high only for one KICK edge, so between kicks no note waits
// prepared and any player may come and go without losing one.
void StressPatch::kick() {
    if (players_.empty()) {
        return;
    }
    Player& player = anyOf(players_);
    host::HostInstance& instance = *player.instance;
    instance.sentMidi.clear();
    instance.setAudio(player_pins::play, 1.0f);
    // The block with KICK low arms the player and the block with KICK high sends, so each call
    // makes exactly one edge.
    instance.setAudio(player_pins::kick, 0.0f);
    instance.process(0);
    instance.setAudio(player_pins::kick, 1.0f);
    instance.process(0);
    instance.setAudio(player_pins::play, 0.0f);
    instance.setAudio(player_pins::kick, 0.0f);
    blocksRun_ += 2;

    std::vector<MidiMessageWord> expected;
    // No note comes back when the model has none to play. The expected list then stays empty, and
    // the player must send nothing.
    if (const std::optional<int> note = playback_.kick()) {
        // The note-off enters the ring before kicked() reads from it, because a setting of 1 sends
        // the new note's own note-off along with its note-on.
        player.ring.prepared(noteOff(*note, player.velocity, player.channel));
        expected = player.ring.kicked(player.nextNoteOff, noteOn(*note, player.velocity, player.channel));
        ++notesPlayed_;
    }
    std::vector<MidiMessageWord> sent;
    for (const host::SentMidi& message : instance.sentMidi) {
        EXPECT_EQ(message.pin, player_pins::midiOut);
        sent.push_back(message.message);
    }
    EXPECT_EQ(sent, expected) << "kick number " << notesPlayed_;
}

void StressPatch::stop() {
    if (players_.empty()) {
        return;
    }
    host::HostInstance& instance = *anyOf(players_).instance;
    instance.setAudio(player_pins::stop, 1.0f);
    instance.process(0);
    instance.setAudio(player_pins::stop, 0.0f);
    // The position is shared, so STOP on one player rewinds the sequence for all of them.
    playback_.stopped();
    ++blocksRun_;
}

// Blocks in which nothing plays: players wait with PLAY low, recorders
// sample REC as it stands.
void StressPatch::idleBlocks() {
    // Runs one to eight rounds, as the draw of 0 to 7 is counted down through 0. A round meant for
    // a recorder goes to a player if there is no recorder; one meant for a player is skipped,
    // uncounted, if there is none.
    for (int block = chance(8); block >= 0; --block) {
        if (chance(2) == 0 && !recorders_.empty()) {
            processRecorder(anyOf(recorders_));
        } else if (!players_.empty()) {
            anyOf(players_).instance->process(0);
            ++blocksRun_;
        }
    }
}

// Each call removes one instance, so both loops end. Closing the last recorder also tells the
// model that the note file is released.
void StressPatch::closeEverything() {
    while (!recorders_.empty()) {
        closeRecorder();
    }
    while (!players_.empty()) {
        closePlayer();
    }
}

// Call it after the recorders are closed: an open file is held exclusively and may not be
// readable. The names are relative, so the working folder must still be the one used for
// recording.
void StressPatch::checkNoteFiles() const {
    for (const auto& [name, notes] : recording_.files()) {
        EXPECT_EQ(testing_support::readFileBytes(name), notes) << name;
    }
}
