/*
 * Opens, flushes and closes the note file's stream; while stream_ is null, flush and close do
 * nothing.
 */
#include "note_stream.h"

#include "exclusive_file.h"

namespace recording {

int NoteStream::open(const char* path) noexcept {
    const int error = openExclusiveRegularForAppend(path, &stream_);
    if (error == 0) {
        // The buffer must be set before any other operation on the stream.
        std::setvbuf(stream_, buffer_, _IOFBF, sizeof buffer_);
    }
    return error;
}

void NoteStream::flush() noexcept {
    if (stream_ != nullptr) {
        std::fflush(stream_);
    }
}

void NoteStream::close() noexcept {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

}  // namespace recording
