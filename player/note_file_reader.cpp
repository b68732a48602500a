#include "note_file_reader.h"

#include <cstdio>
#include <new>
#include <utility>

#include "exclusive_file.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace playing {
namespace {

// The note file as the loader holds it. On Windows through a stream opened
// with sharing denied; elsewhere through a plain descriptor, since the file
// goes into the sequence buffer in one read and a stream would only add its
// own allocation and bookkeeping.
#if defined(_WIN32)
class NoteFile {
public:
    int open(const char* path) {
        const int error = openExclusive(path, "r+b", &stream_);
        if (error == 0) {
            // The read goes straight into the sequence buffer.
            std::setvbuf(stream_, nullptr, _IONBF, 0);
        }
        return error;
    }
    // A disk file, not a device such as NUL or CON, nor a pipe.
    bool isRegular() {
        return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)))) == FILE_TYPE_DISK;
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
    int open(const char* path) { return openExclusiveForUpdate(path, &descriptor_); }
    bool isRegular() {
        return fstat(descriptor_, &status_) == 0 && S_ISREG(status_.st_mode);
    }
    // Valid after isRegular answered true.
    long long length() { return static_cast<long long>(status_.st_size); }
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
    struct stat status_ {};
};
#endif

// What stops a read of an open file before any byte is read, and its length.
NoteFileProblem measure(NoteFile& file, int32_t& length) {
    if (!file.isRegular()) {
        return NoteFileProblem::NotARegularFile;
    }
    const long long end = file.length();
    if (end < 0 || end >= INT32_MAX) {
        return NoteFileProblem::TooLong;
    }
    length = static_cast<int32_t>(end);
    return NoteFileProblem::None;
}

}  // namespace

NoteFileProblem readNoteFile(const char* path, std::unique_ptr<int8_t[]>& reusable, int32_t reusableSize,
                             NoteFileContents& contents, int& systemError) noexcept {
    NoteFile file;
    systemError = file.open(path);
    if (systemError != 0) {
        return NoteFileProblem::CannotOpen;
    }
    int32_t length = 0;
    NoteFileProblem problem = measure(file, length);
    std::unique_ptr<int8_t[]> buffer;
    if (problem == NoteFileProblem::None) {
        if (reusable != nullptr && reusableSize == length + 1) {
            buffer = std::move(reusable);
        } else {
            buffer.reset(new (std::nothrow) int8_t[static_cast<size_t>(length) + 1]);
            if (buffer == nullptr) {
                problem = NoteFileProblem::NoMemory;
            }
        }
    }
    if (problem != NoteFileProblem::None) {
        file.close();
        return problem;
    }
    const size_t stored = file.read(buffer.get(), static_cast<size_t>(length));
    file.close();
    // Behind the notes the buffer repeats the last one, or holds a single 0
    // when there is none; the sequencer never reads that byte.
    buffer[stored] = stored > 0 ? buffer[stored - 1] : 0;
    contents.buffer = std::move(buffer);
    contents.length = length;
    contents.stored = stored;
    return NoteFileProblem::None;
}

}  // namespace playing
