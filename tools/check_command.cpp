/*
 * Turns the options of a check run into a validation request and prints the tables of checks there
 * are. The validator does the checking and is handed the two streams; its exit status is passed on
 * unchanged. A JSON report comes back as text in the result and is written to its file here, once
 * the run is over.
 */
#include <filesystem>
#include <random>
#include <system_error>

#include "commands.h"
#include "file_bytes.h"
#include "file_name.h"
#include "text_table.h"
#include "tool_error.h"
#include "utf8_text.h"
#include "validator.h"

namespace vargo {

namespace {

void printListing(std::ostream& out, const std::vector<validator::CheckListing>& checks, const char* heading) {
    TextTable table({heading, "needs", "what it checks"});
    for (const validator::CheckListing& check : checks) {
        std::string needs;
        for (const std::string& prerequisite : check.needs) {
            // The comma goes before each name but the first, so the needs a and b read "a,b".
            needs += (needs.empty() ? "" : ",") + prerequisite;
        }
        table.addRow({check.name, needs.empty() ? "-" : needs, check.summary});
    }
    table.print(out);
}

}  // namespace

int listChecks(std::ostream& out) {
    printListing(out, validator::checkListing(), "check");
    const std::vector<validator::CheckListing> pluginChecks = validator::pluginCheckListing();
    if (!pluginChecks.empty()) {
        out << '\n';
        printListing(out, pluginChecks, "LV2 check");
    }
    return 0;
}

// The validator names the module files as it was given them, in the
// system's code page.
validator::Validation validateNamingModulesAsTyped(const validator::ValidationRequest& request, std::ostream& out,
                                                   std::ostream& err) {
    const Utf8Stream outInUtf8(out);
    const Utf8Stream errInUtf8(err);
    return validator::validate(request, out, err);
}

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    // The negated comparison refuses NaN too, for which seconds <= 0.0 would be false.
    if (!(options.seconds > 0.0)) {
        throw ToolError("--seconds", "must be more than 0");
    }
    validator::ValidationRequest request;
    for (const std::string& module : options.modules) {
        request.modules.push_back(moduleFileName(module));
    }
    request.seconds = options.seconds;
    // The optional is tested, not its value, so a given seed of 0 is used as it is.
    request.seed = options.seed ? *options.seed : std::random_device{}();
    request.budgetSeconds = options.timeout ? *options.timeout : 0.0;
    request.only = options.only;
    request.reproduce = options.reproduce;
    request.ourModulesEverywhere = options.ourModulesEverywhere;
    request.strict = options.strict;
    request.plugins = options.plugins;
    request.json = !options.json.empty();
    // The JSON file is named from where vargo was started, not from the
    // scratch folder the checks run in.
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(filePath(options.json), failure);
    // An empty name stays empty, which below means no file; when no absolute path can be made, the
    // name is used as typed.
    const std::string json = options.json.empty() || failure ? options.json : nameText(absolute);
    const validator::Validation validation = validateNamingModulesAsTyped(request, out, err);
    // Failed checks do not stop this: they show only in the exit status, so their run gets its
    // JSON file too.
    if (!json.empty()) {
        replaceFile(json, validation.json);
    }
    return validation.exitStatus;
}

}  // namespace vargo
