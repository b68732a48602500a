// The one kind of failure the command-line host reports: a file and what is
// wrong with it. main() prints it as one line on standard error and exits
// non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace vargo {

class ToolError : public std::runtime_error {
public:
    // `subject` is the file (or option) concerned, `reason` what went wrong.
    ToolError(const std::string& subject, const std::string& reason)
        : std::runtime_error(subject + ": " + reason) {}
    // A message that already names its file.
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vargo
