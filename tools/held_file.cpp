#include "held_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "exclusive_file.h"
#include "file_name.h"
#include "tool_error.h"

#if defined(_WIN32)
#include <share.h>
#endif

namespace vargo {

const char* const heldByAnotherReason = "another program holds it (a recorder writing to it?)";

int holdExclusively(const std::string& path, std::FILE*& held) {
#if defined(_WIN32)
    // The frame's exclusive open with the wide name: the modules' hold is
    // this very share mode, so each refuses the other.
    errno = 0;
    held = _wfsopen(filePath(path).c_str(), L"r+b", _SH_DENYRW);
    return held != nullptr ? 0 : errno != 0 ? errno : EACCES;
#else
    return openExclusive(path.c_str(), "r+b", &held);
#endif
}

int tryHolding(const std::string& path) {
    std::FILE* held = nullptr;
    const int error = holdExclusively(path, held);
    if (held != nullptr) {
        std::fclose(held);
    }
    return error;
}

bool isHeldByAnother(int error, const std::string& path) {
#if defined(_WIN32)
    // A file opened for exclusive use refuses every other open, even one
    // that shares everything; a read-only file refuses only writers.
    if (error != EACCES) {
        return false;
    }
    std::FILE* shared = _wfsopen(filePath(path).c_str(), L"rb", _SH_DENYNO);
    if (shared != nullptr) {
        std::fclose(shared);
        return false;
    }
    return errno == EACCES;
#else
    (void)path;
    return error == EWOULDBLOCK || error == EAGAIN;
#endif
}

HeldFile::HeldFile(const std::string& path) : path_(path) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(filePath(path), ignored)) {
        return;  // nothing to hold: no recorder writes a file that is not there
    }
    const int error = holdExclusively(path, stream_);
    if (error == 0) {
        return;
    }
    if (isHeldByAnother(error, path)) {
        throw ToolError(path, heldByAnotherReason);
    }
    throw ToolError(path, "cannot write: " + std::generic_category().message(error));
}

std::string HeldFile::content() const {
    std::string bytes;
    if (stream_ == nullptr) {
        return bytes;
    }
    std::rewind(stream_);
    char buffer[4096];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, stream_)) > 0;) {
        bytes.append(buffer, count);
    }
    if (std::ferror(stream_)) {
        throw ToolError(path_, "cannot read: " + std::generic_category().message(errno));
    }
    return bytes;
}

void HeldFile::release() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

}  // namespace vargo
