/*
 * Carries out a script's file operations on relative names, which land in the scratch folder
 * because the constructor makes it the working directory. Names come from a small fixed pool, so
 * operations often meet on one file, and a few streams can stay open in numbered holds until they
 * are released or cleared.
 */
#include "scratch_files.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "exclusive_file.h"

namespace fs = std::filesystem;

namespace {

const std::string pool[] = {
    "a.vargo",
    "b.vargo",
    "c.vargo",
    "sub",
    "sub/a.vargo",
    "D:\\DIAGNOSE.TXT",
    "",
    std::string(251, 'n') + ".vargo",  // one byte past the longest file name
    "missing/a.vargo",
};

}  // namespace

ScratchFiles::ScratchFiles() : folder_("fuzz", host::ScratchFolder::WorkIn::Yes) {}

ScratchFiles::~ScratchFiles() { clear(); }

void ScratchFiles::clear() {
    for (uint8_t slot = 0; slot < holdCount; ++slot) {
        release(slot);
    }
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path(), ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}

std::string ScratchFiles::poolName(FuzzInput& input) {
    // The remainder keeps any byte in range: with nine names, byte 13 gives index 4,
    // "sub/a.vargo".
    return pool[input.byte() % std::size(pool)];
}

void ScratchFiles::write(const std::string& name, const std::string& bytes) {
    // Without this, fopen would fail on a folder of that name and would block on a FIFO that has
    // no reader.
    remove(name);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void ScratchFiles::remove(const std::string& name) {
    std::error_code ignored;
    fs::remove_all(name, ignored);
}

void ScratchFiles::makeFolder(const std::string& name) {
    remove(name);
    std::error_code ignored;
    fs::create_directory(name, ignored);
}

void ScratchFiles::makeFifo(const std::string& name) {
    remove(name);
    mkfifo(name.c_str(), 0600);
}

void ScratchFiles::hold(uint8_t slot, const std::string& name, const char* mode) {
    slot %= holdCount;
    // Closes the stream already in the slot, whose pointer would otherwise be lost. Slot 6 wraps
    // to 2.
    release(slot);
    openExclusive(name.c_str(), mode, &holds_[slot]);
}

void ScratchFiles::release(uint8_t slot) {
    slot %= holdCount;
    if (holds_[slot] != nullptr) {
        std::fclose(holds_[slot]);
        holds_[slot] = nullptr;
    }
}
