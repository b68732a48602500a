// In the LV2 plug-ins a diagnostics line may be made on the audio thread,
// inside a module call: the worker appends it to the log.
#include <cstring>

#include "diagnostics_log.h"
#include "worker_mail.h"

void emitDiagnosticsLine(const char* line) noexcept {
    lv2_adapter::workerMail.post(lv2_adapter::MailKind::DiagnosticsLine, lv2_adapter::sharedStream, line,
                                 static_cast<uint16_t>(std::strlen(line)));
}
