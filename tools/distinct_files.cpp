/*
 * Compares each output with the inputs and with the outputs before it, and throws at the first
 * pair that is one file. Callers need to ask before they open an output, since opening could
 * already empty an input.
 */
#include "distinct_files.h"

#include <filesystem>
#include <system_error>

#include "file_name.h"
#include "tool_error.h"

namespace vargo {
namespace {

namespace fs = std::filesystem;

// Links and other names of one file are found by the file itself; names of
// files that do not exist yet by their spelling.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code failure;
    // Answers false, with an error set, when a file does not exist; the spelling then decides.
    if (fs::equivalent(filePath(a), filePath(b), failure)) {
        return true;
    }
    // Works on the text alone: in /work, "a.mid" and "x/../a.mid" both become "/work/a.mid",
    // whether or not x exists.
    const fs::path left = fs::absolute(filePath(a), failure).lexically_normal();
    const fs::path right = fs::absolute(filePath(b), failure).lexically_normal();
    return !failure && left == right;
}

}  // namespace

void refuseOutputsThatAreInputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (const NamedFile& input : inputs) {
            if (sameFile(outputs[i].path, input.path)) {
                throw ToolError(outputs[i].path, "is the same file as " + input.role + " " + input.path +
                                                     "; vargo never writes over a file it reads");
            }
        }
        // Stops before i, so an output is not compared with itself and a pair is tested once. The
        // later output is the one refused.
        for (size_t earlier = 0; earlier < i; ++earlier) {
            if (sameFile(outputs[i].path, outputs[earlier].path)) {
                throw ToolError(outputs[i].path, "is the same file as " + outputs[earlier].role + " " +
                                                     outputs[earlier].path + "; give each output a name of its own");
            }
        }
    }
}

}  // namespace vargo
