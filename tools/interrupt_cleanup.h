// Temporary files that an interrupted command removes. Outputs are written
// to a temporary file beside them and renamed into place, so an output is
// always either the old file or the new one; when the user stops vargo
// (Ctrl-C, SIGTERM, the console window closing), the temporary files it was
// writing go too, instead of staying hidden beside the outputs.
#pragma once

#include <string>

namespace vargo {

// Sets up the removal for the whole program. Call once, early in main().
void removeTemporariesOnInterrupt();

// `path` is removed when the program is interrupted, until forgotten.
void addTemporary(const std::string& path);
void forgetTemporary(const std::string& path);

}  // namespace vargo
