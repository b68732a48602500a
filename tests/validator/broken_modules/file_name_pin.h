// A text pin that names a file, as the test modules with note files read it.
#pragma once

#include <cstddef>

#include "se_module_base.h"

// The text of host pin `index`, zero-terminated, as the host holds it.
template <size_t size>
void fetchPinText(SEModule_base& module, int32_t index, char (&text)[size]) {
    text[0] = '\0';
    module.hostCall(HostOpGetPinText, index, static_cast<int32_t>(size), text, 0.0f);
    text[size - 1] = '\0';
}
