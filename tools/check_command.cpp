#include <filesystem>
#include <random>
#include <system_error>

#include "commands.h"
#include "file_bytes.h"
#include "text_table.h"
#include "tool_error.h"
#include "validator.h"

namespace vargo {

int listChecks(std::ostream& out) {
    TextTable table({"check", "needs", "what it checks"});
    for (const validator::CheckListing& check : validator::checkListing()) {
        std::string needs;
        for (const std::string& prerequisite : check.needs) {
            needs += (needs.empty() ? "" : ",") + prerequisite;
        }
        table.addRow({check.name, needs.empty() ? "-" : needs, check.summary});
    }
    table.print(out);
    return 0;
}

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    if (!(options.seconds > 0.0)) {
        throw ToolError("--seconds", "must be more than 0");
    }
    validator::ValidationRequest request;
    request.modules = options.modules;
    request.seconds = options.seconds;
    request.seed = options.seed ? *options.seed : std::random_device{}();
    request.budgetSeconds = options.timeout ? *options.timeout : 0.0;
    request.only = options.only;
    request.reproduce = options.reproduce;
    request.ourModulesEverywhere = options.ourModulesEverywhere;
    request.strict = options.strict;
    request.json = !options.json.empty();
    // The JSON file is named from where vargo was started, not from the
    // scratch folder the checks run in.
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(options.json, failure);
    const std::string json = options.json.empty() || failure ? options.json : absolute.string();
    const validator::Validation validation = validator::validate(request, out, err);
    if (!json.empty()) {
        replaceFile(json, validation.json);
    }
    return validation.exitStatus;
}

}  // namespace vargo
