// What a file offered as a module file is, from its first bytes: a module
// for this program, or something else that the loader would only answer with
// its own terse text ("invalid ELF header", "wrong ELF class: ELFCLASS32").
#pragma once

#include <string>

namespace host {

// Empty when `path` may be a module file this program can load; otherwise
// what the file is and what to load instead, to follow "PATH: ", as in
// "is a 32-bit Windows module; on Linux load the .so built beside it".
std::string wrongKindOfModuleFile(const std::string& path);

}  // namespace host
