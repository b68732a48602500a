// One scenario that takes both modules through every path of their process
// functions and of the recorder's midiIn, in the order a host would. Each
// check of real-time safety runs it with its own observer around every one
// of those calls; the scenario itself checks that each path did its work.
#pragma once

#include "module_file.h"

namespace realtime {

enum class ModuleCall { Process, Midi };

// One call into a module, as the observer sees it.
struct CallDescription {
    const char* step;  // the path the call takes
    ModuleCall kind;
    int notesWritten;  // midiIn: 1 when the call records a note, else 0
};

class CallObserver {
public:
    // A module file the scenario has just loaded, before its first instance;
    // answers the entries to make its instances through.
    virtual host::ModuleEntries moduleLoaded(const host::ModuleFile& file) = 0;
    virtual void beforeCall(const CallDescription& call) = 0;
    virtual void afterCall(const CallDescription& call) = 0;

protected:
    ~CallObserver() = default;
};

void runRecorderScenario(CallObserver& observer);
void runSequencerScenario(CallObserver& observer);

}  // namespace realtime
