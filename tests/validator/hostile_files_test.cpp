// Module files that are no modules, or modules hostile to their host: each
// gets a report and an exit status, never a hung or crashed validator, and
// no temporary file stays behind.
#include "check_fixture.h"

namespace {

#if defined(_WIN32)
constexpr const char* moduleExtension = ".sem";
constexpr const char* strayWrite = "exception 0xc0000005 (access violation)";
#else
constexpr const char* moduleExtension = ".so";
constexpr const char* strayWrite = "signal 11 (SIGSEGV)";
#endif

// A real module file with `change` applied to its bytes, written to `name`
// in the working folder.
template <typename Change>
std::string alteredModule(const std::string& name, Change change) {
    std::string bytes = testing_support::readFileBytes(playerPath());
    change(bytes);
    testing_support::writeFileBytes(name + moduleExtension, bytes);
    return name + moduleExtension;
}

// The machine field of the file's header set to one no loader here runs:
// an ELF file's e_machine, a PE file's Machine.
void otherArchitecture(std::string& bytes) {
    if (bytes.compare(0, 4, "\x7f" "ELF") == 0) {
        bytes[18] = static_cast<char>(0xB7);  // AArch64
        bytes[19] = 0;
        return;
    }
    const unsigned peOffset = static_cast<unsigned char>(bytes[0x3C]) | static_cast<unsigned char>(bytes[0x3D]) << 8;
    bytes[peOffset + 4] = static_cast<char>(0x64);  // AArch64
    bytes[peOffset + 5] = static_cast<char>(0xAA);
}

struct HostileCase {
    std::string module;
    std::vector<std::string> options;
    int status;
    std::vector<std::string> lines;
};

TEST_F(CheckTest, HostileModuleFilesGetAReportAndAnExitStatus) {
    const std::string truncated =
        alteredModule("truncated", [](std::string& bytes) { bytes.resize(64); });
    const std::string foreign = alteredModule("foreign", otherArchitecture);
    const std::string text = alteredModule("text", [](std::string& bytes) { bytes = "this is no module file\n"; });
    const std::string empty = alteredModule("empty", [](std::string& bytes) { bytes.clear(); });
    const std::string folderNamed = std::string("folder") + moduleExtension;
    std::filesystem::create_directory(folder.path() / folderNamed);
    const HostileCase cases[] = {
        {truncated, {}, 1, {"  FAIL   loading: ", "  skip   properties: not run: it needs loading, which ended as fail"}},
        {foreign, {}, 1, {"  FAIL   loading: "}},
        {text, {}, 1, {"  FAIL   loading: "}},
        {empty, {}, 1, {"  FAIL   loading: "}},
        {folderNamed, {}, 1, {"  FAIL   loading: "}},
        {std::string("missing") + moduleExtension, {}, 1, {"  FAIL   loading: "}},
        {brokenModulePath("many_pins"), {}, 1, {"  FAIL   pin-table: it describes more than 4096 pins (seed 5)"}},
        {brokenModulePath("crashing_properties"),
         {},
         3,
         {std::string("  CRASH  properties: the module crashed the host with ") + strayWrite +
              " during getModuleProperties for module 0 (seed 5)",
          "  skip   block: not run: it needs properties, which ended as crash"}},
        {brokenModulePath("endless_creation"),
         {"--timeout", "1"},
         3,
         {"  HANG   block: the module hung the host: still running after 1.0 s, so it was stopped during makeModule(0, "
          "1) (seed 5)",
          "  HANG   instances: ", "  skip   pin-table: not run: it needs block, which ended as hang"}},
    };
    for (const HostileCase& hostile : cases) {
        std::vector<std::string> options = {"--seed", "5", "--seconds", "0.2"};
        options.insert(options.end(), hostile.options.begin(), hostile.options.end());
        const tool_tests::ProgramRun run = check(hostile.module, options);
        EXPECT_EQ(run.status, hostile.status) << hostile.module << "\n" << run.out << run.err;
        for (const std::string& line : hostile.lines) {
            EXPECT_NE(run.out.find(line), std::string::npos) << hostile.module << ": " << line << "\n" << run.out;
        }
        EXPECT_EQ(tool_tests::lineCount(run.err), 1) << run.err;
        EXPECT_EQ(temporaryLeftovers(), std::vector<std::string>{}) << hostile.module;
    }
}

}  // namespace
