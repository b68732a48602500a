#include "unclosed_instances.h"

#include <vector>

namespace host {

void leaveUnclosed(SEHostBlock* block) {
    // Never destroyed, so the instances stay reachable to the very end and
    // leak checkers do not report them.
    static std::vector<const void*>* const unclosed = new std::vector<const void*>();
    if (block != nullptr) {
        unclosed->push_back(block);
        unclosed->push_back(block->module);
    }
}

}  // namespace host
