// The run functions of the checks that check_list.cpp lists, each defined in
// a file of its own named after it.
#pragma once

#include "check.h"

namespace validator {

CheckOutcome checkLoading(CheckContext& context);
CheckOutcome checkProperties(CheckContext& context);
CheckOutcome checkBlock(CheckContext& context);
CheckOutcome checkInstances(CheckContext& context);
CheckOutcome checkPinTable(CheckContext& context);
CheckOutcome checkDescribePin(CheckContext& context);
CheckOutcome checkDispatcher(CheckContext& context);
CheckOutcome checkOpenAndClose(CheckContext& context);
CheckOutcome checkInputsUntouched(CheckContext& context);
CheckOutcome checkHostCalls(CheckContext& context);
CheckOutcome checkRandomSequences(CheckContext& context);
CheckOutcome checkDeterminism(CheckContext& context);
CheckOutcome checkTiming(CheckContext& context);
CheckOutcome checkCallEnvironment(CheckContext& context);
CheckOutcome checkLentRecords(CheckContext& context);

// The checks of the two modules of this system (recorder_checks.cpp,
// player_checks.cpp).
CheckOutcome checkTakeOnDisk(CheckContext& context);
CheckOutcome checkTakeKept(CheckContext& context);
CheckOutcome checkPlayerReadOnly(CheckContext& context);
CheckOutcome checkStopSilent(CheckContext& context);
CheckOutcome checkPlayback(CheckContext& context);
CheckOutcome checkRealtime(CheckContext& context);
CheckOutcome checkOwnership(CheckContext& context);

}  // namespace validator
