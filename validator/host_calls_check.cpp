// The module calls the host back only from inside a call the host made into
// it, with the calling instance's own block, and never once that instance is
// closed; MIDI goes out on MIDI outputs only. The host turns every other call
// away unanswered and notes it. Each request comes only in the calls where
// the host can serve it, and MIDI is sent with a time inside the block it
// is sent in.
#include "checks.h"
#include "host_request_rules.h"
#include "random_sequences.h"

namespace validator {
namespace {

constexpr int callRounds = 6;
constexpr int blocksAfterClose = 8;

std::string noted() {
    const std::vector<std::string> faults = host::takeCallbackFaults();
    return faults.empty() ? "" : "the module made a " + faults.front();
}

class CallbackWatch : public SequenceWatch {
public:
    void requestAnswered(const host::HostRequest& request, const host::HostCall* during) override {
        if (during != nullptr && fault_.empty()) {
            fault_ = requestFault(request, *during);
        }
    }

    std::string afterStep(int32_t, int32_t, const std::vector<host::SentMidi>&) override {
        const std::string callback = noted();
        return callback.empty() ? fault_ : callback;
    }

private:
    std::string fault_;
};

// One instance closed while another stays open, and then only the open one
// driven: a module that kept the closed one's block shows it now.
std::string afterCloseFault(CheckContext& context) {
    Trail& trail = context.trail();
    const host::ModuleEntries& entries = context.entries();
    trail.note("makeModule and ModOpOpen of two instances");
    host::HostInstance staying(entries);
    staying.open();
    {
        host::HostInstance leaving(entries);
        leaving.open();
        leaving.process(0);
        leaving.midi(midiWord(0x90, 60, 100));
        trail.note("getModuleProperties while both are open");
        SEModuleInfo info{};
        entries.getModuleProperties(0, &info);
        if (const std::string fault = noted(); !fault.empty()) {
            return fault;
        }
        trail.note("ModOpClose of one of them");
    }
    if (const std::string fault = noted(); !fault.empty()) {
        return fault;
    }
    for (int block = 0; block < blocksAfterClose; ++block) {
        trail.note("process of the other, after the first was closed");
        staying.process(0);
        trail.note("MIDI to the other, after the first was closed");
        staying.midi(midiWord(0x90, 60, 100));
        if (const std::string fault = noted(); !fault.empty()) {
            return fault + ", after that instance's ModOpClose";
        }
    }
    trail.note("getModuleProperties and ModOpGetPinInfo");
    SEModuleInfo info{};
    entries.getModuleProperties(0, &info);
    staying.describePins();
    if (const std::string fault = noted(); !fault.empty()) {
        return fault;
    }
    trail.note("ModOpClose");
    staying.close();
    trail.note("getModuleProperties after every instance was closed");
    entries.getModuleProperties(0, &info);
    return noted();
}

}  // namespace

CheckOutcome checkHostCalls(CheckContext& context) {
    const std::vector<host::PinDescription>& pins = context.pins();
    host::takeCallbackFaults();
    CallbackWatch watch;
    RandomRunTotals totals;
    SequenceLength length;
    length.rounds = callRounds;
    const std::string fault =
        runRandomSequences(context.entries(), pins, context.random(), length, totals, context.trail(), &watch);
    if (!fault.empty()) {
        return fail(fault);
    }
    const std::string lateFault = afterCloseFault(context);
    if (!lateFault.empty()) {
        return fail(lateFault);
    }
    return pass("every host call of " + std::to_string(totals.blocks) + " blocks and " +
                std::to_string(totals.events) +
                " events came inside the host's calls with the caller's block, each where the host serves it, none after "
                "ModOpClose; MIDI inside its block");
}

}  // namespace validator
