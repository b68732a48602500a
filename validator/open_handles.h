// How many file descriptors (POSIX) or handles (Windows) the process holds
// open, counted without allocating, so that a check can count them while
// the heap ledger runs.
#pragma once

namespace validator {

int openHandles() noexcept;

}  // namespace validator
