// The lent-records check: every record the host lends for one call (the
// SEHostEvent of an event, the SEPinInfo of ModOpGetPinInfo) lies on a page
// of its own that is closed to every access once the call returns; the
// instance is then driven on. A module that kept the record's address and
// reads it later crashes the host at that read, in this check, which names
// the record it had been lent last.
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "checks.h"
#include "lent_page.h"

namespace validator {
namespace {

constexpr int lendingRounds = 4;
constexpr int blocksBetween = 4;

const MidiMessageWord lentMessages[] = {midiWord(0x90, 60, 100), midiWord(0x90, 60, 0), midiWord(0x80, 60, 64),
                                        midiWord(0xB0, 64, 7), midiWord(0xC0, 10, 0)};

class Lender {
public:
    Lender(CheckContext& context)
        : trail_(context.trail()),
          pins_(context.pins()),
          audioInputs_(host::hostPinsOf(pins_, PinTypeAudio, host::PinFlow::In)),
          instance_(context.entries()) {
        trail_.note("makeModule and ModOpOpen");
        instance_.open();
        for (const host::PinDescription* pin : host::hostPinsOf(pins_, PinTypeText, host::PinFlow::Read)) {
            writeNotes();
            instance_.setText(pin->hostIndex, "lent.vargo");
        }
    }

    void round(int number) {
        round_ = number;
        step_ = 0;
        for (const host::PinDescription& pin : pins_) {
            if (pin.hostIndex >= 0) {
                SEHostEvent event{};
                event.type = EventPinStatus;
                event.value = PinStatusUpdated;
                event.pinOrOperation = pin.hostIndex;
                lendEvent(event, "the SEHostEvent of a pin status of pin " + std::to_string(pin.hostIndex));
            }
        }
        for (const MidiMessageWord message : lentMessages) {
            SEHostEvent event{};
            event.type = EventMidi;
            event.value = message;
            lendEvent(event, "the SEHostEvent of an EventMidi");
        }
        for (const host::PinDescription& pin : pins_) {
            note("ModOpGetPinInfo with an SEPinInfo on a page of its own");
            instance_.dispatch(ModOpGetPinInfo, pin.declarationIndex, 0, &page_.lend(SEPinInfo{}));
            page_.withdraw();
            blocks("the SEPinInfo of ModOpGetPinInfo for pin " + std::to_string(pin.declarationIndex));
        }
    }

    void close() {
        trail_.note("ModOpClose");
        instance_.close();
    }

    int lent = 0;

private:
    static void writeNotes() {
        if (std::FILE* notes = std::fopen("lent.vargo", "wb")) {
            std::fputs("<>@ACEGH", notes);
            std::fclose(notes);
        }
    }

    void note(const std::string& action) {
        action_ = action;
        trail_.note(round_, ++step_, action_.c_str());
    }

    void lendEvent(const SEHostEvent& event, const std::string& what) {
        note("event through " + what + " on a page of its own");
        instance_.event(page_.lend(event));
        page_.withdraw();
        blocks(what);
    }

    // Blocks with every audio input rising and falling, after the host took
    // back what it lent.
    void blocks(const std::string& taken) {
        ++lent;
        for (int block = 0; block < blocksBetween; ++block) {
            const float level = block % 2 == 0 ? 1.0f : 0.0f;
            for (const host::PinDescription* audio : audioInputs_) {
                instance_.setAudio(audio->hostIndex, level);
            }
            note("process, after the host took back " + taken);
            instance_.process(0);
        }
        note("midiIn, after the host took back " + taken);
        instance_.midi(midiWord(0x90, 60, 100));
    }

    Trail& trail_;
    const std::vector<host::PinDescription>& pins_;
    const std::vector<const host::PinDescription*> audioInputs_;
    host::HostInstance instance_;
    LentPage page_;
    std::string action_;
    int32_t round_ = 0;
    int32_t step_ = 0;
};

}  // namespace

CheckOutcome checkLentRecords(CheckContext& context) {
    Lender lender(context);
    for (int round = 1; round <= lendingRounds * context.cycleFactor(); ++round) {
        lender.round(round);
    }
    lender.close();
    return pass(std::to_string(lender.lent) + " records lent for one call each and closed to every access after it; "
                "the module read none of them later");
}

}  // namespace validator
