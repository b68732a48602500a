// A patch full of recorders and players, driven by a seeded random host:
// instances come and go in any order, recordings move from file to file,
// players load what was recorded and play it on KICK edges. Every step is
// applied to the modules and to the note model alike, and every kick is
// checked against the model at once.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host_instance.h"
#include "module_signals.h"
#include "player_pins.h"
#include "recorder_pins.h"
#include "note_model.h"

class StressPatch {
public:
    // Loads fresh copies of both libraries; the test's working folder takes
    // the note files.
    explicit StressPatch(uint32_t seed);
    ~StressPatch();

    // One random host action, with the blocks it needs.
    void step();
    // Closes every instance, which closes the note file.
    void closeEverything();
    // Expects every note file to hold exactly the notes recorded into it.
    void checkNoteFiles() const;

    size_t notesRecorded() const { return recording_.notesRecorded(); }
    size_t notesPlayed() const { return notesPlayed_; }
    size_t blocksRun() const { return blocksRun_; }
    size_t instancesMade() const { return instancesMade_; }
    size_t loadsDone() const { return loadsDone_; }

private:
    struct Recorder {
        std::unique_ptr<host::HostInstance> instance;
        float rec = 0.0f;  // the first sample of REC
    };
    struct Player {
        std::unique_ptr<host::HostInstance> instance;
        int16_t channel = 0;
        int16_t velocity = defaultVelocity;
        int16_t nextNoteOff = 0;
        note_model::RingModel ring;
    };

    int chance(int range) { return std::uniform_int_distribution<int>(0, range - 1)(random_); }
    template <typename T>
    T& anyOf(std::vector<T>& items) { return items[static_cast<size_t>(chance(static_cast<int>(items.size())))]; }
    std::string anyFileName();

    void addRecorder();
    void addPlayer();
    void reopenRecorder();
    void reopenPlayer();
    void closeRecorder();
    void closePlayer();
    void setRec();
    void sendMidi();
    void changeOutFile();
    void load();
    void changeSettings();
    void kick();
    void stop();
    void idleBlocks();
    void processRecorder(Recorder& recorder);

    std::mt19937 random_;
    std::unique_ptr<host::ModuleFile> recorderLibrary_;
    std::unique_ptr<host::ModuleFile> playerLibrary_;
    std::vector<Recorder> recorders_;
    std::vector<Player> players_;
    note_model::RecordingModel recording_;
    note_model::PlaybackModel playback_;
    size_t notesPlayed_ = 0;
    size_t blocksRun_ = 0;
    size_t instancesMade_ = 0;
    size_t loadsDone_ = 0;
};
