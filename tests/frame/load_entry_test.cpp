// The library's load and unload entry: no work, success for every reason.
#if defined(_WIN32)
#include <gtest/gtest.h>

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

TEST(LoadEntry, ReportsSuccessForEveryReason) {
    for (DWORD reason : {DWORD{DLL_PROCESS_ATTACH}, DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH},
                         DWORD{DLL_PROCESS_DETACH}, DWORD{77}}) {
        EXPECT_TRUE(DllMain(nullptr, reason, nullptr)) << "reason " << reason;
    }
}
#endif
