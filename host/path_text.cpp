#include "path_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace host {

std::string pathText(const std::filesystem::path& path) {
#if defined(_WIN32)
    const std::wstring wide = path.wstring();
    if (wide.empty()) {
        return std::string();
    }
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, flags, wide.data(), wideLength, &text[0], length, nullptr, nullptr);
    }
    return text;
#else
    return path.string();
#endif
}

}  // namespace host
