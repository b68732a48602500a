#include "command_line.h"

#include <filesystem>
#include <iostream>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

#include "path_text.h"

namespace vargo {

CommandLine::CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
    for (const std::string& argument : arguments_) {
        pointers_.push_back(argument.c_str());
    }
}

#if defined(_WIN32)

namespace {

std::string utf8Text(const std::wstring& wide) {
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &text[0], length, nullptr, nullptr);
    }
    return text;
}

// A console shows the name as typed; a file or pipe gets it in UTF-8.
void printLine(const std::wstring& line, std::ostream& err) {
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        err.flush();
        DWORD written = 0;
        const std::wstring text = line + L"\n";
        WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        err << utf8Text(line) << '\n';
    }
}

// The short (8.3) name of an existing file, or of the folder of a file yet
// to be made followed by its own name, which the system spells in ASCII
// where the long name has letters the code page lacks: vargo and the
// modules then open the very file through it. Nothing when the volume keeps
// no short names or the name is no path.
std::optional<std::string> shortNameText(const std::wstring& name) {
    const auto shortName = [](const std::wstring& path) -> std::wstring {
        const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
        std::wstring text(length, L'\0');
        if (length == 0 || GetShortPathNameW(path.c_str(), &text[0], length) + 1 != length) {
            return L"";
        }
        text.pop_back();  // the terminating zero
        return text;
    };
    std::wstring found = shortName(name);
    if (found.empty()) {
        const std::filesystem::path path(name);
        const std::wstring folder = shortName(path.has_parent_path() ? path.parent_path().wstring() : L".");
        if (folder.empty()) {
            return std::nullopt;
        }
        found = path.has_parent_path() ? folder + L"\\" + path.filename().wstring() : path.filename().wstring();
    }
    return host::codePageText(found);
}

}  // namespace

std::optional<CommandLine> readCommandLine(int, char**, std::ostream& err) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count < 1) {
        err << "vargo: the system does not give the command line\n";
        LocalFree(wide);
        return std::nullopt;
    }
    // The program's own name reaches no module.
    std::vector<std::string> arguments = {host::pathText(std::filesystem::path(wide[0]))};
    for (int i = 1; i < count; ++i) {
        std::optional<std::string> text = host::codePageText(wide[i]);
        if (!text) {
            text = shortNameText(wide[i]);
        }
        if (!text) {
            printLine(L"vargo: " + std::wstring(wide[i]) +
                          L": this name cannot be given to the modules: they take 8-bit file names in the "
                          L"system's code page (" +
                          std::to_wstring(GetACP()) +
                          L"), which has no place for some of its characters, and the system keeps no short "
                          L"name for it; rename the file or folder, or copy it to a name that code page can spell",
                      err);
            LocalFree(wide);
            return std::nullopt;
        }
        arguments.push_back(*text);
    }
    LocalFree(wide);
    return CommandLine(std::move(arguments));
}

namespace {

bool isConsole(DWORD handle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handle), &mode) != 0;
}

}  // namespace

ConsoleCodePage::ConsoleCodePage() : saved_(GetConsoleOutputCP()) {
    if (saved_ != 0) {
        SetConsoleOutputCP(GetACP());
    }
    if (!isConsole(STD_OUTPUT_HANDLE)) {
        out_ = std::make_unique<Utf8Stream>(std::cout);
    }
    if (!isConsole(STD_ERROR_HANDLE)) {
        err_ = std::make_unique<Utf8Stream>(std::cerr);
    }
}

ConsoleCodePage::~ConsoleCodePage() {
    if (saved_ != 0) {
        SetConsoleOutputCP(saved_);
    }
}

#else

std::optional<CommandLine> readCommandLine(int argc, char** argv, std::ostream&) {
    return CommandLine(std::vector<std::string>(argv, argv + argc));
}

ConsoleCodePage::ConsoleCodePage() = default;
ConsoleCodePage::~ConsoleCodePage() = default;

#endif

}  // namespace vargo
