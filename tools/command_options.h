// The command line of each vargo command: its options, help texts and the
// call of its run function, one file per command. Each adds its subcommand
// to `app`; when the command line chooses it, the command's exit status
// goes into `status`.
#pragma once

#include <CLI/CLI.hpp>

namespace vargo {

void addInfoCommand(CLI::App& app, int& status);
void addRecordCommand(CLI::App& app, int& status);
void addPlayCommand(CLI::App& app, int& status);
void addNotesCommand(CLI::App& app, int& status);
void addCheckCommand(CLI::App& app, int& status);

}  // namespace vargo
