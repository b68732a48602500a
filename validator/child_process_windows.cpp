// The Windows half of child_process: the program started anew with an
// internal argument naming the memory it shares with the parent, in a job
// that ends every process the check started.
#if defined(_WIN32)

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

#include "child_process_system.h"
#include "child_task.h"

namespace validator {

// The exit code carries the signal: 11 becomes 0xc000000b. Its two top bits are set, so runInChild
// would word it as an exception, but crashedWith puts a signal the child noted first.
void endAfterCrashSignal(int signal) {
    TerminateProcess(GetCurrentProcess(), 0xC0000000u | static_cast<unsigned>(signal));
}

unsigned long currentProcessId() { return GetCurrentProcessId(); }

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

// The exception's code becomes the exit code of the process, which is where runInChild reads it
// back.
LONG WINAPI endOnException(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A path that does not fit is cut and its length given as the full buffer size, so only a smaller
// length proves it whole. The buffer grows from 260 to 520 to 1040 characters and so on.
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

namespace {

// The memory a Windows child shares with its parent: its progress, then
// the request's length and bytes.
struct SharedBlock {
    ChildProgress progress;
    // The child needs this count because a view is rounded up to whole pages and so does not tell
    // where the request ends.
    uint32_t requestBytes;
};

// The parent's side of the memory, which runChildProcess opens by name. It owns the mapping and
// the view, hence no copies, and has to outlive the child for its progress to be read.
class SharedMemory {
public:
    explicit SharedMemory(const std::string& request) {
        // The process id keeps vargo processes apart and the counter the checks within one:
        // process 1234 makes vargo-check-1234-0, then vargo-check-1234-1.
        static unsigned made = 0;
        name_ = "Local\\vargo-check-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++);
        const size_t size = sizeof(SharedBlock) + request.size();
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size),
                                      name_.c_str());
        view_ = mapping_ != nullptr ? MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size) : nullptr;
        if (view_ == nullptr) {
            // Read before CloseHandle, which may replace the last error.
            const DWORD error = GetLastError();
            if (mapping_ != nullptr) {
                CloseHandle(mapping_);
            }
            throw std::runtime_error("cannot make the memory a check's process reports through (error " +
                                     std::to_string(error) + ")");
        }
        SharedBlock* block = new (view_) SharedBlock{};
        block->requestBytes = static_cast<uint32_t>(request.size());
        // The request starts right behind the block, where runChildProcess looks for it with the
        // same step of one block.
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

}  // namespace

ChildEnding runInChild(const ChildRequest& request) {
    const SharedMemory shared(encodeRequest(request));
    const std::wstring program = programPath();
    // The quotes keep a program path with spaces in one argument. The shared name is plain ASCII,
    // so widening it character by character is exact.
    std::wstring commandLine = L"\"" + program + L"\" " + std::wstring(childArgument, childArgument + std::strlen(childArgument)) +
                               L" " + std::wstring(shared.name().begin(), shared.name().end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::cout.flush();
    std::fflush(nullptr);
    const ChildClock::time_point start = ChildClock::now();
    // CreateProcessW may write into the command line, so it gets the string's own buffer. The
    // child starts suspended so that it cannot start a process of its own before it is in the job.
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process)) {
        throw std::runtime_error("cannot start a process for a check (error " + std::to_string(GetLastError()) + ")");
    }
    // A job, so that a hung check is killed with every process it started.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // Windows closes vargo's handles however vargo ends, and closing the last one to the job
        // ends the processes in it.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // Without a job the check still runs, but a timeout then ends the child alone.
        if (!AssignProcessToJobObject(job, process.hProcess)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    // 2.5 seconds become 2500 milliseconds; a fraction of a millisecond is dropped.
    const DWORD milliseconds = static_cast<DWORD>(request.budgetSeconds * 1000.0);
    ChildEnding ending;
    if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_TIMEOUT) {
        if (job != nullptr) {
            TerminateJobObject(job, 1);
        }
        // Covers the child that has no job. Termination only begins here, so the wait after it
        // makes sure the child has stopped writing its progress before that is copied.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        ending.kind = ChildEnding::Kind::Hung;
        ending.progress = shared.progress();
    } else {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        ending.progress = shared.progress();
        if (ending.progress.finished != 1) {
            // Codes with both top bits set, such as 0xc0000005, are worded as exceptions; 3 is an
            // ordinary exit status.
            crashedWith(ending, (code & 0xC0000000u) == 0xC0000000u
                                    ? "with " + exceptionText(code)
                                    : "by ending its process with exit status " + std::to_string(code) +
                                          " before the check finished");
        }
    }
    // After a normal end too, this ends whatever the child left running.
    if (job != nullptr) {
        CloseHandle(job);
    }
    CloseHandle(process.hProcess);
    ending.seconds = secondsSince(start);
    return ending;
}

// A console interrupt ends vargo, and the job ends every check process with it.
void stopChecksOnSignals() {}

int runChildProcess(const char* sharedName) {
    // An error dialog would hold a crashed child open until the watchdog took it for hung. Both
    // this and the filter are set before runAsChild begins the task.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endOnException);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, sharedName);
    // A size of 0 maps the whole section, whose length the child does not know yet.
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    if (view == nullptr) {
        std::fprintf(stderr, "vargo: %s is an internal argument of vargo check\n", childArgument);
        return 2;
    }
    SharedBlock& shared = *static_cast<SharedBlock*>(view);
    const char* const requestBytes = reinterpret_cast<const char*>(&shared + 1);
    runAsChild(decodeRequest(std::string(requestBytes, shared.requestBytes)), shared.progress);
    // TerminateProcess drops whatever stdio still buffers.
    std::fflush(nullptr);
    // Nothing of the module may run after its outcome is in.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

}  // namespace validator

#endif
