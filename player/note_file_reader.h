// Reading a note file whole, for the player's loader: opened for exclusive
// use in mode "r+b", refused unless it is a regular file, measured, and read
// into a sequence buffer one byte longer than the file.
#pragma once

#include <cstdint>
#include <memory>

namespace playing {

// A note file as read: `buffer` holds the `stored` bytes read, then a
// second copy of the last one (a single 0 when none was read); `length` is
// the file's length as measured when it was opened.
struct NoteFileContents {
    std::unique_ptr<int8_t[]> buffer;
    int32_t length = 0;
    size_t stored = 0;
};

enum class NoteFileProblem {
    None,
    CannotOpen,        // see systemError: missing, no rights, held by another opener...
    NotARegularFile,   // a folder, a FIFO, a device
    TooLong,           // one byte more than the file does not fit flang's 32 bits
    NoMemory,
};

// Reads the file at `path` into `contents`. When `reusable` is a buffer of
// `reusableSize` bytes and the file needs exactly that many, the file is
// read into it instead of a new one (and it is moved out of `reusable`).
// Never blocks on a FIFO or a device: those are refused before any read.
// Sets `systemError` to the open's error code when the open fails.
NoteFileProblem readNoteFile(const char* path, std::unique_ptr<int8_t[]>& reusable, int32_t reusableSize,
                             NoteFileContents& contents, int& systemError) noexcept;

}  // namespace playing
