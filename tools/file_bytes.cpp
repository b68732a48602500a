#include "file_bytes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "file_name.h"
#include "interrupt_cleanup.h"
#include "tool_error.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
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

// The name with each letter outside ASCII as "_": a recorder writes its
// temporary file itself, which the modules' 8-bit file names reach wherever
// they reach the folder.
std::string moduleSpelling(std::string name) {
    for (char& c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            c = '_';
        }
    }
    return name;
}

// Beside the target, so that the final rename stays on one file system.
std::string temporaryPathFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
#if defined(_WIN32)
    const long processId = static_cast<long>(_getpid());
#else
    const long processId = static_cast<long>(getpid());
#endif
    const fs::path path = filePath(target);
    const std::string name = "." + moduleSpelling(nameText(path.filename())) + ".partial-" +
                             std::to_string(processId) + "-" + std::to_string(counter++);
    return nameText(path.parent_path() / filePath(name));
}

// A file that is not a regular file, in words.
std::string kindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory: return "a folder";
        case fs::file_type::fifo: return "a named pipe (FIFO)";
        case fs::file_type::character:
        case fs::file_type::block: return "a device";
        case fs::file_type::socket: return "a socket";
        default: return "not a regular file";
    }
}

// Devices and named pipes take what is written to them; renaming a file
// over one would put a regular file in its place.
bool takesWritesThrough(fs::file_type type) {
    return type == fs::file_type::fifo || type == fs::file_type::character || type == fs::file_type::block;
}

// The file an output's name leads to: a symbolic link is followed to the
// file it names, so that the file is replaced and the link stays.
std::string linkedFile(const std::string& target) {
    constexpr int mostLinks = 40;
    fs::path path = filePath(target);
    for (int links = 0;; ++links) {
        std::error_code failure;
        if (!fs::is_symlink(path, failure)) {
            return nameText(path);
        }
        if (links == mostLinks) {
            throw ToolError(target, "cannot write: it leads through more than " + std::to_string(mostLinks) +
                                        " symbolic links");
        }
        const fs::path next = fs::read_symlink(path, failure);
        if (failure) {
            throw ToolError(target, "cannot write: " + failure.message());
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

// The type of the file an output replaces or writes through; a folder or a
// socket takes no output.
fs::file_type outputType(const std::string& path, const std::string& target) {
    std::error_code ignored;
    const fs::file_type type = fs::status(filePath(path), ignored).type();
    if (type == fs::file_type::directory) {
        throw ToolError(target, "cannot write: it is a folder");
    }
    if (type != fs::file_type::not_found && type != fs::file_type::none && type != fs::file_type::regular &&
        !takesWritesThrough(type)) {
        throw ToolError(target, "cannot write: it is " + kindOf(type) + ", which takes no file");
    }
    return type;
}

// Writes everything into a device or named pipe that exists: a write it
// refuses (a full device) is an error, never a success.
void writeThrough(const std::string& path, const std::string& bytes, const std::string& target) {
    errno = 0;
#if defined(_WIN32)
    std::FILE* stream = _wfopen(filePath(path).c_str(), L"wb");
#else
    std::FILE* stream = std::fopen(path.c_str(), "wb");
#endif
    if (stream == nullptr) {
        throw ToolError(target, "cannot write: " + systemReason());
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
    const std::string reason = systemReason();
    const bool closed = std::fclose(stream) == 0;
    if (!written || !closed) {
        throw ToolError(target, "cannot write: " + (written ? systemReason() : reason));
    }
}

void writeBytes(const std::string& path, const std::string& bytes, const std::string& target) {
    errno = 0;
    std::ofstream file(filePath(path), std::ios::binary | std::ios::trunc);
    if (!file) {
        throw ToolError(target, "cannot write: " + systemReason());
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        const std::string reason = systemReason();
        std::error_code ignored;
        fs::remove(filePath(path), ignored);
        throw ToolError(target, "cannot write: " + reason);
    }
}

// The replaced file's permissions go to its new content, so that a mode the
// user gave it outlives the rename; a new file keeps the default ones.
void keepPermissions(const std::string& from, const std::string& to) {
    std::error_code failure;
    const fs::file_status status = fs::status(filePath(to), failure);
    if (!failure && fs::is_regular_file(status)) {
        fs::permissions(filePath(from), status.permissions(), fs::perm_options::replace, failure);
    }
}

void renameOver(const std::string& from, const std::string& to, const std::string& target) {
    std::error_code failure;
    fs::rename(filePath(from), filePath(to), failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(filePath(from), ignored);
        throw ToolError(target, "cannot write: " + failure.message());
    }
}

}  // namespace

void requireRegularFile(const std::string& path) {
    std::error_code failure;
    const fs::file_status status = fs::status(filePath(path), failure);
    if (status.type() == fs::file_type::not_found) {
        throw ToolError(path, "no such file");
    }
    if (failure) {
        throw ToolError(path, "cannot read: " + failure.message());
    }
    if (fs::is_directory(status)) {
        throw ToolError(path, "is a folder, not a file");
    }
    if (!fs::is_regular_file(status)) {
        throw ToolError(path, "is " + kindOf(status.type()) +
                                  ", not a regular file: vargo reads only regular files, since it reads each one whole");
    }
}

std::string readWholeFile(const std::string& path) {
    requireRegularFile(path);
    errno = 0;
    std::ifstream file(filePath(path), std::ios::binary);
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

std::string readInput(const std::string& path) {
    if (path != standardInputName) {
        return readWholeFile(path);
    }
    constexpr size_t mostBytes = size_t{64} << 20;
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::string bytes;
    char buffer[65536];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        if (bytes.size() + count > mostBytes) {
            throw ToolError("standard input", "holds more than " + std::to_string(mostBytes >> 20) +
                                                  " MiB, more than vargo reads from it");
        }
        bytes.append(buffer, count);
    }
    if (std::ferror(stdin)) {
        throw ToolError("standard input", "cannot read: " + systemReason());
    }
    return bytes;
}

void replaceFile(const std::string& path, const std::string& bytes) {
    PendingOutput pending(path, bytes);
    pending.commit();
}

PendingOutput::PendingOutput(const std::string& target)
    : target_(target),
      file_(linkedFile(target)),
      writesThrough_(takesWritesThrough(outputType(file_, target))),
      held_(file_),
      temporaryPath_(writesThrough_ ? std::string() : temporaryPathFor(file_)) {
    if (!writesThrough_) {
        addTemporary(temporaryPath_);
    }
}

PendingOutput::PendingOutput(const std::string& target, const std::string& initialContent) : PendingOutput(target) {
    write(initialContent);
}

void PendingOutput::write(const std::string& bytes) {
    if (writesThrough_) {
        bytesToWrite_ = bytes;
        return;
    }
    writeBytes(temporaryPath_, bytes, target_);
}

PendingOutput::~PendingOutput() {
    if (!committed_ && !writesThrough_) {
        std::error_code ignored;
        fs::remove(filePath(temporaryPath_), ignored);
        forgetTemporary(temporaryPath_);
    }
}

void PendingOutput::commit() {
    committed_ = true;
    if (writesThrough_) {
        writeThrough(file_, bytesToWrite_, target_);
        return;
    }
    keepPermissions(temporaryPath_, file_);
#if defined(_WIN32)
    // Windows refuses to rename over a file that is open without delete
    // sharing, ours included, and so refuses it for a recorder's hold too:
    // the hold is let go just before the rename, which a recorder that took
    // the file in between still makes fail.
    held_.release();
    try {
        renameOver(temporaryPath_, file_, target_);
    } catch (const ToolError&) {
        forgetTemporary(temporaryPath_);
        const int error = tryHolding(file_);
        if (error != 0 && isHeldByAnother(error, file_)) {
            throw ToolError(target_, heldByAnotherReason);
        }
        throw;
    }
#else
    renameOver(temporaryPath_, file_, target_);
    held_.release();
#endif
    forgetTemporary(temporaryPath_);
}

}  // namespace vargo
