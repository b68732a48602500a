// A fresh, empty folder of one program's own under the system's temporary
// folder, removed with everything in it when the object goes. Tests, tools,
// benchmarks and fuzz targets drive modules with made-up file names; working
// in such a folder keeps the note files and the diagnostics log those names
// produce away from the user's own files.
#pragma once

#include <filesystem>
#include <string>

namespace host {

class ScratchFolder {
public:
    enum class WorkIn { No, Yes };

    // Creates "<temporary folder>/vargo-<purpose>-<unique>" and, with
    // WorkIn::Yes, makes it the working directory. Throws
    // std::filesystem::filesystem_error when it cannot.
    explicit ScratchFolder(const std::string& purpose, WorkIn workIn = WorkIn::No);
    // Restores the working directory it changed and removes the folder.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const;

private:
    std::filesystem::path previous_;  // empty unless the working directory was changed
    std::filesystem::path path_;
};

}  // namespace host
