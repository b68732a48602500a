// The command line as the system gives it. On Windows the arguments are
// read from the wide command line and turned into UTF-8, which spells every
// name, instead of the system's 8-bit code page, whose look-alikes (a
// best-fit "O" for an omega) or question marks would open another file or
// none (file_name.h says how they reach files).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vargo {

class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> arguments);
    // A copy would point into the texts of the original.
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    CommandLine(CommandLine&&) = default;
    CommandLine& operator=(CommandLine&&) = default;
    int argc() const { return static_cast<int>(pointers_.size()); }
    const char* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<const char*> pointers_;
};

// The program's arguments, the program's name first. When the system does
// not give them it prints one line on `err` and answers nothing.
std::optional<CommandLine> readCommandLine(int argc, char** argv, std::ostream& err);

// While it lives, the file names vargo prints read as they were typed: the
// console shows UTF-8 text, which vargo writes everywhere.
class ConsoleCodePage {
public:
    ConsoleCodePage();
    ~ConsoleCodePage();
    ConsoleCodePage(const ConsoleCodePage&) = delete;
    ConsoleCodePage& operator=(const ConsoleCodePage&) = delete;

private:
    [[maybe_unused]] unsigned int saved_ = 0;  // the console's own code page; 0 without a console
};

}  // namespace vargo
