/*
 * Runs a program through the platform's shell with both output streams redirected into temporary
 * files, then reads those files back and deletes them. std::system returns only when the command
 * has ended, so the captures are complete when read. The child inherits the working directory, so
 * relative names in the arguments resolve in the test's folder.
 */
#include "vargo_runner.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "module_under_test.h"
#include "test_folder.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& argument) {
    // A quote inside the argument would end it early and change how the shell splits the line.
    EXPECT_EQ(argument.find('"'), std::string::npos) << argument;
    return "\"" + argument + "\"";
}

// Outside the working directory, which the tests look into.
std::string captureFile(const char* stream) {
    // The counter separates calls within one process; the clock stamp helps to separate test
    // programs running at once.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return (fs::temp_directory_path() /
            ("vargo-run-" + std::to_string(stamp) + "-" + std::to_string(counter++) + "." + stream))
        .string();
}

// Text written on Windows ends its lines in CR LF.
std::string withLineFeeds(std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

}  // namespace

std::string vargoPath() {
    // The recorder's path serves only to find the build folder; the module is not loaded.
    const fs::path folder = fs::path(testing_support::moduleFilePath(testing_support::recorderModuleName)).parent_path();
#if defined(_WIN32)
    return (folder / "vargo.exe").string();
#else
    return (folder / "vargo").string();
#endif
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string outFile = captureFile("out");
    const std::string errFile = captureFile("err");
    std::string command = quoted(program);
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    command += " >" + quoted(outFile) + " 2>" + quoted(errFile);
#if defined(_WIN32)
    // cmd.exe drops the first and the last quote of a command line that
    // starts with one; a further pair keeps the rest intact.
    command = "\"" + command + "\"";
#endif
    ProgramRun run;
    const int result = std::system(command.c_str());
#if defined(_WIN32)
    run.status = result;
#else
    // POSIX returns a wait status, not the exit status: exit status 2 typically arrives as 512. A
    // failed start or an end by signal becomes -1.
    run.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
#endif
    run.out = withLineFeeds(testing_support::readFileBytes(outFile));
    run.err = withLineFeeds(testing_support::readFileBytes(errFile));
    std::error_code ignored;
    fs::remove(outFile, ignored);
    fs::remove(errFile, ignored);
    return run;
}

// Counts line feeds, so text after the last one adds nothing: "a\nb" gives 1.
int lineCount(const std::string& text) {
    int lines = 0;
    for (const char character : text) {
        lines += character == '\n' ? 1 : 0;
    }
    return lines;
}

}  // namespace tool_tests
