/*
 * Turns names into the forms their openers take: wide paths for vargo's own opens, 8-bit names for
 * the modules. On Windows moduleFileName first tries to spell the path as it stands in the code
 * page, and asks the system for short names only when that fails. Elsewhere it gives the name back
 * unchanged.
 */
#include "file_name.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include "path_text.h"
#include "tool_error.h"
#include "utf8_text.h"

namespace vargo {

namespace fs = std::filesystem;

fs::path filePath(const std::string& name) { return fs::u8path(name); }

std::string nameText(const fs::path& path) { return path.u8string(); }

std::string nameFromCodePage(const std::string& name) { return utf8FromCodePage(name); }

#if defined(_WIN32)

namespace {

std::wstring shortName(const std::wstring& path) {
    // Without a buffer the call answers the length with the terminating zero, or 0 on failure. The
    // second call answers it without the zero, so a path of 12 characters gives 13 and then 12.
    // Any other pair is taken as failure.
    const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
    std::wstring text(length, L'\0');
    if (length == 0 || GetShortPathNameW(path.c_str(), &text[0], length) + 1 != length) {
        return L"";
    }
    text.pop_back();  // the terminating zero
    return text;
}

// Nothing when the volume keeps no short names, or the name of a file yet
// to be made has letters the code page lacks.
std::optional<std::string> shortNameText(const fs::path& path) {
    // Works only for a file that exists already, as the system has no short name for one yet to be
    // made.
    const std::wstring found = shortName(path.wstring());
    if (!found.empty()) {
        return host::codePageText(found);
    }
    // For a bare name the folder asked about is the current one, and the answer serves only as a
    // test: the name is returned without a folder.
    const std::wstring folder = shortName(path.has_parent_path() ? path.parent_path().wstring() : L".");
    if (folder.empty()) {
        return std::nullopt;
    }
    return host::codePageText(path.has_parent_path() ? folder + L"\\" + path.filename().wstring()
                                                     : path.filename().wstring());
}

}  // namespace

std::string moduleFileName(const std::string& name) {
    const fs::path path = filePath(name);
    std::optional<std::string> text = host::codePageText(path.wstring());
    if (!text) {
        text = shortNameText(path);
    }
    if (!text) {
        throw ToolError(name, "this name cannot be given to the modules: they take 8-bit file names in the "
                              "system's code page (" +
                                  std::to_string(GetACP()) +
                                  "), which has no place for some of its characters, and the system keeps no "
                                  "short name for it; rename the file or folder, or copy it to a name that code "
                                  "page can spell");
    }
    return *text;
}

#else

std::string moduleFileName(const std::string& name) { return name; }

#endif

}  // namespace vargo
