// A fresh working folder for the time a module is driven with made-up pin
// values, so that the files it is told to open and its diagnostics log land
// there and not among the user's files.
#pragma once

#include <filesystem>

namespace vargo {

class ScratchWorkingFolder {
public:
    // Creates the folder and makes it the working directory. Throws
    // ToolError when it cannot.
    ScratchWorkingFolder();
    // Restores the working directory and removes the folder with all in it.
    ~ScratchWorkingFolder();
    ScratchWorkingFolder(const ScratchWorkingFolder&) = delete;
    ScratchWorkingFolder& operator=(const ScratchWorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace vargo
