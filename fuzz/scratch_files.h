// The folder the fuzz targets work in: the process's working directory, so
// the modules' relative note-file names and their diagnostics log land here
// and nowhere else. The script writes note files of any bytes into it, makes
// them vanish, puts folders or FIFOs in their place and holds them open the
// way another opener would.
#pragma once

#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "scratch_folder.h"

class ScratchFiles {
public:
    // Creates a fresh folder under the temporary directory and moves into it.
    ScratchFiles();
    ~ScratchFiles();  // leaves and removes the folder
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    // Releases every hold and empties the folder, so each script starts
    // from the same files.
    void clear();

    // A name from a small pool: note files, a folder and a file inside it,
    // the diagnostics log, the empty name and names too long for the file
    // system, so that writes, loads and holds keep meeting each other.
    static std::string poolName(FuzzInput& input);

    // Replaces whatever has the name by a file holding `bytes`.
    void write(const std::string& name, const std::string& bytes);
    void remove(const std::string& name);
    // Replace whatever has the name by an empty folder, or by a FIFO: a
    // file that cannot seek and blocks a writer without a reader.
    void makeFolder(const std::string& name);
    void makeFifo(const std::string& name);

    // Opens `name` exclusively, as a player loading it or a recorder writing
    // it would, and keeps it open in hold `slot` until released.
    void hold(uint8_t slot, const std::string& name, const char* mode);
    void release(uint8_t slot);

private:
    static constexpr int holdCount = 4;
    host::ScratchFolder folder_;
    std::FILE* holds_[holdCount] = {};
};
