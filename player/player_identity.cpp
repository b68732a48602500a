/*
 * Creates player instances for the host and fills its info record from the shared name buffer and
 * the About text.
 */
#include <cstdio>
#include <new>

#include "module_identity.h"
#include "module_library.h"
#include "player_module.h"
#include "player_pins.h"

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    // When memory runs out the host gets null; an exception could not leave this noexcept
    // function.
    return new (std::nothrow) Module(callback, hostData);
}

void fillModuleInfo(SEModuleInfo* info) noexcept {
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", player_pins::moduleName);

    AboutTextBuilder about;
    about.openingLines();
    about.nameLine();
    about.line(" *      PLAYER for PELMA Files       ");
    about.frameLine();
    about.line(" *          enjoy THE MUSIC          ");
    about.creditLine(creditThanks);
    about.frameLine();

    pointModuleInfoAtIdentity(info);
}
