// The module only reads what the host lends it: the samples of its input
// buffers, the event records and the texts the host keeps in its text pins'
// slots stay as the host wrote them, and so do the bytes around each record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

#include "checks.h"
#include "pin_description.h"
#include "quoted_text.h"
#include "random_sequences.h"

namespace validator {
namespace {

constexpr int inputRounds = 6;

// Hosts run blocks of any size, odd ones and single samples among them, at
// any sample rate a sound card offers.
constexpr int32_t blockSizes[] = {1, 2, 3, 31, 32, 33, 64, 100, 511, 512, 4096};
// Block sizes and rates are varied one at a time: the 11 sizes run at 48000 Hz and the 13 rates at
// 64 samples. That makes 24 settings rather than 143, with 64 samples at 48000 Hz met in both
// series.
constexpr float sampleRates[] = {8000.0f,  11025.0f,  16000.0f,  22050.0f,  32000.0f,  44100.0f, 48000.0f,
                                 88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};
constexpr int32_t usualBlockSize = 64;
constexpr float usualSampleRate = 48000.0f;
// Each setting gets its own instance for these blocks, so the two series together process 24 * 16
// = 384 blocks. An even number gives as many rising blocks as falling ones.
constexpr int blocksPerSetting = 16;
constexpr unsigned char guardByte = 0xA5;
constexpr size_t guardSize = 32;

struct InputPin {
    int32_t hostIndex = 0;
    std::string name;
};

// The text the host lends every text pin through its slot, with guards.
struct LentText {
    // Every member is an array of bytes, so the struct has no padding: 32 + 16 + 32 = 80 bytes,
    // all set by the constructor. operator== relies on this to compare the whole object at once; a
    // member that brings padding would make equal texts compare unequal.
    unsigned char before[guardSize];
    char text[16];
    unsigned char behind[guardSize];

    LentText() {
        std::memset(before, guardByte, sizeof before);
        std::memset(text, 0, sizeof text);
        // Copies the 11 characters without a terminator; the zeros set just before leave 5 bytes
        // behind them, which end the text.
        std::memcpy(text, "notes.vargo", 11);
        std::memset(behind, guardByte, sizeof behind);
    }
    bool operator==(const LentText& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// Takes a copy of the audio inputs before each process call and compares them bit by bit right
// after it. The lent text is compared after process calls and again after each step, which catches
// writes made by other calls too.
class InputsWatch : public SequenceWatch {
public:
    explicit InputsWatch(const std::vector<host::PinDescription>& pins) {
        for (const host::PinDescription* pin : host::hostPinsOf(pins, PinTypeAudio, host::PinFlow::In)) {
            // Index and name are copied, so the watch keeps no pointer into the caller's pin list.
            inputs_.push_back(InputPin{pin->hostIndex, pin->name});
        }
        for (const host::PinDescription* pin : host::hostPinsOf(pins, PinTypeText, host::PinFlow::Any)) {
            // A text pin without a variable has no slot to put an address in, so it is left out.
            if (pin->info.variable != nullptr) {
                textSlots_.push_back(pin->hostIndex);
            }
        }
    }

    void opened(host::HostInstance& instance) override {
        // Hosts may keep anything in a text pin's slot; this one lends the
        // address of a text of its own, which the module must leave alone.
        // The slots are the instance's own variables, so its pins are
        // described again.
        const LentText* lent = &lent_;
        const std::vector<host::PinDescription>& declared = instance.describePins();
        for (size_t i = 0; i < declared.size(); ++i) {
            const bool lends = std::find(textSlots_.begin(), textSlots_.end(), declared[i].hostIndex) != textSlots_.end();
            if (declared[i].hostIndex >= 0 && lends && declared[i].info.variable != nullptr) {
                // Copies the pointer itself, sizeof lent bytes, into the slot, not the text it
                // points to. The slot then refers to memory inside this watch, so the watch must
                // outlive the instance and must not be moved meanwhile.
                std::memcpy(declared[i].info.variable, &lent, sizeof lent);
            }
        }
    }

    // Runs once the inputs for the block are filled and before the module sees them, so the copy
    // holds what the host wrote. Calls other than process are skipped here.
    void beforeCall(const host::HostCall& call) override {
        if (call.entry != host::CallEntry::Process) {
            return;
        }
        for (const InputPin& pin : inputs_) {
            const float* samples = call.instance->audio(pin.hostIndex);
            saved_[pin.hostIndex].assign(samples, samples + call.instance->bufferLength());
        }
    }

    void afterCall(const host::HostCall& call) override {
        if (call.entry == host::CallEntry::Process) {
            // Each process call overwrites the last result, a clean one included, so
            // processFault() has to be asked before the next process call or a fault is lost.
            processFault_ = inputsFault(*call.instance, call.instance->bufferLength());
        }
    }

    std::string processFault() override {
        std::string fault;
        // The swap hands the fault over and leaves the member empty, so one fault is reported
        // once.
        fault.swap(processFault_);
        return fault;
    }

    std::string afterStep(int32_t, int32_t, const std::vector<host::SentMidi>&) override { return lentTextFault(); }

private:
    std::string inputsFault(host::HostInstance& instance, int32_t bufferLength) {
        for (const InputPin& pin : inputs_) {
            const float* samples = instance.audio(pin.hostIndex);
            const std::vector<float>& before = saved_[pin.hostIndex];
            for (int32_t i = 0; i < bufferLength; ++i) {
                // Compares bits, not values: with != an untouched NaN would count as changed, and
                // 0.0 turned into -0.0 would pass as unchanged.
                if (std::memcmp(&samples[i], &before[static_cast<size_t>(i)], sizeof(float)) != 0) {
                    return "process wrote into the input buffer of pin " + std::to_string(pin.hostIndex) + " " +
                           host::quotedText(pin.name) + ": sample " + std::to_string(i) + " was " +
                           std::to_string(before[static_cast<size_t>(i)]) + " and is now " +
                           std::to_string(samples[i]);
                }
            }
        }
        return lentTextFault();
    }

    std::string lentTextFault() const {
        // A freshly built LentText is the reference, so the constructor alone defines the expected
        // bytes and no second copy has to be kept in step.
        return lent_ == LentText() ? "" : "the module wrote into the text the host keeps in a text pin's slot";
    }

    std::vector<InputPin> inputs_;
    std::vector<int32_t> textSlots_;
    std::map<int32_t, std::vector<float>> saved_;
    LentText lent_;
    std::string processFault_;
};

// Each kind of event, delivered through a record with guard bytes around it.
std::string eventRecordFault(host::HostInstance& instance, int32_t hostPins, Trail& trail) {
    // All events are built first and delivered afterwards: three per host pin, then five MIDI
    // messages and four other types. With 2 pins that is 6 + 5 + 4 = 15; with none, the last nine
    // still run.
    std::vector<SEHostEvent> events;
    for (int32_t pin = 0; pin < hostPins; ++pin) {
        for (const int32_t status : {0, static_cast<int32_t>(PinStatusUpdated), 2}) {
            SEHostEvent event{};
            event.type = EventPinStatus;
            event.value = status;
            event.pinOrOperation = pin;
            events.push_back(event);
        }
    }
    for (const MidiMessageWord message : {midiWord(0x90, 60, 100), midiWord(0x90, 60, 0), midiWord(0x80, 60, 64),
                                          midiWord(0xB0, 64, 0), 0x7F7F7FFF}) {
        SEHostEvent event{};
        event.type = EventMidi;
        event.value = message;
        // Two different nonzero values, so that a module clearing or exchanging these fields
        // changes the record's bytes.
        event.firstWord = 7;
        event.extraWord = 9;
        events.push_back(event);
    }
    for (const int32_t type : {1, 3, 99, -1}) {
        SEHostEvent event{};
        event.type = type;
        events.push_back(event);
    }
    struct {
        unsigned char before[guardSize];
        SEHostEvent event;
        unsigned char behind[guardSize];
    } guarded, expected;
    for (const SEHostEvent& event : events) {
        // The guards are painted anew for each event and the expected copy is taken after the
        // event is in place, so a difference belongs to this one delivery.
        std::memset(&guarded, guardByte, sizeof guarded);
        guarded.event = event;
        expected = guarded;
        const std::string action = "event of type " + std::to_string(event.type) + " with value " +
                                   std::to_string(event.value);
        // Noted before the call, so that if the process ends inside it the trail already names the
        // event.
        trail.note(action.c_str());
        instance.event(guarded.event);
        if (std::memcmp(&guarded, &expected, sizeof guarded) != 0) {
            // With both guards intact the difference must lie between them, in the record. A
            // damaged guard is reported as "around" even if the record changed as well.
            const bool inside = std::memcmp(guarded.before, expected.before, guardSize) == 0 &&
                                std::memcmp(guarded.behind, expected.behind, guardSize) == 0;
            return std::string("the module wrote ") + (inside ? "into" : "around") + " the SEHostEvent record of an " +
                   action;
        }
    }
    return "";
}

// One instance at `size` samples per block and `rate` samples a second,
// given its note files and driven through blocks with every audio input
// rising and falling; the input buffers are compared after every block.
std::string settingFault(const host::ModuleEntries& entries, const std::vector<host::PinDescription>& pins,
                         int32_t size, float rate, Trail& trail) {
    const std::string setting = "block size " + std::to_string(size) + " at " + std::to_string(static_cast<long>(rate)) + " Hz";
    const auto note = [&trail, &setting](const char* action) { trail.note((setting + ": " + action).c_str()); };
    // Declared before the instance and therefore destroyed after it: the instance uses it as
    // observer, and its text slots hold an address inside it.
    InputsWatch watch(pins);
    host::InstanceOptions options;
    options.bufferLength = size;
    options.observer = &watch;
    note("makeModule, ModOpSetSampleRate, ModOpSetBlockSize and ModOpOpen");
    host::HostInstance instance(entries, options);
    // The rate and block size are told before ModOpOpen, and the size equals options.bufferLength,
    // the length the watch saves and compares.
    instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, rate);
    instance.dispatch(ModOpSetBlockSize, 0, size);
    instance.open();
    for (const host::PinDescription* text : host::hostPinsOf(pins, PinTypeText, host::PinFlow::Read)) {
        note("a text pin names a note file");
        instance.setText(text->hostIndex, "inputs-notes.vargo");
    }
    const auto audioInputs = host::hostPinsOf(pins, PinTypeAudio, host::PinFlow::In);
    for (int block = 0; block < blocksPerSetting; ++block) {
        // Block 0 is at 1, block 1 at 0 and so on, so the inputs change level at every block
        // start; at block size 1 they change with every sample.
        const float level = block % 2 == 0 ? 1.0f : 0.0f;
        for (const host::PinDescription* audio : audioInputs) {
            instance.setAudio(audio->hostIndex, level);
        }
        note(level > 0.0f ? "process, audio inputs rising" : "process, audio inputs falling");
        instance.process(0);
        const std::string fault = watch.processFault();
        if (!fault.empty()) {
            return setting + ": " + fault;
        }
    }
    note("ModOpClose");
    instance.close();
    return "";
}

std::string sizesAndRatesFault(const host::ModuleEntries& entries, const std::vector<host::PinDescription>& pins,
                               Trail& trail) {
    // Written once, before the first setting, under the same name that settingFault gives to the
    // text pins. If it cannot be created the settings run all the same.
    if (std::FILE* notes = std::fopen("inputs-notes.vargo", "wb")) {
        std::fputs("<>@ACEGH", notes);
        std::fclose(notes);
    }
    for (const int32_t size : blockSizes) {
        const std::string fault = settingFault(entries, pins, size, usualSampleRate, trail);
        if (!fault.empty()) {
            return fault;
        }
    }
    for (const float rate : sampleRates) {
        const std::string fault = settingFault(entries, pins, usualBlockSize, rate, trail);
        if (!fault.empty()) {
            return fault;
        }
    }
    return "";
}

}  // namespace

// Three stages, ending at the first fault: random sequences under the watch, single events on a
// new instance, then the sizes and rates.
CheckOutcome checkInputsUntouched(CheckContext& context) {
    const std::vector<host::PinDescription>& pins = context.pins();
    InputsWatch watch(pins);
    RandomRunTotals totals;
    SequenceLength length;
    length.rounds = inputRounds;
    const std::string fault =
        runRandomSequences(context.entries(), pins, context.random(), length, totals, context.trail(), &watch);
    if (!fault.empty()) {
        return fail(fault);
    }
    context.trail().note("makeModule(0, 1) and ModOpOpen");
    host::HostInstance instance(context.entries());
    instance.open();
    // The pin count is read after open(), since the module declares its pins in ModOpOpen. This
    // instance has no observer; eventRecordFault does its own comparing.
    const std::string eventFault = eventRecordFault(instance, instance.hostPinCount(), context.trail());
    if (!eventFault.empty()) {
        return fail(eventFault);
    }
    context.trail().note("ModOpClose");
    instance.close();
    const std::string settingsFault = sizesAndRatesFault(context.entries(), pins, context.trail());
    if (!settingsFault.empty()) {
        return fail(settingsFault);
    }
    // The block count covers the random sequences only; the blocks of the sizes and rates are not
    // added to it.
    return pass("input buffers unchanged over " + std::to_string(totals.blocks) + " blocks; event records, lent texts "
                "and the bytes around them untouched",
                {"block sizes 1 to 4096 samples (" + std::to_string(std::size(blockSizes)) +
                 " of them) and sample rates 8000 to 384000 Hz (" + std::to_string(std::size(sampleRates)) + ")"});
}

}  // namespace validator
