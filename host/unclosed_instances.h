// Instances of a module that failed a check are never asked to close: a
// block that is wrong cannot be trusted with ModOpClose. They are kept
// here, still reachable, until the program ends.
#pragma once

#include "se_records.h"

namespace host {

void leaveUnclosed(SEHostBlock* block);

}  // namespace host
