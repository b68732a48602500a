// The run functions of the LV2 checks that lv2_check_list.cpp lists, each
// defined in a file of its own named after it.
#pragma once

#include "lv2_check.h"

namespace validator::lv2 {

CheckOutcome checkInstantiate(Lv2Context& context);
CheckOutcome checkOutputs(Lv2Context& context);
CheckOutcome checkPeriodsAndRates(Lv2Context& context);
CheckOutcome checkRealtime(Lv2Context& context);
CheckOutcome checkParallel(Lv2Context& context);
CheckOutcome checkInstanceCycles(Lv2Context& context);
CheckOutcome checkState(Lv2Context& context);
CheckOutcome checkDeterminism(Lv2Context& context);
CheckOutcome checkCallEnvironment(Lv2Context& context);
CheckOutcome checkTiming(Lv2Context& context);

// The state check's second half, in a fresh process.
CheckOutcome restoreStateTask(const ChildRequest& request, ChildProgress& progress);

}  // namespace validator::lv2
