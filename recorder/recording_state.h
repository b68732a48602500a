// What all recorder instances of a process share: the REC gate and the note
// file they write into, which stays open while any of them remains.
#pragma once

#include <cstdint>

#include "fixed_text.h"

namespace recording {

// REC as last sampled by any instance: 1 high, 0 low.
extern uint8_t recGate;
// Error code of the last attempt to open the note file; 0 while it is open.
extern int32_t noteOpenError;
// OUTFILE's text as last received from the host, and the path opened from it.
extern char outFileText[fixedTextSize];
extern char outFilePath[fixedTextSize];
// Recorder instances that exist: the last one to go closes the note file.
extern int32_t liveRecorders;

// The note file's three operations. The module files carry them out at once
// inside the host's call (note_stream_direct.cpp); the LV2 plug-ins, whose
// recorder runs on the audio thread, queue them in order for their worker.

// Opens `path` as the note file for appending, for exclusive use; sets
// noteOpenError.
void openNoteFile(const char* path) noexcept;

// Appends one note to the note file. Called only while noteOpenError is 0;
// the result is not looked at. May run on the host's audio thread.
void appendNote(int note) noexcept;

// Flushes and closes the note file if one is open. Afterwards nothing is
// recorded until a new note file is opened.
void closeNoteFile() noexcept;

// Puts every note appended so far into the file, which stays open.
void flushNoteFile() noexcept;

}  // namespace recording
