/*
 * Moves the process into a newly made temporary folder and back again. The working directory
 * belongs to the whole process, so relative paths used anywhere are affected while the object
 * lives.
 */
#include "scratch_working_folder.h"

#include <chrono>
#include <system_error>

#include "tool_error.h"

namespace vargo {

ScratchWorkingFolder::ScratchWorkingFolder() {
    std::error_code failure;
    previous_ = std::filesystem::current_path(failure);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
    // A folder of its own: one that exists already may be another check's.
    for (int attempt = 0; !failure; ++attempt) {
        path_ = temporary / ("vargo-check-" + std::to_string(stamp) + "-" + std::to_string(attempt));
        // Answers false without an error when the folder exists, which leads to the next number; a
        // real error ends the loop.
        if (std::filesystem::create_directory(path_, failure)) {
            break;
        }
    }
    if (!failure) {
        std::filesystem::current_path(path_, failure);
    }
    if (failure) {
        throw ToolError(path_.empty() ? std::string("temporary folder") : path_.string(),
                        "cannot work there: " + failure.message());
    }
}

ScratchWorkingFolder::~ScratchWorkingFolder() {
    std::error_code ignored;
    // The folder is left before it is removed, since Windows refuses to delete a working
    // directory.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vargo
