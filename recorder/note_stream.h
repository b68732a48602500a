// The recorder's note file as an open stream: a regular file opened for
// appending in mode "a+b" for exclusive use, written one buffered byte per
// note.
#pragma once

#include <cstddef>
#include <cstdio>

namespace recording {

class NoteStream {
public:
    // Opens `path`, creating it when missing; answers 0, or the open's error
    // code. Without waiting: a FIFO, a device or a folder is refused. The stream takes its buffer from the object, so recording a note
    // never allocates.
    int open(const char* path) noexcept;
    bool isOpen() const noexcept { return stream_ != nullptr; }
    // One byte into the stream's buffer; the result is not looked at. Takes
    // no lock: the stream has one writer at a time.
    void append(int note) noexcept {
#if defined(_WIN32)
        static_cast<void>(_fputc_nolock(note, stream_));
#else
        static_cast<void>(putc_unlocked(note, stream_));
#endif
    }
    void flush() noexcept;
    // Flushes and closes the stream if it is open.
    void close() noexcept;

private:
    static constexpr size_t bufferSize = 4096;
    std::FILE* stream_ = nullptr;
    char buffer_[bufferSize];
};

}  // namespace recording
