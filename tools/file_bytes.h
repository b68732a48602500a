// Reading whole input files and replacing output files without ever
// leaving a half-written one behind, and never one that a recorder is
// writing.
#pragma once

#include <string>

#include "held_file.h"

namespace vargo {

// Throws ToolError naming the file and the reason when `path` is missing or
// is not a regular file: a named pipe, device or socket could keep a reader
// waiting for ever or feed it without end.
void requireRegularFile(const std::string& path);

// The whole content of `path`. Throws ToolError naming the file and the
// reason when it is missing, not a regular file or unreadable.
std::string readWholeFile(const std::string& path);

// The name that stands for standard input where vargo itself reads a file.
constexpr const char* standardInputName = "-";

// readWholeFile, or for standardInputName everything on standard input, up
// to a bound, so that a pipe that never ends cannot fill the memory. Throws
// ToolError.
std::string readInput(const std::string& path);

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path` only once everything is written, holding `path` as PendingOutput
// does. Throws ToolError, with the temporary file removed, when the output
// cannot be written.
void replaceFile(const std::string& path, const std::string& bytes);

// A temporary file beside an output, removed unless it is committed, or
// when the program is interrupted. The target, when it exists, is held
// through the frame's exclusive open from construction until the new content
// has been renamed over it, so that no recorder can be writing into a file
// that the rename takes away. A symbolic link is followed: the file it names
// is replaced. A device or named pipe is written through at commit instead,
// never replaced.
class PendingOutput {
public:
    // Throws ToolError when the target is a folder or socket, or another
    // program holds it.
    explicit PendingOutput(const std::string& target);
    // Also starts the temporary file with `initialContent`.
    PendingOutput(const std::string& target, const std::string& initialContent);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // What the target holds, read while held; empty when it does not exist.
    std::string targetContent() const { return held_.content(); }
    // Writes the temporary file. Throws ToolError when it cannot be written.
    void write(const std::string& bytes);
    // Whether the target is a device or named pipe, which gets the bytes at
    // commit and has no temporary file.
    bool writesThrough() const { return writesThrough_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    // Renames the temporary file over the target. Throws ToolError.
    void commit();

private:
    std::string target_;  // as given
    std::string file_;    // what it names, through any symbolic links
    bool writesThrough_;
    HeldFile held_;
    std::string temporaryPath_;
    std::string bytesToWrite_;  // for a device or named pipe
    bool committed_ = false;
};

}  // namespace vargo
