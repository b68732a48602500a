#include "path_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace host {

#if defined(_WIN32)

namespace {

// UTF-8 and UTF-7 spell every name, and take no flags and no default
// character.
bool codePageIsUnicode() { return GetACP() == CP_UTF8 || GetACP() == CP_UTF7; }

// The text in the code page; `usedDefault`, when given, tells whether a
// character had to become the default character.
std::string converted(const std::wstring& text, BOOL* usedDefault) {
    if (text.empty()) {
        return std::string();
    }
    const DWORD flags = codePageIsUnicode() ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* defaultFlag = codePageIsUnicode() ? nullptr : usedDefault;
    const int wideLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, nullptr, 0, nullptr, defaultFlag);
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, &bytes[0], length, nullptr, nullptr);
    }
    return bytes;
}

}  // namespace

std::optional<std::string> codePageText(const std::wstring& text) {
    BOOL usedDefault = FALSE;
    const std::string bytes = converted(text, &usedDefault);
    if (usedDefault || (bytes.empty() && !text.empty())) {
        return std::nullopt;
    }
    return bytes;
}

std::string pathText(const std::filesystem::path& path) { return converted(path.wstring(), nullptr); }

#else

std::string pathText(const std::filesystem::path& path) { return path.string(); }

#endif

}  // namespace host
