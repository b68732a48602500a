// A module file's entries as the watch needs them: every instance made
// through them answers its host callback as host work (effect_watch.h), so
// what the host does to answer it, allocating room for a MIDI message or
// taking a lock of its own, never counts against the module.
#pragma once

#include "module_file.h"

namespace validator {

// Entries that make instances through `entries`, with the host callback
// they are given wrapped. One module file's entries at a time: wrapping
// another file's replaces the first.
host::ModuleEntries withHostWorkUnwatched(const host::ModuleEntries& entries);

}  // namespace validator
