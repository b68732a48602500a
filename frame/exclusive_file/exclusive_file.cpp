#include "exclusive_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if !defined(_WIN32)
namespace {

// flock locks belong to the open file, so a second open in this same
// process conflicts as well as one in another process. Answers 0, or the
// error code when another opener holds the file.
int holdExclusively(int descriptor) noexcept {
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        return errno != 0 ? errno : EWOULDBLOCK;
    }
    return 0;
}

}  // namespace

int openExclusiveForUpdate(const char* path, int* descriptor) noexcept {
    *descriptor = -1;
    errno = 0;
    // What fopen does for "r+b": no creation, no truncation. Without
    // waiting, so that a FIFO or a device cannot hold the opener up; the flag
    // changes nothing for a regular file.
    const int opened = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY);
    if (opened < 0) {
        return errno != 0 ? errno : ENOENT;
    }
    const int error = holdExclusively(opened);
    if (error != 0) {
        close(opened);
        return error;
    }
    *descriptor = opened;
    return 0;
}
#endif

int openExclusive(const char* path, const char* mode, std::FILE** stream) noexcept {
    *stream = nullptr;
    errno = 0;
#if defined(_WIN32)
    std::FILE* opened = _fsopen(path, mode, _SH_DENYRW);
    if (opened == nullptr) {
        return errno != 0 ? errno : EACCES;
    }
#else
    std::FILE* opened = std::fopen(path, mode);
    if (opened == nullptr) {
        return errno != 0 ? errno : ENOENT;
    }
    const int error = holdExclusively(fileno(opened));
    if (error != 0) {
        std::fclose(opened);
        return error;
    }
#endif
    *stream = opened;
    return 0;
}

int openExclusiveRegularForAppend(const char* path, std::FILE** stream) noexcept {
#if defined(_WIN32)
    // Opening a device or a pipe does not wait here; what was opened is
    // looked at before anything is written.
    const int error = openExclusive(path, "a+b", stream);
    if (error != 0) {
        return error;
    }
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(*stream)))) != FILE_TYPE_DISK) {
        std::fclose(*stream);
        *stream = nullptr;
        return notARegularFileError;
    }
    return 0;
#else
    *stream = nullptr;
    errno = 0;
    // What fopen does for "a+b", without waiting: an open of a FIFO or a
    // device can block until another end appears.
    const int opened = open(path, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
    if (opened < 0) {
        return errno != 0 ? errno : ENOENT;
    }
    struct stat status {};
    int error = 0;
    if (fstat(opened, &status) != 0) {
        error = errno != 0 ? errno : EIO;
    } else if (!S_ISREG(status.st_mode)) {
        error = notARegularFileError;
    } else {
        error = holdExclusively(opened);
    }
    // A regular file's writes then behave as fopen's stream would have them.
    if (error == 0) {
        const int flags = fcntl(opened, F_GETFL);
        if (flags < 0 || fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = errno != 0 ? errno : EIO;
        }
    }
    std::FILE* const wrapped = error == 0 ? fdopen(opened, "a+b") : nullptr;
    if (wrapped == nullptr) {
        if (error == 0) {
            error = errno != 0 ? errno : ENOMEM;
        }
        close(opened);
        return error;
    }
    *stream = wrapped;
    return 0;
#endif
}
