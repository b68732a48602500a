/*
 * Runs one task, in this process or in a child, and gathers how it ended. runTask is the parent's
 * side: it names an outcome file, starts the child and takes the file in or removes it. runAsChild
 * is the child's side: it sets the crash handlers, carries out the task and writes that file. The
 * outcome travels through the file, the crash signal and the finished mark through ChildProgress.
 */
#include "child_process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "child_process_system.h"
#include "child_task.h"

namespace validator {
namespace {

const int crashSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT
#if defined(SIGBUS)
                            ,
                            SIGBUS
#endif
};

// A signal handler is given only the signal number, so it finds the progress through this pointer.
ChildProgress* childProgress = nullptr;

// Notes the signal where the parent finds it, then lets it end the child as
// it would have, so that the parent sees the signal itself where it can.
extern "C" void noteCrashSignal(int signal) {
    if (childProgress != nullptr) {
        childProgress->crashSignal = signal;
    }
    endAfterCrashSignal(signal);
}

void watchForCrashes(ChildProgress& progress) {
    // Set before the handlers are installed, so that the first signal they catch can already be
    // noted.
    childProgress = &progress;
    for (const int signal : crashSignals) {
        std::signal(signal, noteCrashSignal);
    }
}

// Where each child writes its outcome: a file of its own in the working
// folder, which is the checks' scratch folder.
std::string freshOutcomePath() {
    // The counter keeps the files of one process apart, the process id those of several processes
    // in the same folder.
    static unsigned made = 0;
    return (std::filesystem::current_path() /
            ("check-outcome-" + std::to_string(currentProcessId()) + "-" + std::to_string(made++)))
        .string();
}

void writeOutcomeFile(const ChildRequest& request, const CheckOutcome& outcome) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller goes on.
    std::ofstream(request.outcomePath, std::ios::binary | std::ios::trunc) << encodeOutcome(outcome);
}

// The outcome a finished child wrote, and the file gone.
CheckOutcome takeOutcomeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Closed before the removal, since Windows by default refuses to delete a file that is still
    // open.
    in.close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return decodeOutcome(text);
}

ChildEnding runInForeground(const ChildRequest& request) {
    ChildEnding ending;
    const ChildClock::time_point start = ChildClock::now();
    ending.outcome = carryOutTask(request, ending.progress);
    ending.seconds = secondsSince(start);
    return ending;
}

}  // namespace

double secondsSince(ChildClock::time_point start) {
    return std::chrono::duration<double>(ChildClock::now() - start).count();
}

std::string signalText(int signal) {
    const char* name = "";
    switch (signal) {
    case SIGSEGV:
        name = " (SIGSEGV)";
        break;
    case SIGILL:
        name = " (SIGILL)";
        break;
    case SIGFPE:
        name = " (SIGFPE)";
        break;
    case SIGABRT:
        name = " (SIGABRT)";
        break;
#if defined(SIGBUS)
    case SIGBUS:
        name = " (SIGBUS)";
        break;
#endif
#if defined(SIGKILL)
    case SIGKILL:
        name = " (SIGKILL)";
        break;
#endif
    default:
        break;
    }
    return "signal " + std::to_string(signal) + name;
}

void crashedWith(ChildEnding& ending, const std::string& otherwise) {
    ending.kind = ChildEnding::Kind::Crashed;
    // A signal the child noted itself comes before `otherwise`; on Linux SIGSEGV gives "with
    // signal 11 (SIGSEGV)".
    ending.how = ending.progress.crashSignal != 0 ? "with " + signalText(ending.progress.crashSignal) : otherwise;
}

void runAsChild(const ChildRequest& request, ChildProgress& progress) {
    watchForCrashes(progress);
    writeOutcomeFile(request, carryOutTask(request, progress));
    // Comes last, so that the mark is not set while the outcome is still being written.
    progress.finished = 1;
}

ChildEnding runTask(ChildRequest request) {
    if (request.foreground) {
        return runInForeground(request);
    }
    request.outcomePath = freshOutcomePath();
    ChildEnding ending = runInChild(request);
    std::error_code ignored;
    if (ending.kind == ChildEnding::Kind::Finished) {
        ending.outcome = takeOutcomeFile(request.outcomePath);
    } else {
        // A child that crashed or hung may or may not have left a file, so an error from the
        // removal is ignored.
        std::filesystem::remove(request.outcomePath, ignored);
    }
    return ending;
}

}  // namespace validator
