/*
 * Declares the check subcommand to CLI11 and starts it when the command line chooses it. Parsing
 * fills one shared record of options, and the callback reads it afterwards: it settles the length
 * of a strict run, then either lists the checks or demands a module and runs them. Either way the
 * exit status goes into the caller's variable, which must therefore still exist when the command
 * line is parsed.
 */
#include <iostream>
#include <memory>
#include <string>

#include "command_options.h"
#include "commands.h"
#include "number_ranges.h"
#include "validator.h"

namespace vargo {
namespace {

const char* const checkFooter =
    "Each check runs in a process of its own: a module that crashes or hangs there is reported with\n"
    "the signal or exception, the check, the last thing the host did (round, step, call) and the seed,\n"
    "and the later checks still run; those that need a check that did not pass are skipped. Statuses\n"
    "are pass, warn, fail, crash, hang and skip. Exit status: 0 when nothing failed (warnings allowed),\n"
    "1 when a check failed, 3 when a module crashed or hung the host. Files the module is told to open\n"
    "are made in a temporary folder, which is removed afterwards. On Linux MODULE may also be an LV2\n"
    "plug-in's URI or an LV2 bundle folder: its plug-ins get the LV2 checks (the second table of --list).";

// The command line and the options it fills; --list runs no check.
struct CheckCommandLine {
    CheckOptions options;
    bool list = false;
};

}  // namespace

void addCheckCommand(CLI::App& app, int& status) {
    // CLI11 keeps references to these fields and writes to them during the parse, after this
    // function has returned. The callback's copy of the pointer keeps the record alive until then;
    // a local variable would leave those references dangling.
    const auto line = std::make_shared<CheckCommandLine>();
    CheckOptions& options = line->options;
    CLI::App* check = app.add_subcommand("check", "Validate module files of this interface, or LV2 plug-ins.");
    check->add_option("modules", options.modules, "Module files; on Linux also LV2 plug-ins by URI or bundle folder")
        ->type_name("MODULE");
    // The option is kept for the callback, since the value cannot tell whether the user typed it:
    // --seconds 2 and the default are both 2.0.
    CLI::Option* seconds =
        check->add_option("--seconds", options.seconds, "How long to drive random sequences, per module")
            ->type_name("S")
            ->check(numberAbove(0, 86400))
            ->capture_default_str();
    check->add_option("--seed", options.seed, "Seed of the random sequences, to repeat a run (default: a new one)")
        ->type_name("N");
    check->add_option("--timeout", options.timeout, "Seconds a check may run before it counts as hung (default: 10 + S)")
        ->type_name("T")
        ->check(numberAbove(0, 86400));
    // CLI11 takes an empty text as acceptance and any other as the error message, so an unknown
    // name ends the parse before a check starts.
    const CLI::Validator knownCheck(
        [](std::string& name) {
            return validator::isCheckName(name) ? std::string()
                                                : "no check is named " + name + " (vargo check --list names them)";
        },
        "CHECK");
    check->add_option("--only", options.only, "Run only these checks, and the checks they need")
        ->type_name("NAME")
        ->check(knownCheck);
    check->add_option("--json", options.json, "Also write the report as JSON into this file")->type_name("FILE");
    check->add_flag("--modules", options.ourModulesEverywhere,
                    "Also report the checks of VARGO_REC_1 and VARGO_PLAY_KICK_from_to on other modules, as skipped "
                    "(they run on those two in any case)");
    check->add_flag("--reproduce", options.reproduce,
                    "Run only the checks --only names, in this process and unwatched, to step into a failure with a "
                    "debugger");
    check->add_flag("--strict", options.strict,
                    "The run before a release: 30 seconds of random sequences unless --seconds says otherwise, and "
                    "four times the cycles of the ownership and lent-records checks");
    check->add_option("--plugin", options.plugins, "Of an LV2 bundle, check only the plug-in of this URI")
        ->type_name("URI");
    check->add_flag("--list", line->list, "List the checks, one line each, and run none");
    check->footer(checkFooter);
    check->callback([line, &status, seconds] {
        // --strict alone takes the validator's own time, while --strict --seconds 5 keeps 5. Both
        // options have been parsed by now, so their order does not matter.
        if (line->options.strict && seconds->count() == 0) {
            line->options.seconds = validator::strictSeconds;
        }
        if (line->list) {
            status = listChecks(std::cout);
            return;
        }
        // Tested here, after --list has returned: marking the option as required would make CLI11
        // refuse vargo check --list for want of a module.
        if (line->options.modules.empty()) {
            throw CLI::RequiredError("MODULE");
        }
        status = runCheck(line->options, std::cout, std::cerr);
    });
}

}  // namespace vargo
