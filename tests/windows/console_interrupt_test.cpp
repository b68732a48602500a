// vargo.exe stopped from its console (Ctrl-C, Ctrl-Break, the window
// closing) leaves each output as it was, and no temporary file beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "module_under_test.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path builtFolder() {
    return fs::path(testing_support::moduleFilePath(testing_support::recorderModuleName)).parent_path();
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool hasTemporaryFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().wstring().rfind(L".", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The renderer on the PATH of the programs this test starts, while it lives.
class RendererOnPath {
public:
    RendererOnPath() {
        const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
        saved_.resize(length);
        GetEnvironmentVariableW(L"PATH", &saved_[0], length);
        saved_.resize(length > 0 ? length - 1 : 0);
        const std::wstring renderers = (builtFolder() / L"waiting_renderer").wstring();
        SetEnvironmentVariableW(L"PATH", (renderers + L";" + saved_).c_str());
    }
    ~RendererOnPath() { SetEnvironmentVariableW(L"PATH", saved_.c_str()); }

private:
    std::wstring saved_;
};

BOOL WINAPI stayOn(DWORD) { return TRUE; }

DWORD processesIn(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                   nullptr)) {
        return 0;
    }
    return accounting.ActiveProcesses;
}

// A PNG picture makes vargo run the renderer, which waits: the new MIDI
// file is then written beside the old one, not yet in place.
TEST(ConsoleInterrupt, AStoppedPlayLeavesTheOldFileAndNoTemporaryFile) {
    testing_support::ScratchFolder folder;
    std::ofstream("notes.vargo", std::ios::binary) << "\x3C\x3E\x40";
    std::ofstream("out.mid", std::ios::binary) << "the take before";
    // A console of the test's own, shared with vargo: control events go to
    // the processes of a console, and the one a test runner leaves may not
    // take them. The test itself stays on.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    SetConsoleCtrlHandler(stayOn, TRUE);
    const RendererOnPath renderer;

    std::wstring commandLine =
        L"\"" + (builtFolder() / L"vargo.exe").wstring() + L"\" play notes.vargo -o out.mid --picture roll.png";
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = nothing;
    startup.hStdError = nothing;
    // Only NUL reaches vargo and the renderer it starts, not the test
    // runner's pipes, which a program still running would keep open.
    for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        SetHandleInformation(GetStdHandle(stream), HANDLE_FLAG_INHERIT, 0);
    }
    // vargo and the renderer in one job, so that the test sees both go: the
    // renderer inherits vargo's handles, its hold on out.mid among them.
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &process))
        << GetLastError();
    CloseHandle(nothing);
    EXPECT_TRUE(AssignProcessToJobObject(job, process.hProcess)) << GetLastError();
    ResumeThread(process.hThread);
    for (int wait = 0; wait < 2000 && !hasTemporaryFile(folder.path()); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(hasTemporaryFile(folder.path())) << "vargo waits with the new MIDI file written beside the old one";

    // Ctrl-C, to every process of the console. The renderer goes on waiting
    // until vargo removes the drawing, which only its control handler does
    // while vargo waits for the renderer.
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    const bool ended = WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    for (int wait = 0; wait < 500 && processesIn(job) > 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CloseHandle(job);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(ended) << "vargo did not stop";
    // Ended by the system as Ctrl-C ends a program (Wine gives 0), not by an
    // error of vargo's own.
    EXPECT_TRUE(status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) || status == 0) << std::hex << status;
    EXPECT_FALSE(hasTemporaryFile(folder.path()));
    EXPECT_EQ(bytesOf("out.mid"), "the take before");
    EXPECT_FALSE(fs::exists("roll.png"));
}

}  // namespace
