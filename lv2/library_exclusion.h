// The plug-in library's one exclusion: the module code linked into it is
// one library, whose instances' calls must never overlap, whichever of the
// host's threads makes them.
#pragma once

#include "module_exclusion.h"

namespace lv2_adapter {

inline host::ModuleExclusion moduleExclusion;

// Holds the library's exclusion for a scope.
class Exclusive : public host::ExclusiveScope {
public:
    Exclusive() noexcept : host::ExclusiveScope(moduleExclusion) {}
};

}  // namespace lv2_adapter
