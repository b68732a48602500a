// The recorder module: appends the note number of every note-on to a note file.
#pragma once

#include "se_module_base.h"

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
};
