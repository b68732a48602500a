// A fresh, empty working folder for one test, removed afterwards. The
// diagnostics log and relative note-file names land in it.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class ScratchFolder {
public:
    ScratchFolder();  // creates the folder and makes it the working directory
    ~ScratchFolder();  // restores the working directory and removes the folder
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// The whole content of a file as bytes; empty when it does not exist.
std::string readFileBytes(const std::string& path);
// Replaces a file's content with `bytes`.
void writeFileBytes(const std::string& path, const std::string& bytes);

}  // namespace testing_support

namespace testing_support {

// Where the modules' diagnostics log lands for this test program: drive D:
// on Windows, the working directory elsewhere.
std::string diagnosticsLogPath();
// The log's text with Windows line ends read as plain line feeds; empty when
// there is no log.
std::string readDiagnosticsLog();
// Removes the log, so a test sees only its own lines.
void removeDiagnosticsLog();

}  // namespace testing_support
