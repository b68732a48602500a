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

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace {

// The length of an open plain file, asked of the file in one request where
// seeking to its end and back takes three; -1 when it cannot tell one.
long long fileLength(std::FILE* stream) {
#if defined(_WIN32)
    return _filelengthi64(_fileno(stream));
#else
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    return static_cast<long long>(status.st_size);
#endif
}

// The length of an open file when the sequence buffer for it (one byte more)
// fits flang's 32 bits.
bool measureNoteFile(std::FILE* stream, int32_t& length) {
    const long long end = fileLength(stream);
    if (end < 0 || end >= INT32_MAX) {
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
    // The file goes into the sequence buffer in one read straight from the
    // file, so the stream needs no buffer of its own.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    int32_t length = 0;
    std::unique_ptr<int8_t[]> buffer;
    if (measureNoteFile(stream, length)) {
        // A file of the length in force goes into the buffer in force: no
        // allocation, and memory that the last load has already touched.
        // Loads never overlap a sequencer call, so nothing reads it meanwhile.
        if (playing::shared.noteBuffer != nullptr && playing::shared.flang == length + 1) {
            buffer = std::move(playing::shared.noteBuffer);
        } else {
            buffer.reset(new (std::nothrow) int8_t[static_cast<size_t>(length) + 1]);
        }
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

    playing::shared.noteBuffer = std::move(buffer);
    playing::shared.flang = length + 1;
    // An empty file wraps to emptySequence, which never plays.
    playing::shared.last_take = static_cast<uint32_t>(stored) - 1u;
    playing::shared.playPosition = 0;
    if (diagnoseOn != 0) {
        writeDiagnosticsLine("%s _fileno flang = %d \n", nameBuffer, static_cast<int>(playing::shared.flang));
        writeDiagnosticsLine("%s last_take= %d \n", nameBuffer, static_cast<int>(playing::shared.last_take));
    }
}
