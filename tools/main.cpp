// vargo: the command-line host. Loads module files of this interface and
// drives them as the host does, to record, play, inspect and check them.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "command_line.h"
#include "command_options.h"
#include "interrupt_cleanup.h"
#include "module_search.h"
#include "tool_error.h"
#include "validator.h"

using namespace vargo;

int main(int argc, char** argv) {
#if defined(_WIN32)
    // vargo check starts each check as vargo itself, with an internal argument.
    if (argc == 3 && std::string(argv[1]) == validator::childArgument) {
        return validator::runChildProcess(argv[2]);
    }
#endif
    removeTemporariesOnInterrupt();
    const std::optional<CommandLine> commandLine = readCommandLine(argc, argv, std::cerr);
    if (!commandLine) {
        return 1;
    }
    // Named, so that it lives until main returns; an unnamed temporary would end with this
    // statement.
    const ConsoleCodePage consoleCodePage;
    CLI::App app("vargo: the command-line host for module files of this interface. It drives the recorder and\n"
                 "player modules exactly as a host does: record a melody from a MIDI file into a note file,\n"
                 "play a note file into a MIDI file, list a note file, show or check a module file.",
                 "vargo");
    // Exactly one command is required, so a bare vargo raises a ParseError below and ends with
    // status 2.
    app.require_subcommand(1);
    app.footer("Run vargo COMMAND --help for the options of a command.\n\n" + moduleSearchHelp());
    int status = 0;
    addInfoCommand(app, status);
    addRecordCommand(app, status);
    addPlayCommand(app, status);
    addNotesCommand(app, status);
    addCheckCommand(app, status);
    // CLI11 runs command callbacks inside parse, so what they throw lands in these handlers.
    // CLI::Success derives from CLI::ParseError and must be caught first, or --help would end as
    // an error with status 2.
    try {
        app.parse(commandLine->argc(), commandLine->argv());
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::cerr << "vargo: " << error.what() << " (see vargo --help)\n";
        return 2;
    } catch (const ToolError& error) {
        std::cerr << "vargo: " << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "vargo: " << error.what() << '\n';
        return 1;
    }
    return status;
}
