/*
 * Adds the info subcommand to the command line. The callback shares ownership of the options,
 * which keeps the vector that the parser fills alive after this function returns.
 */
#include <iostream>
#include <memory>

#include "command_options.h"
#include "commands.h"

namespace vargo {

void addInfoCommand(CLI::App& app, int& status) {
    const auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand(
        "info", "Show each module's name, identifier, interface version, about text and pin table.");
    info->add_option("modules", options->modules, "Module files")->required()->type_name("MODULE");
    // `status` is held by reference, so it must outlive the parsing.
    info->callback([options, &status] { status = runInfo(*options, std::cout); });
}

}  // namespace vargo
