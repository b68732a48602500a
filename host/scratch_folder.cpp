/*
 * Makes a uniquely named folder and, if asked, works in it; a non-empty previous_ tells the
 * destructor that it has a working directory to restore first.
 */
#include "scratch_folder.h"

#include <atomic>
#include <chrono>
#include <system_error>

#include "path_text.h"

namespace host {

ScratchFolder::ScratchFolder(const std::string& purpose, WorkIn workIn) {
    static std::atomic<unsigned> made{0};
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // A folder that exists already may be another program's: never reuse one.
    do {
        // create_directory answers false for a taken name, which tries the next number, and throws
        // on other failures.
        path_ = temporary / ("vargo-" + purpose + "-" + std::to_string(stamp) + "-" + std::to_string(made++));
    } while (!std::filesystem::create_directory(path_));
    if (workIn == WorkIn::Yes) {
        std::error_code failure;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_, failure);
        if (failure) {
            // A constructor that throws gets no destructor call, so the still empty folder goes
            // here.
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            throw std::filesystem::filesystem_error("cannot work in the scratch folder", path_, failure);
        }
    }
}

std::string ScratchFolder::file(const std::string& name) const { return pathText(path_ / name); }

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!previous_.empty()) {
        // Left first, as some systems refuse to remove a working directory.
        std::filesystem::current_path(previous_, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace host
