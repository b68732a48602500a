// The module file loads the way the host loads it and exports its two
// entries, by name and, where the platform has them, as ordinals 1 and 2.
#include "checks.h"

namespace validator {

CheckOutcome checkLoading(CheckContext& context) {
    const host::ModuleFile& file = context.module();
    const host::ModuleEntries byOrdinal = file.entriesByOrdinal();
    if (byOrdinal.getModuleProperties != nullptr || byOrdinal.makeModule != nullptr) {
        if (byOrdinal.getModuleProperties != file.entries().getModuleProperties ||
            byOrdinal.makeModule != file.entries().makeModule) {
            return fail("export ordinals 1 and 2 are not getModuleProperties and makeModule");
        }
        return pass("exports getModuleProperties and makeModule by name and as ordinals 1 and 2");
    }
    return pass("exports getModuleProperties and makeModule");
}

}  // namespace validator
