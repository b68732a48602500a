#include "exclusive_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <share.h>
#else
#include <sys/file.h>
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
    // flock locks belong to the open file, so a second open in this same
    // process conflicts as well as one in another process.
    if (flock(fileno(opened), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno != 0 ? errno : EWOULDBLOCK;
        std::fclose(opened);
        return error;
    }
#endif
    *stream = opened;
    return 0;
}
