// The last check of `vargo check`: random but legal sequences of pin
// changes, events, MIDI and blocks, driven into a few instances at a time,
// with NaN, infinities, denormals and out-of-range pin values among them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "check_report.h"
#include "host_instance.h"

namespace vargo {

struct RandomRunTotals {
    int rounds = 0;
    int64_t blocks = 0;
    int64_t events = 0;
    int64_t midiSent = 0;  // MIDI messages the instances sent
    double seconds = 0.0;
};

// Drives rounds of random sequences for about `seconds`. Between steps it
// checks that each instance keeps its block intact and sends MIDI only on
// its MIDI pins, and at the end of a round that ModOpClose answers 1.
// Answers an empty text when all held, else what broke in which round and
// step. The files the module is told to open are relative names in the
// working folder.
std::string runRandomSequences(const host::ModuleEntries& entries, const std::vector<host::PinDescription>& pins,
                               std::mt19937& random, double seconds, RandomRunTotals& totals,
                               CrashReport& crashReport);

}  // namespace vargo
