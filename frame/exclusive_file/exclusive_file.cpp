#include "exclusive_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <share.h>
#else
#include <fcntl.h>
#include <sys/file.h>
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
