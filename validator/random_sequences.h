// Random but legal sequences of pin changes, events, MIDI and blocks, driven
// into a few instances at a time, with NaN, infinities, denormals and
// out-of-range pin values among them. Several checks drive them, each
// watching for its own kind of fault.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "check.h"
#include "host_instance.h"

namespace validator {

struct RandomRunTotals {
    int rounds = 0;
    int64_t blocks = 0;
    int64_t events = 0;
    int64_t midiSent = 0;  // MIDI messages the instances sent
    double seconds = 0.0;
};

// What a check adds to the sequences: it observes every call into the
// instances (host::CallObserver), and hears when an instance is opened and
// when a step ends. A non-empty answer is a fault: it ends the run, reported
// with its round and step.
class SequenceWatch : public host::CallObserver {
public:
    virtual ~SequenceWatch() = default;
    // Once an instance is opened.
    virtual void opened(host::HostInstance&) {}
    // After each process call: what the watch found wrong in it.
    virtual std::string processFault() { return ""; }
    // After each step, with the MIDI the instance sent during the step.
    virtual std::string afterStep(int32_t /*round*/, int32_t /*step*/, const std::vector<host::SentMidi>&) {
        return "";
    }
};

struct SequenceLength {
    double seconds = 0.0;  // rounds are run until this much time has passed
    int rounds = 0;        // or exactly this many, when more than 0
};

// Drives rounds of random sequences. Between steps it checks that each
// instance keeps its block intact and sends MIDI only on its MIDI outputs, and
// at the end of a round that ModOpClose answers 1. Answers an empty text when
// all held, else what broke in which round and step. Each call into the
// module is noted on `trail` first. The files the module is told to open are
// relative names in the working folder.
std::string runRandomSequences(const host::ModuleEntries& entries, const std::vector<host::PinDescription>& pins,
                               std::mt19937& random, SequenceLength length, RandomRunTotals& totals, Trail& trail,
                               SequenceWatch* watch = nullptr);

}  // namespace validator
