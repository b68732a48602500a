// Running a program the way a Windows command prompt does: with a wide
// command line, so that names outside the system's 8-bit code page reach
// it as typed.
#pragma once

#include <string>
#include <vector>

namespace windows_tests {

struct WideRun {
    unsigned long status = 0;
    std::string out;  // the bytes it wrote, CR LF read as line feeds
    std::string err;
};

// Runs `program` with `arguments`, each quoted; they must hold no double
// quote and not end in a backslash.
WideRun runWide(const std::wstring& program, const std::vector<std::wstring>& arguments);

// A text of the system's 8-bit code page as wide text.
std::wstring wideFromCodePage(const std::string& text);
// The text in the system's 8-bit code page, or "" when it has characters
// the code page has no place for.
std::string codePageFromWide(const std::wstring& text);
// The text in UTF-8.
std::string utf8FromWide(const std::wstring& text);

}  // namespace windows_tests
