// The POSIX half of child_process: a fork of the running program, in a
// process group of its own that ends with it.
#if !defined(_WIN32)

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process_system.h"

namespace validator {

// The default action comes back first, so that the raised signal itself ends the process and the
// parent's waitpid reports it as the cause.
void endAfterCrashSignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

unsigned long currentProcessId() { return static_cast<unsigned long>(getpid()); }

namespace {

// Nothing sets this back to 0: after a stop, a later runInChild kills its child at the first poll
// that finds it still running.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

}  // namespace

void stopChecksOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, requestStop);
    }
}

namespace {

// The child's progress in memory that parent and child share.
class SharedProgress {
public:
    SharedProgress() {
        // MAP_SHARED keeps these pages common to both processes across fork; in ordinary memory
        // the child would write to a copy of its own.
        void* memory = mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::runtime_error(std::string("cannot make the memory a check's process reports through: ") +
                                     std::strerror(errno));
        }
        progress_ = new (memory) ChildProgress();
    }
    ~SharedProgress() { munmap(progress_, sizeof(ChildProgress)); }
    SharedProgress(const SharedProgress&) = delete;
    SharedProgress& operator=(const SharedProgress&) = delete;

    ChildProgress& progress() { return *progress_; }

private:
    ChildProgress* progress_ = nullptr;
};

}  // namespace

ChildEnding runInChild(const ChildRequest& request) {
    SharedProgress shared;
    const double budgetSeconds = request.budgetSeconds;
    // Text still buffered here would be copied by fork and written a second time when the child
    // flushes.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const ChildClock::time_point start = ChildClock::now();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("cannot start a process for a check: ") + std::strerror(errno));
    }
    if (child == 0) {
        // The child inherits requestStop, which would only set its own copy of the flag and let it
        // run on.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            std::signal(signal, SIG_DFL);
        }
        // A group of its own, so that a hung check is killed with every
        // process it started; and gone with vargo when vargo is stopped.
        setpgid(0, 0);
#if defined(__linux__)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        // The parent may have ended before prctl took effect, and then no death signal comes; a
        // changed parent id shows it.
        if (getppid() != parent) {
            _exit(1);
        }
        runAsChild(request, shared.progress());
        // _exit leaves out the exit handlers and static destructors copied from the parent, but
        // also the stdio buffers, so these are written first.
        std::fflush(nullptr);
        _exit(0);
    }
    // Set on both sides, because either process may run first.
    setpgid(child, child);
    ChildEnding ending;
    int status = 0;
    // The pauses run 200, 400, 800 microseconds and so on, 6400 being followed by 10000, so that a
    // short check is noticed quickly.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) {
            break;
        }
        if (secondsSince(start) > budgetSeconds || stopRequested != 0) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (stopRequested != 0) {
                throw ChecksStopped();
            }
            ending.kind = ChildEnding::Kind::Hung;
            ending.progress = shared.progress();
            ending.seconds = secondsSince(start);
            return ending;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    // What the child started is gone with it.
    kill(-child, SIGKILL);
    ending.progress = shared.progress();
    // A signal is a crash even after the outcome is written, whereas an exit status counts only
    // when finished is not 1.
    if (WIFSIGNALED(status)) {
        ending.kind = ChildEnding::Kind::Crashed;
        ending.how = "with " + signalText(WTERMSIG(status));
    } else if (ending.progress.finished != 1) {
        crashedWith(ending, "by ending its process with exit status " + std::to_string(WEXITSTATUS(status)) +
                                " before the check finished");
    }
    ending.seconds = secondsSince(start);
    return ending;
}

}  // namespace validator

#endif
