// What a check's process does: runs the check, or the inner task of a
// check, that the request names.
#pragma once

#include "check.h"
#include "child_channel.h"

namespace validator {

CheckOutcome carryOutTask(const ChildRequest& request, ChildProgress& progress);

}  // namespace validator
