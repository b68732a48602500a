// The diagnostics log: a text file to which a module appends one line per
// record while its diagnostics switch is on. No levels, no time stamps.
#pragma once

// Where the log lives. "D:\DIAGNOSE.TXT" on every platform; on POSIX that is
// a file of exactly that name in the working directory.
#ifndef VARGO_DIAGNOSTICS_LOG_PATH
#define VARGO_DIAGNOSTICS_LOG_PATH "D:\\DIAGNOSE.TXT"
#endif

// Formats one line into the library's 400-byte line buffer (a longer line is
// cut), opens the log in mode "a+" for exclusive use, writes the line up to
// its terminating zero and closes the log at once. When the log cannot be
// opened the line is dropped without notice. Not real-time safe.
void writeDiagnosticsLine(const char* format, ...) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
