#include <filesystem>
#include <random>
#include <system_error>

#include "check_report.h"
#include "commands.h"
#include "module_checks.h"
#include "scratch_folder.h"
#include "tool_error.h"

namespace vargo {

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    if (!(options.seconds > 0.0)) {
        throw ToolError("--seconds", "must be more than 0");
    }
    const uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    std::vector<std::string> paths;
    for (const std::string& path : options.modules) {
        std::error_code failure;
        const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
        paths.push_back(failure ? path : absolute.string());
    }
    const host::ScratchFolder scratch("check", host::ScratchFolder::WorkIn::Yes);
    int failedModules = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        out << options.modules[i] << " (seed " << seed << ")" << std::endl;
        std::mt19937 random(seed);
        CheckReport report(out, options.modules[i], seed);
        checkModule(paths[i], options.seconds, random, report);
        if (report.failed() == 0) {
            out << "  all " << report.passed() << " checks passed" << std::endl;
        } else {
            ++failedModules;
            out << "  " << report.failed() << " failed, " << report.passed() << " passed" << std::endl;
            err << "vargo: " << options.modules[i] << ": fails the check of its " << report.firstFailure()
                << " (repeat with --seed " << seed << ")" << std::endl;
        }
    }
    return failedModules == 0 ? 0 : 1;
}

}  // namespace vargo
