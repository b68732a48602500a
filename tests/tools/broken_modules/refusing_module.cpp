// A module library whose makeModule never creates an instance.
#include "module_library.h"

SEModule_base* createModule(HostCallback, void*) noexcept { return nullptr; }
