// Random but legal sequences for --seconds: whatever a host may deliver,
// the module keeps its block, sends MIDI on its MIDI outputs only and closes.
#include "check_support.h"
#include "checks.h"
#include "random_sequences.h"

namespace validator {

CheckOutcome checkRandomSequences(CheckContext& context) {
    RandomRunTotals totals;
    SequenceLength length;
    length.seconds = context.seconds();
    const std::string fault =
        runRandomSequences(context.entries(), context.pins(), context.random(), length, totals, context.trail());
    if (!fault.empty()) {
        return fail(fault);
    }
    return pass(std::to_string(totals.rounds) + " rounds, " + std::to_string(totals.blocks) + " blocks and " +
                std::to_string(totals.events) + " events in " + secondsText(totals.seconds) + " s, " +
                std::to_string(totals.midiSent) + " MIDI messages sent");
}

}  // namespace validator
