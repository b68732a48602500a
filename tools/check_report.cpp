/*
 * Prints the result of each check as a line, and turns a fault signal into a last line and exit
 * status 3. CrashReport formats the crash messages ahead of time into static buffers, and the
 * signal handler writes out whatever stands there. Buffers and handlers belong to the whole
 * process, so two CrashReports alive at once would overwrite each other's messages.
 */
#include "check_report.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vargo {
namespace {

// Formatted before the crash, so that the handler only has to write them.
char crashReportLine[512];
// snprintf cuts a longer text to 511 characters and a terminator, so strlen in the handler stays
// inside the array.
char crashErrorLine[512];
const int crashSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT};

void writeAll(int descriptor, const char* text) {
    const size_t length = std::strlen(text);
#if defined(_WIN32)
    _write(descriptor, text, static_cast<unsigned>(length));
#else
    const ssize_t ignored = write(descriptor, text, length);
    (void)ignored;
#endif
}

extern "C" void reportCrash(int) {
    writeAll(1, crashReportLine);
    writeAll(2, crashErrorLine);
    // _Exit runs no destructors or exit handlers and flushes no streams, work that could fault
    // again in a crashed process. Lines still in a buffer would be lost, which is why CheckReport
    // flushes its own.
    std::_Exit(3);
}

}  // namespace

void CheckReport::pass(const std::string& check, const std::string& detail) {
    ++passed_;
    out_ << "  pass  " << check << ": " << detail << std::endl;
}

void CheckReport::fail(const std::string& check, const std::string& detail) {
    ++failed_;
    // Later failures are counted but do not replace the first. The stored text holds at least ":
    // ", so empty means no failure yet.
    if (firstFailure_.empty()) {
        firstFailure_ = check + ": " + detail;
    }
    out_ << "  FAIL  " << check << ": " << detail << " (seed " << seed_ << ")" << std::endl;
}

void CheckReport::note(const std::string& text) { out_ << "        " << text << std::endl; }

CrashReport::CrashReport(const CheckReport& report, const std::string& check) : report_(report), check_(check) {
    // Fills the buffers before the handlers are installed, so that a crash cannot print the text
    // of an earlier check.
    at("");
    for (const int signal : crashSignals) {
        std::signal(signal, reportCrash);
    }
}

CrashReport::~CrashReport() {
    for (const int signal : crashSignals) {
        // Goes back to the default action, not to handlers that stood before the constructor.
        std::signal(signal, SIG_DFL);
    }
}

// Must be called before the step starts, since a crash reports the step formatted last.
void CrashReport::at(const std::string& step) {
    const char* const in = step.empty() ? "" : " in ";
    const unsigned seed = static_cast<unsigned>(report_.seed());
    std::snprintf(crashReportLine, sizeof crashReportLine, "  FAIL  %s: the module crashed the host%s%s (seed %u)\n",
                  check_.c_str(), in, step.c_str(), seed);
    std::snprintf(crashErrorLine, sizeof crashErrorLine,
                  "vargo: %s: crashed the host in the check of its %s%s%s (repeat with --seed %u)\n",
                  report_.module().c_str(), check_.c_str(), in, step.c_str(), seed);
}

}  // namespace vargo
