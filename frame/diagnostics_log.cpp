/*
 * Formats diagnostics lines and, separately, appends finished lines to the log, opening it afresh
 * each time.
 */
#include "diagnostics_log.h"

#include <cstdarg>
#include <cstdio>

#include "exclusive_file.h"
#include "fixed_text.h"

namespace {
// Each call overwrites this one buffer, so calls must not overlap.
char diagnosticsLine[fixedTextSize];
}  // namespace

void writeDiagnosticsLine(const char* format, ...) noexcept {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(diagnosticsLine, sizeof diagnosticsLine, format, arguments);
    va_end(arguments);
    emitDiagnosticsLine(diagnosticsLine);
}

void appendToDiagnosticsLog(const char* line) noexcept {
    std::FILE* log = nullptr;
    if (openExclusive(VARGO_DIAGNOSTICS_LOG_PATH, "a+", &log) != 0) {
        return;
    }
    // fputs adds no newline; the line must bring its own.
    std::fputs(line, log);
    std::fclose(log);
}
