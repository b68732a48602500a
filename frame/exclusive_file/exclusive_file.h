// Opening a file for one opener's exclusive use. Note files and the
// diagnostics log are only ever opened through here, so a player can never
// read a note file while a recorder is still writing it.
#pragma once

#include <cerrno>
#include <cstdio>

// Opens `path` with the C library's `mode` ("a+b", "r+b" or "a+") and holds
// it exclusively: while the stream stays open, every other exclusive open of
// the same file fails, in this process or another.
//
// Answers 0 and stores the stream in `*stream`, or answers the error code of
// the failed open and stores null; a file held by another opener fails too.
int openExclusive(const char* path, const char* mode, std::FILE** stream) noexcept;

// The error code of an open that refused a path because it names no regular
// file: a FIFO, a device, a folder.
constexpr int notARegularFileError = EINVAL;

// The exclusive open in mode "a+b" of a regular file only: created when
// missing, never truncated, every write at its end. The open never waits,
// and a FIFO, a device or a folder is refused with notARegularFileError (a
// folder may also answer the system's own code for it), so a path the user
// names cannot hold the caller up, nor send notes where no file keeps them.
int openExclusiveRegularForAppend(const char* path, std::FILE** stream) noexcept;

#if !defined(_WIN32)
// The same exclusive open of an existing file for reading and writing, as
// mode "r+b" opens it, as a plain descriptor: for a reader that takes the
// whole file in one read and needs neither a stream nor its buffer. Answers
// 0 and stores the descriptor in `*descriptor`, or answers the error code and
// stores -1. The open never waits, for a FIFO or a device either. The holder
// closes it with close(2).
int openExclusiveForUpdate(const char* path, int* descriptor) noexcept;
#endif
