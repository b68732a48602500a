/*
 * Implements the per-test working folder, whole-file byte access and handling of the modules'
 * diagnostics log.
 */
#include "test_folder.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace testing_support {

// The base constructor runs first, so off Windows the removal already looks in the new working
// folder.
ScratchFolder::ScratchFolder() : host::ScratchFolder("test", WorkIn::Yes) { removeDiagnosticsLog(); }

ScratchFolder::~ScratchFolder() { removeDiagnosticsLog(); }

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support

namespace testing_support {

std::string diagnosticsLogPath() {
#if defined(_WIN32)
    return "D:\\DIAGNOSE.TXT";
#else
    // Backslash and colon are ordinary characters here, so the whole string is one file name.
    return (std::filesystem::current_path() / "D:\\DIAGNOSE.TXT").string();
#endif
}

std::string readDiagnosticsLog() {
    std::string text = readFileBytes(diagnosticsLogPath());
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops a carriage return only before a line feed: "a\r\nb\rc" becomes "a\nb\rc".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        lines += text[i];
    }
    return lines;
}

// The error code overload keeps a log that is absent or cannot be removed from throwing.
void removeDiagnosticsLog() {
    std::error_code ignored;
    std::filesystem::remove(diagnosticsLogPath(), ignored);
}

}  // namespace testing_support
