// The identity every deliberately broken test module shares. Only what each
// module breaks differs.
#include <cstdio>

#include "module_identity.h"
#include "module_library.h"

void fillModuleInfo(SEModuleInfo* info) noexcept {
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", "BROKEN_TEST_MODULE");
    AboutTextBuilder about;
    about.frameLine();
    about.line(" *  a module broken for a test       ");
    about.frameLine();
    pointModuleInfoAtIdentity(info);
}
