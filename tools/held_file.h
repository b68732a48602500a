// Files held the way the modules hold them: through the frame's exclusive
// open. A recorder holds its note file for as long as it records into it,
// so a file vargo can hold is a file no recorder is writing.
#pragma once

#include <cstdio>
#include <string>

namespace vargo {

// The reason given for a file that another opener holds.
extern const char* const heldByAnotherReason;

// Opens `path`, which must exist, for reading and writing and holds it
// exclusively. Answers 0 with the stream in `held`, or the error of the
// failed open with `held` null.
int holdExclusively(const std::string& path, std::FILE*& held);

// Holds `path` as holdExclusively does and lets go at once: answers 0 when
// the file could be held, or the error.
int tryHolding(const std::string& path);

// Whether a failed holdExclusively of `path` failed because another opener
// holds the file, rather than for want of permission or the like.
bool isHeldByAnother(int error, const std::string& path);

// An output file, held from construction, when it exists, until release()
// or destruction.
class HeldFile {
public:
    // Throws ToolError when another opener holds the file or it cannot be
    // opened for writing.
    explicit HeldFile(const std::string& path);
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool exists() const { return stream_ != nullptr; }
    // The whole content of the held file, empty when it does not exist.
    // Throws ToolError when it cannot be read.
    std::string content() const;
    void release();

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
};

}  // namespace vargo
