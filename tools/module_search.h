// Where vargo finds the module files it drives when no --player or
// --recorder names one. In order: the folder that the environment variable
// VARGO_MODULE_DIR names; vargo's own folder, where a build puts them; and
// the folder lib/vargo beside vargo's folder, where an installation puts
// them (/usr/lib/vargo for /usr/bin/vargo).
#pragma once

#include <string>

namespace vargo {

// The environment variable that names the module files' folder.
extern const char* const moduleFolderVariable;

// The module file `baseName` (with the platform's module file extension) in
// the first of those places that holds it, as a name for the modules' own
// opens. When VARGO_MODULE_DIR is set, its folder is the answer whether the
// file is there or not, so that a wrong setting is reported, never passed
// over; when no place holds the file, the answer is the one beside vargo.
std::string defaultModuleFile(const std::string& baseName);

// The search order as `vargo --help` says it.
std::string moduleSearchHelp();

}  // namespace vargo
