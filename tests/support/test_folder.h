// A fresh, empty working folder for one test, removed afterwards. The
// diagnostics log and relative note-file names land in it.
#pragma once

#include <string>

#include "scratch_folder.h"

namespace testing_support {

// The test host's scratch folder as the working directory, with the
// diagnostics log removed before and after the test: on Windows the log lies
// on drive D:, outside the folder, and a test must see only its own lines.
class ScratchFolder : public host::ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
};

// The whole content of a file as bytes; empty when it does not exist.
std::string readFileBytes(const std::string& path);
// Replaces a file's content with `bytes`.
void writeFileBytes(const std::string& path, const std::string& bytes);

}  // namespace testing_support

namespace testing_support {

// Where the modules' diagnostics log lands for this test program: drive D:
// on Windows, the working directory elsewhere.
std::string diagnosticsLogPath();
// The log's text with Windows line ends read as plain line feeds; empty when
// there is no log.
std::string readDiagnosticsLog();
// Removes the log, so a test sees only its own lines.
void removeDiagnosticsLog();

}  // namespace testing_support
