// Running the vargo program, or another program, as a user would, and
// collecting what it printed and its exit status.
#pragma once

#include <string>
#include <vector>

namespace tool_tests {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The vargo program built beside the test programs.
std::string vargoPath();

// Runs `program` with `arguments` in the working directory, through the
// platform's command processor. Arguments are quoted; they must not hold
// double quotes themselves. Line ends read as line feeds everywhere.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments);

inline ProgramRun runVargo(const std::vector<std::string>& arguments) { return runProgram(vargoPath(), arguments); }

// The number of lines in a text.
int lineCount(const std::string& text);

}  // namespace tool_tests
