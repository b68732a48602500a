/*
 * Loads module files from beside the running program, keeps them loaded, and learns each one's
 * pins from a short-lived probe instance. The reset functions then drive a temporary instance
 * through the host interface, so state the library shares between instances is what they change.
 */
#include "libraries_under_test.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "host_instance.h"
#include "player_pins.h"
#include "recorder_pins.h"

namespace {


// Never unloaded: the fuzzer reads the libraries' coverage counters until the
// process ends. A plain array, which no destructor empties before the leak
// check at exit.
host::ModuleFile* loadedFiles[4];
size_t loadedCount = 0;

std::string moduleFilePath(const char* baseName) {
    // Resolved from the executable's own link, so the working directory does not matter.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / (std::string(baseName) + ".so")).string();
}

}  // namespace

LibraryUnderTest loadLibraryUnderTest(const char* baseName, LibraryReset reset) {
    host::ModuleFileLoad load = host::ModuleFile::load(moduleFilePath(baseName), false);
    // Ownership is given up here, so leaving this function does not unload the library.
    host::ModuleFile* file = load.file.release();
    if (file == nullptr || loadedCount == std::size(loadedFiles)) {
        std::fprintf(stderr, "vargo fuzz: cannot load %s: %s\n", baseName, load.fault.c_str());
        std::abort();
    }
    loadedFiles[loadedCount++] = file;
    LibraryUnderTest library;
    library.entries = file->entries();
    library.reset = reset;
    host::HostInstance probe(library.entries);
    for (const host::PinDescription& pin : probe.describePins()) {
        // Should several MIDI outputs be declared, the last one found is kept; with none,
        // midiOutPin stays -1.
        if (pin.info.datatype == PinTypeMidi && pin.info.direction == PinDirOut) {
            library.midiOutPin = pin.declarationIndex;
        }
        ++library.declaredPins;
    }
    return library;
}

void resetRecorder(const host::ModuleEntries& entries, ScratchFiles&) {
    host::HostInstance recorder(entries);
    recorder.open();
    recorder.setAudio(recorder_pins::rec, 0.0f);
    // A block runs with REC at 0 before OUTFILE changes.
    recorder.process(0);
    recorder.setText(recorder_pins::outFile, "");
}

void resetPlayer(const host::ModuleEntries& entries, ScratchFiles& files) {
    const char* emptyNotes = "reset.vargo";
    // The file must exist before PLAYFILE names it, and is removed only after a block has run.
    files.write(emptyNotes, "");
    host::HostInstance player(entries);
    player.open();
    player.setText(player_pins::playFile, emptyNotes);
    player.process(0);
    files.remove(emptyNotes);
}
