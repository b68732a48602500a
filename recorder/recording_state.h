// What all recorder instances of a process share: the REC gate and the note
// file they write into.
#pragma once

#include <cstdint>
#include <cstdio>

#include "fixed_text.h"

namespace recording {

// REC as last sampled by any instance: 1 high, 0 low.
extern uint8_t recGate;
// Error code of the last attempt to open the note file; 0 while it is open.
extern int32_t noteOpenError;
// The open note file; valid only while noteOpenError is 0.
extern std::FILE* noteStream;
// OUTFILE's text as last received from the host, and the path opened from it.
extern char outFileText[fixedTextSize];
extern char outFilePath[fixedTextSize];

// Flushes and closes the note file if one is open. Afterwards nothing is
// recorded until a new note file is opened.
void closeNoteFile() noexcept;

}  // namespace recording
