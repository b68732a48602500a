// Every check of `vargo check`, in the order they run. A check runs only when
// each of its prerequisites, run before it, passed or warned.
#include "check.h"
#include "checks.h"
#include "determinism_run.h"
#include "known_modules.h"

namespace validator {

// The table is built on the first call and shared by all later ones. Its order is a rule:
// checkModule looks a prerequisite up among the statuses recorded so far, so a check has to stand
// below everything it needs. Prerequisites are matched by the text of their names, and a name that
// matches no check is passed over without an error, so spell them exactly as in the first column.
const std::vector<CheckDefinition>& allChecks() {
    // The columns follow the fields of CheckDefinition: name, summary, prerequisites, run
    // function, inner task, module name. The checks for one module write {} for the inner task so
    // that the name after it lands in forModule. Naming the nearest prerequisite is enough,
    // because a skipped check does not count as passed: if "loading" fails, "properties" is
    // skipped, then "block", then "pin-table" and all that need it.
    static const std::vector<CheckDefinition> checks = {
        {"loading", "the file loads and exports getModuleProperties and makeModule", {}, checkLoading},
        {"properties", "getModuleProperties describes module 0 only, within its record", {"loading"}, checkProperties},
        {"block", "the instance block's magic, layout, entries and the values behind it", {"properties"}, checkBlock},
        {"instances", "makeModule(0, 1) creates a new instance each time and refuses other arguments", {"properties"}, checkInstances},
        {"pin-table", "every declared pin is described within its record, with known codes", {"block"}, checkPinTable},
        {"describe-pin", "indices past the pins answer 0 and write nothing; answers never change", {"pin-table"}, checkDescribePin},
        {"dispatcher", "unknown opcodes answer 0; process record, sample rate, block size and close answer right", {"pin-table"}, checkDispatcher},
        {"open-close", "many instances opened together and closed in any order, with and without a host", {"pin-table"}, checkOpenAndClose},
        {"inputs", "input buffers, events and host texts stay as the host wrote them", {"pin-table"}, checkInputsUntouched},
        {"call-environment", "every call leaves the floating-point controls as it found them and keeps to its stack budget", {"pin-table"}, checkCallEnvironment},
        {"lent-records", "no record the host lends for a call is read after that call returns", {"pin-table"}, checkLentRecords},
        {"host-calls", "the host callback is used only inside the host's calls, with the caller's own block", {"pin-table"}, checkHostCalls},
        {"random-sequences", "random but legal pin changes, events, MIDI and blocks for --seconds", {"pin-table"}, checkRandomSequences},
        {"determinism", "one seed run twice in fresh processes sends the same MIDI and writes the same files", {"pin-table"}, checkDeterminism,
         {determinismRunTask, runDeterminismRecording}},
        // These two skip, and say why, where the hooks cannot see the heap:
        // in the sanitizer builds and under valgrind (hooksAbsent()).
        {"realtime", "no heap call, lock, wait, file access or thread start in process and midiIn; no thread ever", {"pin-table"}, checkRealtime},
        {"ownership", "each instance releases its heap and file handles at ModOpClose; cycles of instances, pin changes and loads never grow them", {"pin-table"}, checkOwnership},
        {"timing", "median and worst process call; warns past a tenth of a 64-sample block at 48 kHz", {"pin-table"}, checkTiming},
        // The checks of the two modules of this system (--modules), which
        // run on those two modules only.
        {"take-on-disk", "VARGO_REC_1: a take recorded and closed is on disk whole", {"pin-table"}, checkTakeOnDisk, {}, recorderName},
        {"take-kept", "VARGO_REC_1: choosing the same note file again keeps its take", {"pin-table"}, checkTakeKept, {}, recorderName},
        {"player-read-only", "VARGO_PLAY_KICK_from_to: the player never writes its note file", {"pin-table"}, checkPlayerReadOnly, {}, playerName},
        {"stop-silent", "VARGO_PLAY_KICK_from_to: STOP sends nothing", {"pin-table"}, checkStopSilent, {}, playerName},
        {"playback", "VARGO_PLAY_KICK_from_to: every kick sends the note and note-off the model says", {"pin-table"}, checkPlayback, {}, playerName},
    };
    // Callers keep pointers to these elements, as namedChecks and selectChecks do, so the vector
    // must stay const and static.
    return checks;
}

}  // namespace validator
