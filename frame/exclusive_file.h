// Opening a file for one opener's exclusive use. Note files and the
// diagnostics log are only ever opened through here, so a player can never
// read a note file while a recorder is still writing it.
#pragma once

#include <cstdio>

// Opens `path` with the C library's `mode` ("a+b", "r+b" or "a+") and holds
// it exclusively: while the stream stays open, every other exclusive open of
// the same file fails, in this process or another.
//
// Answers 0 and stores the stream in `*stream`, or answers the error code of
// the failed open and stores null; a file held by another opener fails too.
int openExclusive(const char* path, const char* mode, std::FILE** stream) noexcept;
