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
// The note file's stream buffer. The C library would allocate one at the
// first note written; the stream gets this one as soon as it is open, so
// recording a note never allocates.
constexpr size_t noteStreamBufferSize = 4096;
extern char noteStreamBuffer[noteStreamBufferSize];
// OUTFILE's text as last received from the host, and the path opened from it.
extern char outFileText[fixedTextSize];
extern char outFilePath[fixedTextSize];

// Appends one note to the note file's buffer; the result is not looked at.
// The stream takes no lock for it: the host never overlaps calls into the
// recorder, and a note may arrive on the host's audio thread.
inline void appendNote(int note) noexcept {
#if defined(_WIN32)
    static_cast<void>(_fputc_nolock(note, noteStream));
#else
    static_cast<void>(putc_unlocked(note, noteStream));
#endif
}

// Opens `path` as the note file for appending, for exclusive use, with
// noteStreamBuffer as its buffer; sets noteOpenError and noteStream.
void openNoteFile(const char* path) noexcept;

// Flushes and closes the note file if one is open. Afterwards nothing is
// recorded until a new note file is opened.
void closeNoteFile() noexcept;

}  // namespace recording
