// What each module library supplies to the shared entry points: the one
// place where the two libraries differ.
#pragma once

#include "se_module_base.h"

// Creates one instance of the library's `Module` class, or answers null when
// it cannot be created. Every field of the instance reads 0 until written.
SEModule_base* createModule(HostCallback callback, void* hostData) noexcept;

// Writes the module's name and about text into the identity buffers and
// points `info` at them.
void fillModuleInfo(SEModuleInfo* info) noexcept;
