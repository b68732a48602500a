// The module files write each diagnostics line to the log as it is made.
#include "diagnostics_log.h"

void emitDiagnosticsLine(const char* line) noexcept { appendToDiagnosticsLog(line); }
