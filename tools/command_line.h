// The command line as the system gives it. On Windows the arguments are
// read from the wide command line and turned into the 8-bit text of the
// system's code page, in which the modules and the C library open files: a
// name that code page cannot spell is refused by name instead of reaching a
// module as a look-alike (a best-fit "O" for an omega) or as question marks,
// which would open another file or none.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "utf8_text.h"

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

// The program's arguments, the program's name first. When one cannot be
// given to the modules it prints one line naming it on `err` and answers
// nothing.
std::optional<CommandLine> readCommandLine(int argc, char** argv, std::ostream& err);

// While it lives, the file names vargo prints read as they were typed: the
// console shows text in the code page the arguments were turned into, and
// standard output and error that go to a file or pipe get UTF-8.
class ConsoleCodePage {
public:
    ConsoleCodePage();
    ~ConsoleCodePage();
    ConsoleCodePage(const ConsoleCodePage&) = delete;
    ConsoleCodePage& operator=(const ConsoleCodePage&) = delete;

private:
    [[maybe_unused]] unsigned int saved_ = 0;  // the console's own code page; 0 without a console
    std::unique_ptr<Utf8Stream> out_;          // when standard output is no console
    std::unique_ptr<Utf8Stream> err_;
};

}  // namespace vargo
