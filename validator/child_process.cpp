/*
 * Carries out a request in a process of its own, or in this one for the foreground, and reports
 * how it ended. runTask picks the outcome file and calls the platform's runInChild, which makes
 * the shared memory, starts the child and waits within the budget. The child runs runAsChild: it
 * watches for fault signals, does the task, writes the outcome file and sets `finished`. The
 * parent judges the ending from the exit status and the shared progress, and reads the file only
 * after a finished run. A forked child inherits the request, while a Windows child decodes it from
 * the shared memory.
 */
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_task.h"

#if defined(_WIN32)
#include <windows.h>
#else
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace validator {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so setting the system time does not shorten or stretch a budget.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const int crashSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT
#if !defined(_WIN32)
                            ,
                            SIGBUS
#endif
};

// Global because a signal handler is given nothing but the signal number; null until
// watchForCrashes has run.
ChildProgress* childProgress = nullptr;

// Notes the signal where the parent finds it, then lets it end the child as
// it would have, so that the parent sees the signal itself where it can.
extern "C" void noteCrashSignal(int signal) {
    if (childProgress != nullptr) {
        childProgress->crashSignal = signal;
    }
#if defined(_WIN32)
    // The two top bits make the exit code look like a system error: signal 11 ends the process
    // with 0xC000000B.
    TerminateProcess(GetCurrentProcess(), 0xC0000000u | static_cast<unsigned>(signal));
#else
    // The default action must be back before the raise, or the signal would enter this handler
    // again instead of ending the process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
#endif
}

void watchForCrashes(ChildProgress& progress) {
    // Set before the first handler is installed, so that a handler finds it.
    childProgress = &progress;
    for (const int signal : crashSignals) {
        std::signal(signal, noteCrashSignal);
    }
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
#if !defined(_WIN32)
    case SIGBUS:
        name = " (SIGBUS)";
        break;
    // This one cannot be caught, so it is not among the watched signals; the parent meets it in
    // the wait status.
    case SIGKILL:
        name = " (SIGKILL)";
        break;
#endif
    default:
        break;
    }
    return "signal " + std::to_string(signal) + name;
}

// Needs ending.progress to be filled in already. A signal the child noted itself is preferred to
// the text derived from the exit status.
void crashedWith(ChildEnding& ending, const std::string& otherwise) {
    ending.kind = ChildEnding::Kind::Crashed;
    ending.how = ending.progress.crashSignal != 0 ? "with " + signalText(ending.progress.crashSignal) : otherwise;
}

// Where each child writes its outcome: a file of its own in the working
// folder, which is the checks' scratch folder.
std::string freshOutcomePath() {
    // The process id and the counter together keep names apart: process 812 makes
    // check-outcome-812-0, then check-outcome-812-1. A forked child inherits the counter but has
    // its own id, so the children it starts do not share names with the parent's.
    static unsigned made = 0;
#if defined(_WIN32)
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    return (std::filesystem::current_path() /
            ("check-outcome-" + std::to_string(process) + "-" + std::to_string(made++)))
        .string();
}

void writeOutcomeFile(const ChildRequest& request, const CheckOutcome& outcome) {
    // The temporary stream is closed at the end of this statement, so the text has left its buffer
    // before `finished` is set.
    std::ofstream(request.outcomePath, std::ios::binary | std::ios::trunc) << encodeOutcome(outcome);
}

// The outcome a finished child wrote, and the file gone.
CheckOutcome takeOutcomeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Closed before the removal, because Windows does not normally delete a file that is open.
    in.close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return decodeOutcome(text);
}

// The child's work once its progress is where the parent sees it.
void runAsChild(const ChildRequest& request, ChildProgress& progress) {
    // The order matters: handlers before the module is touched, and `finished` after the file is
    // written. The parent takes a child that ended without `finished` for a crash, so setting it
    // early would hide one.
    watchForCrashes(progress);
    writeOutcomeFile(request, carryOutTask(request, progress));
    progress.finished = 1;
}

// No handlers and no time limit here, so a fault reaches the debugger and a hang goes on.
ChildEnding runInForeground(const ChildRequest& request) {
    ChildEnding ending;
    const Clock::time_point start = Clock::now();
    ending.outcome = carryOutTask(request, ending.progress);
    ending.seconds = secondsSince(start);
    return ending;
}

// Declared ahead because runTask is common to all platforms, while the definitions below differ.
ChildEnding runInChild(const ChildRequest& request);

}  // namespace

// Taken by value so that the outcome path can be filled in without changing the caller's request.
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
        // A child that crashed or hung may have left a partial file or none, so a failed removal
        // is ignored.
        std::filesystem::remove(request.outcomePath, ignored);
    }
    return ending;
}

#if defined(_WIN32)

namespace {

std::string exceptionText(DWORD code) {
    char text[64];
    std::snprintf(text, sizeof text, "exception 0x%08lx", static_cast<unsigned long>(code));
    std::string described = text;
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return described + " (access violation)";
    case EXCEPTION_STACK_OVERFLOW:
        return described + " (stack overflow)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return described + " (illegal instruction)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return described + " (integer division by zero)";
    default:
        return described;
    }
}

// Ending with the exception's own code lets the parent name it from the exit status: an access
// violation arrives as 0xC0000005.
LONG WINAPI endOnException(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means that the path was cut off, so the buffer
        // doubles, from 260 to 520 and on, until the path fits.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

namespace {

// The memory a Windows child shares with its parent: its progress, then
// the request's length and bytes.
struct SharedBlock {
    ChildProgress progress;
    uint32_t requestBytes;
};

class SharedMemory {
public:
    explicit SharedMemory(const std::string& request) {
        static unsigned made = 0;
        // The process id and a counter keep the name apart from those of other checks and other
        // running validators.
        name_ = "Local\\vargo-check-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++);
        const size_t size = sizeof(SharedBlock) + request.size();
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size),
                                      name_.c_str());
        view_ = mapping_ != nullptr ? MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size) : nullptr;
        if (view_ == nullptr) {
            // Read before CloseHandle, which may replace the last error. The handle is closed by
            // hand because a constructor that throws gets no destructor call.
            const DWORD error = GetLastError();
            if (mapping_ != nullptr) {
                CloseHandle(mapping_);
            }
            throw std::runtime_error("cannot make the memory a check's process reports through (error " +
                                     std::to_string(error) + ")");
        }
        SharedBlock* block = new (view_) SharedBlock{};
        block->requestBytes = static_cast<uint32_t>(request.size());
        // The request starts right behind the block, where runChildProcess looks for it. Both
        // sides run the same program, so they agree on the layout.
        std::memcpy(block + 1, request.data(), request.size());
    }
    ~SharedMemory() {
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    const std::string& name() const { return name_; }
    const ChildProgress& progress() const { return static_cast<const SharedBlock*>(view_)->progress; }

private:
    std::string name_;
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
};

ChildEnding runInChild(const ChildRequest& request) {
    // Must live until the child has ended: the name vanishes with the last open handle, and the
    // progress is read from this view.
    const SharedMemory shared(encodeRequest(request));
    const std::wstring program = programPath();
    // The program path is quoted because it may contain spaces. The string is not const, since
    // CreateProcessW may write to its command line.
    std::wstring commandLine = L"\"" + program + L"\" " + std::wstring(childArgument, childArgument + std::strlen(childArgument)) +
                               L" " + std::wstring(shared.name().begin(), shared.name().end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::cout.flush();
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    // Started suspended so that it joins the job before it runs; a process it started earlier
    // would be outside the job.
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process)) {
        throw std::runtime_error("cannot start a process for a check (error " + std::to_string(GetLastError()) + ")");
    }
    // A job, so that a hung check is killed with every process it started.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // Closing the last handle to the job kills what is still in it, which also covers a parent
        // that dies.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // Without a job the check still runs, but a timeout then ends just the child itself.
        if (!AssignProcessToJobObject(job, process.hProcess)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    const DWORD milliseconds = static_cast<DWORD>(request.budgetSeconds * 1000.0);
    ChildEnding ending;
    if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_TIMEOUT) {
        if (job != nullptr) {
            TerminateJobObject(job, 1);
        }
        // Needed when there is no job. Termination is not immediate, so the wait below makes sure
        // that the child has stopped before its progress is copied.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        ending.kind = ChildEnding::Kind::Hung;
        ending.progress = shared.progress();
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        ending.progress = shared.progress();
        // The flag decides, not the exit code: a module that calls exit(0) in the middle of a
        // check is reported as a crash.
        if (ending.progress.finished != 1) {
            // Both top bits set is the form of a system error code, so 0xC0000005 is shown as an
            // exception and 1 as a plain exit status.
            crashedWith(ending, (code & 0xC0000000u) == 0xC0000000u
                                    ? "with " + exceptionText(code)
                                    : "by ending its process with exit status " + std::to_string(code) +
                                          " before the check finished");
        }
    }
    if (job != nullptr) {
        CloseHandle(job);
    }
    CloseHandle(process.hProcess);
    ending.seconds = secondsSince(start);
    return ending;
}

}  // namespace

// A console interrupt ends vargo, and the job ends every check process with it.
void stopChecksOnSignals() {}

int runChildProcess(const char* sharedName) {
    // Without this a crash or a missing file could open a dialog, and the child would wait behind
    // it until its budget ran out.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endOnException);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, sharedName);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    // The mapping exists only while a parent holds it, so a user who types the argument by hand
    // ends up here.
    if (view == nullptr) {
        std::fprintf(stderr, "vargo: %s is an internal argument of vargo check\n", childArgument);
        return 2;
    }
    SharedBlock& shared = *static_cast<SharedBlock*>(view);
    const char* const requestBytes = reinterpret_cast<const char*>(&shared + 1);
    runAsChild(decodeRequest(std::string(requestBytes, shared.requestBytes)), shared.progress);
    // TerminateProcess does not flush the C streams, so their text is written out first.
    std::fflush(nullptr);
    // Nothing of the module may run after its outcome is in.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

#else

namespace {

// The handler does no more than set this flag, which is of a type that a signal handler may write.
// The wait loop in runInChild reads it.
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
        // MAP_SHARED is what makes the child's writes visible here; a private mapping would give
        // the child its own copy after the fork.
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

ChildEnding runInChild(const ChildRequest& request) {
    // Mapped before the fork, so that both processes have the same memory.
    SharedProgress shared;
    const double budgetSeconds = request.budgetSeconds;
    // The fork copies unwritten buffers, and the child flushes its copy at the end, so text left
    // in them would come out twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error(std::string("cannot start a process for a check: ") + std::strerror(errno));
    }
    if (child == 0) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            // The fork passes on the parent's handlers, which would merely set the child's copy of
            // the flag and let it run on.
            std::signal(signal, SIG_DFL);
        }
        // A group of its own, so that a hung check is killed with every
        // process it started; and gone with vargo when vargo is stopped.
        setpgid(0, 0);
#if defined(__linux__)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        // If the parent died before prctl took effect, its death signal will not come; a changed
        // parent id shows that case. This is why the parent's id is taken before the fork.
        if (getppid() != parent) {
            _exit(1);
        }
        runAsChild(request, shared.progress());
        // _exit runs no exit handlers or static destructors, neither the module's nor those copied
        // from the parent, and does not flush, so the C streams are flushed here.
        std::fflush(nullptr);
        _exit(0);
    }
    // Done on both sides of the fork because either process may run first, and the kill below
    // needs the group to exist. Whichever call comes second changes nothing.
    setpgid(child, child);
    ChildEnding ending;
    int status = 0;
    // Short checks are noticed quickly and long ones cost little: the pause doubles from 200
    // microseconds through 400 and 800 up to a limit of 10 milliseconds.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        // waitpid gives 0 while the child runs. An interrupted call is tried again, and any other
        // error ends the wait.
        if (ended == child || (ended < 0 && errno != EINTR)) {
            break;
        }
        if (secondsSince(start) > budgetSeconds || stopRequested != 0) {
            // The negative id reaches the whole group; the second call reaches the child even if
            // the group could not be made.
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            // Collecting the child leaves no zombie and makes sure that it no longer writes the
            // progress copied below.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            // A stop by the user comes before the time limit, so it is not reported as a hang of
            // the module.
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
    // The wait status covers signals the child could not note, such as SIGKILL, and it outweighs
    // `finished`: dying by a signal after the outcome was written still counts as a crash.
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

}  // namespace

#endif

}  // namespace validator
