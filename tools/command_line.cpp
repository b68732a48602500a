/*
 * Gathers the program's arguments as owned texts with an argv-style array of pointers to them, and
 * sets the Windows console to UTF-8 for the life of a ConsoleCodePage. On other systems the
 * arguments are copied as they come and the console is left alone.
 */
#include "command_line.h"

#include <filesystem>
#include <ostream>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

#include "file_name.h"

namespace vargo {

CommandLine::CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
    // Points into the member, not the moved-from parameter. Moving a vector hands over its buffer,
    // so the pointers survive a move of the CommandLine.
    for (const std::string& argument : arguments_) {
        pointers_.push_back(argument.c_str());
    }
}

#if defined(_WIN32)

std::optional<CommandLine> readCommandLine(int, char**, std::ostream& err) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count < 1) {
        err << "vargo: the system does not give the command line\n";
        LocalFree(wide);
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(nameText(std::filesystem::path(wide[i])));
    }
    // The texts in `wide` share this one block, so it is freed after the loop has copied them.
    LocalFree(wide);
    return CommandLine(std::move(arguments));
}

ConsoleCodePage::ConsoleCodePage() : saved_(GetConsoleOutputCP()) {
    if (saved_ != 0) {
        SetConsoleOutputCP(CP_UTF8);
    }
}

ConsoleCodePage::~ConsoleCodePage() {
    if (saved_ != 0) {
        // The console outlives the program and would otherwise stay in UTF-8.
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
