// File names as 8-bit text. The modules, the C library's narrow opens and
// the Windows "A" functions take a name in the system's 8-bit code page,
// while std::filesystem::path::string() gives UTF-8 on Windows with some
// standard libraries: a name outside ASCII would then name another file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The path as the C library opens it: in the system's code page on Windows
// (a character it has no place for becomes "?", which no Windows file name
// holds, so the open fails instead of finding a look-alike), as it stands
// elsewhere.
std::string pathText(const std::filesystem::path& path);

#if defined(_WIN32)
// `text` in the system's code page, or nothing when one of its characters
// has no exact place there (no best-fit look-alikes).
std::optional<std::string> codePageText(const std::wstring& text);
#endif

}  // namespace host
