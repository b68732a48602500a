// The diagnostics log: a text file to which a module appends one line per
// record while its diagnostics switch is on. No levels, no time stamps.
#pragma once

// Where the log lives. "D:\DIAGNOSE.TXT" on every platform; on POSIX that is
// a file of exactly that name in the working directory.
#ifndef VARGO_DIAGNOSTICS_LOG_PATH
#define VARGO_DIAGNOSTICS_LOG_PATH "D:\\DIAGNOSE.TXT"
#endif

// Formats one line into the library's 400-byte line buffer (a longer line is
// cut) and hands it to emitDiagnosticsLine. Allocates nothing itself.
void writeDiagnosticsLine(const char* format, ...) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Where a formatted line goes. The module files append it to the log at
// once (diagnostics_direct.cpp); the LV2 plug-ins, which may format it on the
// audio thread, hand it to their worker, which appends it.
void emitDiagnosticsLine(const char* line) noexcept;

// Opens the log in mode "a+" for exclusive use, writes `line` up to its
// terminating zero and closes the log at once. When the log cannot be opened
// the line is dropped without notice. Not real-time safe.
void appendToDiagnosticsLog(const char* line) noexcept;
