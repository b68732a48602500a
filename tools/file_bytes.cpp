#include "file_bytes.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "path_text.h"
#include "tool_error.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace vargo {
namespace {

namespace fs = std::filesystem;

// What the last failed file operation of the C library says.
std::string systemReason() {
    return errno != 0 ? std::generic_category().message(errno) : std::string("the system gives no reason");
}

// Beside the target, so that the final rename stays on one file system.
std::string temporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
#if defined(_WIN32)
    const long processId = static_cast<long>(_getpid());
#else
    const long processId = static_cast<long>(getpid());
#endif
    const fs::path path(target);
    const std::string name = "." + host::pathText(path.filename()) + ".partial-" + std::to_string(processId) + "-" +
                             std::to_string(counter++);
    return host::pathText(path.parent_path() / name);
}

const std::string& notAFolder(const std::string& target) {
    std::error_code ignored;
    if (fs::is_directory(target, ignored)) {
        throw ToolError(target, "cannot write: it is a folder");
    }
    return target;
}

void writeBytes(const std::string& path, const std::string& bytes, const std::string& target) {
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw ToolError(target, "cannot write: " + systemReason());
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        const std::string reason = systemReason();
        std::error_code ignored;
        fs::remove(path, ignored);
        throw ToolError(target, "cannot write: " + reason);
    }
}

void renameOver(const std::string& from, const std::string& to) {
    std::error_code failure;
    fs::rename(from, to, failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(from, ignored);
        throw ToolError(to, "cannot write: " + failure.message());
    }
}

}  // namespace

std::string readWholeFile(const std::string& path) {
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (status.type() == fs::file_type::not_found) {
        throw ToolError(path, "no such file");
    }
    if (failure) {
        throw ToolError(path, "cannot read: " + failure.message());
    }
    if (fs::is_directory(status)) {
        throw ToolError(path, "is a folder, not a file");
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const std::string reason = systemReason();
        // Some systems refuse even to read a file that a recorder holds.
        if (isHeldByAnother(tryHolding(path), path)) {
            throw ToolError(path, heldByAnotherReason);
        }
        throw ToolError(path, "cannot read: " + reason);
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw ToolError(path, "cannot read: " + systemReason());
    }
    return bytes;
}

void replaceFile(const std::string& path, const std::string& bytes) {
    PendingOutput pending(path, bytes);
    pending.commit();
}

PendingOutput::PendingOutput(const std::string& target)
    : target_(target), held_(notAFolder(target)), temporaryPath_(temporaryPathFor(target)) {}

PendingOutput::PendingOutput(const std::string& target, const std::string& initialContent) : PendingOutput(target) {
    write(initialContent);
}

void PendingOutput::write(const std::string& bytes) { writeBytes(temporaryPath_, bytes, target_); }

PendingOutput::~PendingOutput() {
    if (!committed_) {
        std::error_code ignored;
        fs::remove(temporaryPath_, ignored);
    }
}

void PendingOutput::commit() {
    committed_ = true;
#if defined(_WIN32)
    // Windows refuses to rename over a file that is open without delete
    // sharing, ours included, and so refuses it for a recorder's hold too:
    // the hold is let go just before the rename, which a recorder that took
    // the file in between still makes fail.
    held_.release();
    try {
        renameOver(temporaryPath_, target_);
    } catch (const ToolError&) {
        const int error = tryHolding(target_);
        if (error != 0 && isHeldByAnother(error, target_)) {
            throw ToolError(target_, heldByAnotherReason);
        }
        throw;
    }
#else
    renameOver(temporaryPath_, target_);
    held_.release();
#endif
}

}  // namespace vargo
