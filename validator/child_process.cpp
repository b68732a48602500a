#include "child_process.h"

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

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const int crashSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT
#if !defined(_WIN32)
                            ,
                            SIGBUS
#endif
};

ChildChannel* childChannel = nullptr;

// Notes the signal where the parent finds it, then lets it end the child as
// it would have, so that the parent sees the signal itself where it can.
extern "C" void noteCrashSignal(int signal) {
    if (childChannel != nullptr) {
        childChannel->crashSignal = signal;
    }
#if defined(_WIN32)
    TerminateProcess(GetCurrentProcess(), 0xC0000000u | static_cast<unsigned>(signal));
#else
    std::signal(signal, SIG_DFL);
    std::raise(signal);
#endif
}

void watchForCrashes(ChildChannel& channel) {
    childChannel = &channel;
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
    case SIGKILL:
        name = " (SIGKILL)";
        break;
#endif
    default:
        break;
    }
    return "signal " + std::to_string(signal) + name;
}

ChildEnding crashedWith(const ChildChannel& channel, const std::string& otherwise) {
    ChildEnding ending;
    ending.kind = ChildEnding::Kind::Crashed;
    ending.how = channel.crashSignal != 0 ? "with " + signalText(channel.crashSignal) : otherwise;
    return ending;
}

}  // namespace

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

LONG WINAPI endOnException(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

SharedChannel::SharedChannel() {
    static unsigned made = 0;
    name_ = "Local\\vargo-check-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ChildChannel),
                                        name_.c_str());
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ChildChannel)) : nullptr;
    if (view == nullptr) {
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        throw std::runtime_error("cannot make the memory a check's process reports through (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    mapping_ = mapping;
    std::memset(view, 0, sizeof(ChildChannel));
    channel_ = new (view) ChildChannel();
}

SharedChannel::~SharedChannel() {
    UnmapViewOfFile(channel_);
    CloseHandle(static_cast<HANDLE>(mapping_));
}

ChildEnding runInChild(SharedChannel& shared, double budgetSeconds) {
    ChildChannel& channel = shared.channel();
    channel.finished = 0;
    channel.crashSignal = 0;
    const std::wstring program = programPath();
    std::wstring commandLine = L"\"" + program + L"\" " + std::wstring(childArgument, childArgument + std::strlen(childArgument)) +
                               L" " + std::wstring(shared.name().begin(), shared.name().end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::cout.flush();
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process)) {
        throw std::runtime_error("cannot start a process for a check (error " + std::to_string(GetLastError()) + ")");
    }
    // A job, so that a hung check is killed with every process it started.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        if (!AssignProcessToJobObject(job, process.hProcess)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    const DWORD milliseconds = static_cast<DWORD>(budgetSeconds * 1000.0);
    ChildEnding ending;
    if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_TIMEOUT) {
        if (job != nullptr) {
            TerminateJobObject(job, 1);
        }
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        ending.kind = ChildEnding::Kind::Hung;
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        if (channel.finished != 1) {
            ending = crashedWith(channel, (code & 0xC0000000u) == 0xC0000000u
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

// A console interrupt ends vargo, and the job ends every check process with it.
void stopChecksOnSignals() {}

int runChildProcess(const char* channelName) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endOnException);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, channelName);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ChildChannel)) : nullptr;
    if (view == nullptr) {
        std::fprintf(stderr, "vargo: %s is an internal argument of vargo check\n", childArgument);
        return 2;
    }
    ChildChannel& channel = *static_cast<ChildChannel*>(view);
    watchForCrashes(channel);
    runChildTask(channel);
    std::fflush(nullptr);
    // Nothing of the module may run after its outcome is in.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

#else

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

}  // namespace

void stopChecksOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, requestStop);
    }
}

SharedChannel::SharedChannel() {
    void* memory = mmap(nullptr, sizeof(ChildChannel), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::runtime_error(std::string("cannot make the memory a check's process reports through: ") +
                                 std::strerror(errno));
    }
    std::memset(memory, 0, sizeof(ChildChannel));
    channel_ = new (memory) ChildChannel();
}

SharedChannel::~SharedChannel() { munmap(channel_, sizeof(ChildChannel)); }

ChildEnding runInChild(SharedChannel& shared, double budgetSeconds) {
    ChildChannel& channel = shared.channel();
    channel.finished = 0;
    channel.crashSignal = 0;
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
            std::signal(signal, SIG_DFL);
        }
        // A group of its own, so that a hung check is killed with every
        // process it started; and gone with vargo when vargo is stopped.
        setpgid(0, 0);
#if defined(__linux__)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (getppid() != parent) {
            _exit(1);
        }
        watchForCrashes(channel);
        runChildTask(channel);
        std::fflush(nullptr);
        _exit(0);
    }
    setpgid(child, child);
    ChildEnding ending;
    int status = 0;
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
            ending.seconds = secondsSince(start);
            return ending;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    // What the child started is gone with it.
    kill(-child, SIGKILL);
    if (WIFSIGNALED(status)) {
        ending.kind = ChildEnding::Kind::Crashed;
        ending.how = "with " + signalText(WTERMSIG(status));
    } else if (channel.finished != 1) {
        ending = crashedWith(channel, "by ending its process with exit status " +
                                          std::to_string(WEXITSTATUS(status)) + " before the check finished");
    }
    ending.seconds = secondsSince(start);
    return ending;
}

#endif

}  // namespace validator
