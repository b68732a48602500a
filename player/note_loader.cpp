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
#include <unistd.h>
#endif

namespace {

// The note file as the loader holds it: opened for exclusive use in mode
// "r+b", asked for its length and read whole. On Windows through a stream
// opened with sharing denied; elsewhere through a plain descriptor, since
// the file goes into the sequence buffer in one read and a stream would
// only add its own allocation and bookkeeping.
#if defined(_WIN32)
class NoteFile {
public:
    bool open(const char* path) {
        if (openExclusive(path, "r+b", &stream_) != 0) {
            return false;
        }
        // The read goes straight into the sequence buffer.
        std::setvbuf(stream_, nullptr, _IONBF, 0);
        return true;
    }
    // -1 when it cannot tell one.
    long long length() { return _filelengthi64(_fileno(stream_)); }
    size_t read(int8_t* buffer, size_t count) { return std::fread(buffer, 1, count, stream_); }
    void close() { std::fclose(stream_); }

private:
    std::FILE* stream_ = nullptr;
};
#else
class NoteFile {
public:
    bool open(const char* path) { return openExclusiveForUpdate(path, &descriptor_) == 0; }
    // -1 when it cannot tell one, or the file is no plain file.
    long long length() {
        struct stat status {};
        if (fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
            return -1;
        }
        return static_cast<long long>(status.st_size);
    }
    // As many of `count` bytes as the file gives before its end or an
    // error, as fread of an unbuffered stream reads them.
    size_t read(int8_t* buffer, size_t count) {
        size_t stored = 0;
        while (stored < count) {
            const ssize_t got = ::read(descriptor_, buffer + stored, count - stored);
            if (got <= 0) {
                break;
            }
            stored += static_cast<size_t>(got);
        }
        return stored;
    }
    void close() { ::close(descriptor_); }

private:
    int descriptor_ = -1;
};
#endif

// The length of an open file when the sequence buffer for it (one byte more)
// fits flang's 32 bits.
bool measureNoteFile(NoteFile& file, int32_t& length) {
    const long long end = file.length();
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
    const SEPin* fileNamePin = pin(player_pins::playFile);
    if (fileNamePin == nullptr || fileNamePin->status != PinStatusUpdated) {
        return;
    }
    hostCall(HostOpGetPinText, player_pins::playFile, static_cast<int32_t>(fixedTextSize), playing::playFileText,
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
    NoteFile file;
    if (!file.open(playing::playFilePath)) {
        return;
    }
    int32_t length = 0;
    std::unique_ptr<int8_t[]> buffer;
    if (measureNoteFile(file, length)) {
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
        file.close();
        return;
    }
    const size_t stored = file.read(buffer.get(), static_cast<size_t>(length));
    file.close();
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
