// Reading whole input files and replacing output files without ever
// leaving a half-written one behind.
#pragma once

#include <string>

namespace vargo {

// The whole content of `path`. Throws ToolError naming the file and the
// reason when it is missing, not a regular file or unreadable.
std::string readWholeFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path` only once everything is written. Throws ToolError, with the
// temporary file removed, when the output cannot be written.
void replaceFile(const std::string& path, const std::string& bytes);

// A temporary file beside an output, removed unless it is committed. Used
// where something else (a module) writes the content.
class PendingOutput {
public:
    // Starts the temporary file with `initialContent`. Throws ToolError when
    // it cannot be created.
    PendingOutput(const std::string& target, const std::string& initialContent);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::string& temporaryPath() const { return temporaryPath_; }
    // Renames the temporary file over the target. Throws ToolError.
    void commit();

private:
    std::string target_;
    std::string temporaryPath_;
    bool committed_ = false;
};

}  // namespace vargo
