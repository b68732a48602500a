// One scenario that takes both modules through every path of their process
// functions and of the recorder's midiIn, in the order a host would. Each
// check of real-time safety runs it with its own observer around every one
// of those calls; the scenario itself checks that each path did its work.
#pragma once

#include "call_observer.h"
#include "module_file.h"

namespace realtime {

// Watches every call the scenario makes into the modules' instances. Process
// calls and midiIn carry their kind (host::CallKind); the call's label names
// the path it takes.
class ScenarioWatch : public host::CallObserver {
public:
    // A module file the scenario has just loaded, before its first instance;
    // answers the entries to make its instances through.
    virtual host::ModuleEntries moduleLoaded(const host::ModuleFile& file) = 0;

    // The notes the midiIn calls that follow record: 1 for a note-on that
    // reaches the note file, else 0. The scenario sets it.
    int notesWritten = 0;

protected:
    ~ScenarioWatch() = default;
};

void runRecorderScenario(ScenarioWatch& watch);
void runSequencerScenario(ScenarioWatch& watch);

}  // namespace realtime
