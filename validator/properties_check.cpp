// getModuleProperties describes module 0, and only it, within the four
// fields of the host's record it may write.
#include "checks.h"
#include "module_properties.h"
#include "quoted_text.h"

namespace validator {

// Stages run in order and the first broken rule ends the check, so later tests may take for
// granted what earlier ones settled. The trail is noted before each call into the module.
CheckOutcome checkProperties(CheckContext& context) {
    const host::ModuleEntries& entries = context.entries();
    context.trail().note("getModuleProperties for module 0");
    const host::ModuleProperties properties = host::readModuleProperties(entries, 0);
    // Judged before the answer, because a record written in the wrong places says little through
    // its other fields.
    if (!properties.fault.empty() || properties.hostWordsTouched) {
        return fail("getModuleProperties writes outside the four fields of SEModuleInfo it fills");
    }
    if (properties.answer != 1) {
        return fail("getModuleProperties answers " + std::to_string(properties.answer) + " for module 0, not 1");
    }
    if (properties.interfaceVersion != SEInterfaceVersion) {
        return fail("interface version " + std::to_string(properties.interfaceVersion) + ", not " +
                    std::to_string(SEInterfaceVersion));
    }
    // The about text may be empty; it only has to be the same in both calls.
    if (properties.name.empty() || properties.id.empty()) {
        return fail("the module name or identifier is missing or empty");
    }
    context.trail().note("getModuleProperties for module 0, a second time");
    const host::ModuleProperties again = host::readModuleProperties(entries, 0);
    if (again.name != properties.name || again.id != properties.id || again.about != properties.about) {
        return fail("a second getModuleProperties gives other texts");
    }
    context.trail().note("getModuleProperties for module 1");
    const host::ModuleProperties other = host::readModuleProperties(entries, 1);
    if (!other.fault.empty() || other.hostWordsTouched) {
        return fail("getModuleProperties for module 1 writes outside SEModuleInfo's interface version");
    }
    // The interface version is not judged here: a module may fill it in before it turns the index
    // down. Answering 0 while leaving a name or an about text behind still counts as describing a
    // module.
    if (other.answer != 0 || !other.name.empty() || !other.about.empty()) {
        return fail("getModuleProperties describes a module 1; a library holds module 0 only");
    }
    return pass(host::shownName(properties.name) + ", interface version " + std::to_string(properties.interfaceVersion));
}

}  // namespace validator
