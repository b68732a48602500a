// Stands in for rsvg-convert in the console interrupt test: it renders
// nothing and waits for as long as the drawing it was given exists, so that
// vargo waits too, with its outputs written beside their targets and not
// yet in place. It ignores the console's control events that stop vargo.
#include <windows.h>

namespace {

BOOL WINAPI keepWaiting(DWORD) { return TRUE; }

}  // namespace

// Called as: rsvg-convert -o PNG SVG
int main(int argc, char** argv) {
    SetConsoleCtrlHandler(keepWaiting, TRUE);
    if (argc != 4) {
        return 2;
    }
    constexpr int mostWaits = 1500;  // 30 seconds, should vargo never go
    for (int wait = 0; wait < mostWaits && GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES; ++wait) {
        Sleep(20);
    }
    return 1;
}
