/*
 * Runs a program to its end and hands back its exit status and what it wrote, and converts text
 * between wide, code page and UTF-8 forms. runWide quotes the arguments into one wide command line
 * and points the child's output streams at two temporary files. It waits for the child, closes the
 * files and reads them back with line ends made uniform. Using files rather than pipes means that
 * a child with much to say cannot block on a full pipe while the parent waits.
 */
#include "wide_program_run.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace windows_tests {
namespace {

namespace fs = std::filesystem;

// Removes only a carriage return directly before a line feed, and goes on from that line feed. A
// lone one stays, and "\r\r\n" becomes "\r\n".
std::string withLineFeeds(std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

// A file the child writes one of its streams into, outside the working
// folder the tests look into.
class CaptureFile {
public:
    explicit CaptureFile(const char* stream) {
        static std::atomic<unsigned> counter{0};
        // The process id keeps test programs running at the same time apart, and the counter keeps
        // the files of one process apart.
        path_ = fs::temp_directory_path() / ("vargo-wide-run-" + std::to_string(GetCurrentProcessId()) + "-" +
                                             std::to_string(counter++) + "." + stream);
        // The handle must be inheritable, or the child could not write through it.
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        handle_ = CreateFileW(path_.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path_.string();
    }
    ~CaptureFile() {
        // Closed first, since the handle was opened without sharing deletion and Windows would
        // refuse to remove the file. The error code overload keeps a failed removal from throwing
        // out of the destructor.
        close();
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    HANDLE handle() const { return handle_; }
    // May be called twice, as it is when runWide closes the file and the destructor follows; the
    // second call does nothing.
    void close() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }
    std::string text() const {
        std::ifstream in(path_, std::ios::binary);
        return withLineFeeds(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

private:
    fs::path path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

WideRun runWide(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        // A quote inside would end the argument early, and a backslash at the end would escape the
        // closing quote, so such arguments are reported as test failures rather than escaped.
        EXPECT_EQ(argument.find(L'"'), std::wstring::npos);
        EXPECT_TRUE(argument.empty() || argument.back() != L'\\');
        commandLine += L" \"" + argument + L"\"";
    }
    CaptureFile out("out");
    CaptureFile err("err");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.handle();
    startup.hStdError = err.handle();
    PROCESS_INFORMATION process{};
    WideRun run;
    // CreateProcessW may write into the command line, hence the mutable buffer. Handle inheritance
    // is on so that the child receives the capture files.
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start " << utf8FromWide(program) << ": error " << GetLastError();
        return run;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    out.close();
    err.close();
    run.status = status;
    run.out = out.text();
    run.err = err.text();
    return run;
}

std::wstring wideFromCodePage(const std::string& text) {
    // The first call only measures. Given an explicit size it counts no terminator, so the string
    // needs no trimming; empty or failing input ends as an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    }
    return wide;
}

std::string codePageFromWide(const std::wstring& text) {
    const bool unicode = GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    // Best fit would quietly swap in a look-alike, such as a plain O for a Greek omega, and the
    // name would then mean another file. With UTF-8 as the code page Windows accepts neither this
    // flag nor the used-default pointer, so both are left out.
    const DWORD flags = unicode ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, unicode ? nullptr : &usedDefault);
    if (length <= 0 || usedDefault) {
        return "";
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    // The measuring call has already shown that no character is lost, so this one does not ask
    // again.
    WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr,
                        nullptr);
    return bytes;
}

std::string utf8FromWide(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr,
                            nullptr);
    }
    return bytes;
}

}  // namespace windows_tests
