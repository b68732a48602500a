#include "recording_state.h"

#include "exclusive_file.h"

namespace recording {

uint8_t recGate = 0;
int32_t noteOpenError = -1;
std::FILE* noteStream = nullptr;
char outFileText[fixedTextSize] = {};
char outFilePath[fixedTextSize] = {};
char noteStreamBuffer[noteStreamBufferSize];

void openNoteFile(const char* path) noexcept {
    noteOpenError = openExclusive(path, "a+b", &noteStream);
    if (noteOpenError == 0) {
        std::setvbuf(noteStream, noteStreamBuffer, _IOFBF, sizeof noteStreamBuffer);
    }
}

void closeNoteFile() noexcept {
    if (noteOpenError == 0) {
        std::fclose(noteStream);
    }
    noteStream = nullptr;
    noteOpenError = -1;
}

namespace {

// A library's open streams are not flushed at unload on every platform, so
// the notes still buffered reach the file here.
struct CloseNoteFileAtUnload {
    ~CloseNoteFileAtUnload() { closeNoteFile(); }
} closeNoteFileAtUnload;

}  // namespace
}  // namespace recording
