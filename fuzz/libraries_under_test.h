// The module libraries a fuzz target drives: the real module files built
// beside it, loaded once and kept loaded for the whole run (the fuzzer's
// coverage counters live in their code), with what the scripts need to know
// of each.
#pragma once

#include <cstdint>

#include "module_file.h"
#include "scratch_files.h"

// Brings a library's module-wide state to the same point before every
// script, through the interface alone, so that each input replays alike.
typedef void (*LibraryReset)(const host::ModuleEntries& entries, ScratchFiles& files);

struct LibraryUnderTest {
    host::ModuleEntries entries;
    int32_t declaredPins = 0;  // how many pins ModOpGetPinInfo describes
    int32_t midiOutPin = -1;   // the one pin the module may send MIDI on; -1: none
    LibraryReset reset = nullptr;
};

// Loads `baseName` from the program's folder; aborts when it cannot.
LibraryUnderTest loadLibraryUnderTest(const char* baseName, LibraryReset reset);

// REC low, OUTFILE empty, every instance gone: no note file open.
void resetRecorder(const host::ModuleEntries& entries, ScratchFiles& files);
// An empty note file loaded, position 0, sequencer idle and kick armed.
void resetPlayer(const host::ModuleEntries& entries, ScratchFiles& files);
