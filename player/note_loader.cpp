// Loading a note file into the shared sequence when the file-name pin changes.
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "diagnostics_log.h"
#include "exclusive_file.h"
#include "module_identity.h"
#include "player_module.h"
#include "player_state.h"

namespace {

// The length of an open file when the sequence buffer for it (one byte more)
// fits flang's 32 bits; leaves the stream at the start of the file.
bool measureNoteFile(std::FILE* stream, int32_t& length) {
    if (std::fseek(stream, 0, SEEK_END) != 0) {
        return false;
    }
    const long end = std::ftell(stream);
    if (end < 0 || end >= INT32_MAX || std::fseek(stream, 0, SEEK_SET) != 0) {
        return false;
    }
    length = static_cast<int32_t>(end);
    return true;
}

}  // namespace

void Module::pinStatusChanged(SEPin*) {
    // Only a change of the file-name pin loads; the frame shows
    // PinStatusUpdated on it just for the length of the notice.
    const SEPin* fileNamePin = pin(PlayFilePin);
    if (fileNamePin == nullptr || fileNamePin->status != PinStatusUpdated) {
        return;
    }
    hostCall(HostOpGetPinText, PlayFilePin, static_cast<int32_t>(fixedTextSize), playing::playFileText,
             0.0f);
    terminateFixedText(playing::playFileText);
    if (diagnoseOn != 0) {
        writeDiagnosticsLine("%s\n", playing::playFileText);
    }
    copyFixedText(playing::playFilePath, playing::playFileText);
    loadNoteFile();
}

// A file that cannot be opened, is too long for flang or finds no memory
// leaves the sequence loaded before in force, position included, and writes
// no loader lines.
void Module::loadNoteFile() noexcept {
    std::FILE* stream = nullptr;
    if (openExclusive(playing::playFilePath, "r+b", &stream) != 0) {
        return;
    }
    int32_t length = 0;
    std::unique_ptr<int8_t[]> buffer;
    if (measureNoteFile(stream, length)) {
        buffer.reset(new (std::nothrow) int8_t[static_cast<size_t>(length) + 1]);
    }
    if (buffer == nullptr) {
        std::fclose(stream);
        return;
    }
    const size_t stored = std::fread(buffer.get(), 1, static_cast<size_t>(length), stream);
    std::fclose(stream);
    // Behind the notes the buffer repeats the last one, or holds a single 0
    // when there is none; the sequencer never reads that byte.
    buffer[stored] = stored > 0 ? buffer[stored - 1] : 0;

    playing::noteBuffer = std::move(buffer);
    playing::flang = length + 1;
    // An empty file wraps to emptySequence, which never plays.
    playing::last_take = static_cast<uint32_t>(stored) - 1u;
    playing::playPosition = 0;
    if (diagnoseOn != 0) {
        writeDiagnosticsLine("%s _fileno flang = %d \n", nameBuffer, static_cast<int>(playing::flang));
        writeDiagnosticsLine("%s last_take= %d \n", nameBuffer, static_cast<int>(playing::last_take));
    }
}
