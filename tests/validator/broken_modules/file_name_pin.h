// A text pin that names a file, as the test modules with note files
// declare it and read it.
#pragma once

#include <cstddef>

#include "se_module_base.h"

// Declares a text pin labelled `name` whose value is a file name with the
// extension "vargo".
inline void describeFileNamePin(SEPinInfo* info, int32_t* variable, const char* name) {
    info->variable = variable;
    info->direction = PinDirIn;
    info->datatype = PinTypeText;
    info->name = name;
    info->extra = "vargo";
    info->flags = PinFlagFileName;
}

// The text of host pin `index`, zero-terminated, as the host holds it.
template <size_t size>
void fetchPinText(SEModule_base& module, int32_t index, char (&text)[size]) {
    text[0] = '\0';
    module.hostCall(HostOpGetPinText, index, static_cast<int32_t>(size), text, 0.0f);
    text[size - 1] = '\0';
}
