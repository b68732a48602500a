// Where the running program lives. The module files are built and installed
// beside it, so that is where the tools and tests look for them by default.
#pragma once

#include <string>

namespace host {

// The folder of the running executable, or "." when the platform cannot say.
std::string programFolder();

// The module file `baseName` beside the program, with the platform's module
// file extension (".sem" on Windows, ".so" elsewhere).
std::string moduleFileBesideProgram(const std::string& baseName);

}  // namespace host
