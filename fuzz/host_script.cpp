/*
 * Plays a fuzzer input as a sequence of host actions against module libraries and aborts at the
 * first broken promise of the interface. run draws one action after another from the input; most
 * of them pick a library and one of its slots, and act only if the slot holds an instance. create
 * fills a slot and open records the pins the module describes; setBoolByte, setSample and pulse
 * rely on those records and do nothing before an open. Sent MIDI collects in the instance until
 * checkSentMidi examines and clears it. Every path that ends a slot's instance goes through close.
 */
#include "host_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "hostile_values.h"

namespace {

constexpr size_t slotsPerLibrary = 4;
constexpr int maxActions = 2000;
constexpr int maxPulseBlocks = 32;

// run takes a script byte modulo actionCount, 17 here, so byte 20 means DescribePinAction. The
// values must run from 0 without gaps, and a new action changes what the bytes of saved inputs
// mean.
enum Action : uint8_t {
    CreateAction,
    OpenAction,
    CloseAction,
    DescribePinAction,
    DispatchAction,
    PinStatusAction,
    SetTextAction,
    SetEnumAction,
    SetBoolByteAction,
    SetSampleAction,
    ProcessAction,
    PulseAction,
    MidiAction,
    OtherEventAction,
    PropertiesAction,
    MakeModuleAction,
    FileAction,
    actionCount
};

void expectThat(bool promise, const char* what) {
    if (!promise) {
        std::fprintf(stderr, "vargo fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

// Host pin counts: as many as declared, too few for each module's pins, far
// more, and counts whose table could never be allocated.
const int32_t pinCounts[] = {-1, -1, -1, 0, 1, 2, 3, 4, 7, 8, 10, 11, 12, 13, 64, 5000,
                             std::numeric_limits<int32_t>::max(), -5,
                             std::numeric_limits<int32_t>::min()};
const int32_t bufferLengths[] = {64, 1, 2, 1024, 4096};

// Lengths around the 400-byte text buffers and the longest file name.
const size_t textLengths[] = {0, 1, 254, 255, 256, 386, 387, 398, 399, 400, 401, 450};

std::string pinText(FuzzInput& input) {
    if (input.byte() % 2 == 0) {
        return ScratchFiles::poolName(input);
    }
    const uint8_t selector = input.byte();
    // Selectors 0 to 11 pick from the table and larger ones are the length itself: 3 gives 255,
    // 100 gives 100.
    const size_t length = selector < std::size(textLengths) ? textLengths[selector] : selector;
    std::string text = input.bytes(length);
    // bytes returns less when the script runs out; padding keeps the chosen length, so the
    // boundary cases are met all the same.
    text.resize(length, 'x');
    // Every name stays inside the scratch folder.
    for (char& c : text) {
        if (c == '/') {
            c = '_';
        }
    }
    return text;
}

// Any bytes from the script, up to 4 KiB; or a patterned file of 1 KiB to
// 128 KiB, which leaves the rest of the script to run.
std::string noteFileBytes(FuzzInput& input) {
    const uint8_t selector = input.byte();
    if (selector >= 8 && selector < 16) {
        // Selector 8 gives 1 << 10, 1024 bytes, and 15 gives 1 << 17, 131072.
        std::string bytes(size_t{1} << (selector + 2), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 37 + selector);
        }
        return bytes;
    }
    // Selectors 0 to 7 are the file's length, which gives the empty and the shortest files
    // selectors of their own; from 16 on a word gives 0 to 4095.
    const size_t length = selector < 8 ? selector : input.word16() % 4096;
    std::string bytes = input.bytes(length);
    bytes.resize(length, '\0');
    return bytes;
}

// The operation an EventCall names, with the instance it was sent to.
void* expectedCallee = nullptr;
int operationCalls = 0;
void SE_CALL countedOperation(void* module) {
    expectThat(module == expectedCallee, "an EventCall operation runs on its own instance");
    ++operationCalls;
}

SEPointerSized SE_CALL answerNothing(SEHostBlock*, int32_t, int32_t, int32_t, void*, float) { return 0; }

}  // namespace

HostScript::HostScript(std::vector<LibraryUnderTest> libraries, ScratchFiles& files) : files_(files) {
    for (LibraryUnderTest& module : libraries) {
        Library entry;
        entry.module = module;
        entry.slots.resize(slotsPerLibrary);
        libraries_.push_back(std::move(entry));
    }
}

void HostScript::run(const uint8_t* data, size_t size) {
    files_.clear();
    for (Library& each : libraries_) {
        each.module.reset(each.module.entries, files_);
    }
    FuzzInput input(data, size);
    // Checking for exhaustion matters because an empty input reads as 0, which would choose
    // CreateAction until the limit. An action begun with the last bytes still finishes, its other
    // values reading 0.
    for (int action = 0; action < maxActions && !input.exhausted(); ++action) {
        switch (input.byte() % actionCount) {
        case CreateAction: create(input); break;
        case OpenAction: {
            Library* owner = nullptr;
            open(slot(input, owner));
            break;
        }
        case CloseAction: {
            Library* owner = nullptr;
            Slot& chosen = slot(input, owner);
            close(*owner, chosen);
            break;
        }
        case DescribePinAction: describePin(input); break;
        case DispatchAction: dispatch(input); break;
        case PinStatusAction: pinStatus(input); break;
        case SetTextAction: setText(input); break;
        case SetEnumAction: setEnum(input); break;
        case SetBoolByteAction: setBoolByte(input); break;
        case SetSampleAction: setSample(input); break;
        case ProcessAction: process(input); break;
        case PulseAction: pulse(input); break;
        case MidiAction: midi(input); break;
        case OtherEventAction: otherEvent(input); break;
        case PropertiesAction: properties(input); break;
        case MakeModuleAction: makeModuleRaw(input); break;
        case FileAction: fileAction(input); break;
        default: break;
        }
    }
    // Whatever is left is closed in slot order; the script closes in its own
    // order before that.
    for (Library& each : libraries_) {
        for (Slot& remaining : each.slots) {
            close(each, remaining);
        }
    }
    files_.clear();
}

HostScript::Library& HostScript::library(FuzzInput& input) {
    return libraries_[input.byte() % libraries_.size()];
}

HostScript::Slot& HostScript::slot(FuzzInput& input, Library*& owner) {
    // One byte chooses both: with two libraries, 5 gives library 1 and, from 5 / 2 = 2, slot 2.
    const uint8_t choice = input.byte();
    owner = &libraries_[choice % libraries_.size()];
    return owner->slots[(choice / libraries_.size()) % slotsPerLibrary];
}

// Mostly one of the module's own pins; now and then any index at all, which
// the host must not name but the module must survive.
int32_t HostScript::pinIndex(FuzzInput& input, const Library& owner) {
    const uint8_t choice = input.byte();
    // 240 of the 256 bytes fall on a declared pin: with 12 pins, 30 names pin 6. A library must
    // declare at least one pin, or the remainder divides by zero.
    if (choice < 0xF0) {
        return choice % owner.module.declaredPins;
    }
    return hostileWord(input);
}

// Guards the direct writes through a pin's variable. The pins list is filled by open and emptied
// by create and close, so without an open every index is refused.
bool HostScript::isPinOf(const Slot& chosen, int32_t hostIndex, int32_t datatype) const {
    return hostIndex >= 0 && static_cast<size_t>(hostIndex) < chosen.pins.size() &&
           chosen.pins[static_cast<size_t>(hostIndex)].info.datatype == datatype &&
           chosen.pins[static_cast<size_t>(hostIndex)].info.variable != nullptr;
}

void HostScript::create(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    // The slot may be in use; its instance is closed first, so that its last MIDI is checked and
    // ModOpClose is seen to answer 1.
    close(*owner, chosen);
    const uint8_t flags = input.byte();
    chosen.options = host::InstanceOptions{};
    // One flag byte in eight, 7, 15 and so on, makes an instance without a host callback.
    chosen.options.withCallback = flags % 8 != 7;
    chosen.options.pinCount = pinCounts[input.byte() % std::size(pinCounts)];
    chosen.options.bufferLength = bufferLengths[input.byte() % std::size(bufferLengths)];
    chosen.options.blockLength = 1 + input.byte();
    chosen.instance = std::make_unique<host::HostInstance>(owner->module.entries, chosen.options);
    expectThat(chosen.instance->created(), "makeModule(0, 1) makes an instance");
    chosen.pins.clear();
}

void HostScript::open(Slot& chosen) {
    if (!chosen.instance) {
        return;
    }
    // Taken again at each open, also when dispatch draws ModOpOpen or the instance is already
    // open.
    chosen.pins = chosen.instance->describePins();
    chosen.instance->open();
}

void HostScript::close(Library& owner, Slot& chosen) {
    if (!chosen.instance) {
        return;
    }
    checkSentMidi(owner, chosen);
    expectThat(chosen.instance->close() == 1, "ModOpClose answers 1");
    chosen.instance.reset();
    // The described variables belong to the instance just destroyed; a pin kept here would let a
    // setter write to freed memory.
    chosen.pins.clear();
}

void HostScript::describePin(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    if (!chosen.instance) {
        return;
    }
    const int32_t index = hostileWord(input);
    // The module writes only what a pin needs, whatever the record held.
    SEPinInfo info;
    // The fill byte varies, so a stray write that happens to equal it in one run shows in another.
    std::memset(&info, input.byte(), sizeof info);
    SEPinInfo before;
    // memcpy carries the padding over too, which an assignment need not do and the memcmp below
    // compares.
    std::memcpy(&before, &info, sizeof info);
    const SEPointerSized answer = chosen.instance->dispatch(ModOpGetPinInfo, index, 0, &info);
    if (answer == 0) {
        expectThat(std::memcmp(&info, &before, sizeof info) == 0,
                   "ModOpGetPinInfo for a pin that does not exist writes nothing");
    } else {
        expectThat(answer == 1 && index >= 0 && index < owner->module.declaredPins,
                   "ModOpGetPinInfo answers 1 only for a declared pin");
        expectThat(info.name != nullptr, "a described pin has a name");
    }
}

void HostScript::dispatch(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    if (!chosen.instance) {
        return;
    }
    const int32_t opcode = hostileWord(input);
    // The instance is gone after ModOpClose, so the opcode must take the path that empties the
    // slot.
    if (opcode == ModOpClose) {
        close(*owner, chosen);
        return;
    }
    if (opcode == ModOpOpen) {
        open(chosen);
        return;
    }
    const int32_t index = hostileWord(input);
    const int32_t value = hostileWord(input);
    const float floatValue = hostileSample(input);
    alignas(16) unsigned char record[64] = {};
    void* pointer = input.byte() % 2 == 0 ? record : nullptr;
    const SEPointerSized answer = chosen.instance->dispatch(opcode, index, value, pointer, floatValue);
    switch (opcode) {
    case ModOpGetPinInfo:
        expectThat(answer == 0 || (pointer != nullptr && index >= 0 && index < owner->module.declaredPins),
                   "ModOpGetPinInfo answers 1 only for a declared pin");
        break;
    case ModOpGetProcessRecord: {
        const ProcessRecordAnswer* processRecord = reinterpret_cast<const ProcessRecordAnswer*>(answer);
        // setProcessFunction writes the record and the block together, so the two must agree
        // whenever a request is answered. The shared answer is read here before another request
        // can overwrite it.
        expectThat(processRecord != nullptr && processRecord->one == 1 && processRecord->size == 16 &&
                       processRecord->record != nullptr &&
                       processRecord->record->function == chosen.instance->block()->processEntry,
                   "ModOpGetProcessRecord answers the instance's process record");
        break;
    }
    default:
        expectThat(answer == 0, "every other opcode, known or not, answers 0");
        break;
    }
}

void HostScript::pinStatus(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const int32_t index = pinIndex(input, *owner);
    const int32_t status = hostileWord(input);
    // The arguments are drawn before the slot is looked at, so the action uses up the same bytes
    // with or without an instance and the script behind it keeps its meaning.
    if (chosen.instance) {
        chosen.instance->pinStatus(index, status);
    }
}

void HostScript::setText(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const int32_t index = pinIndex(input, *owner);
    const bool terminated = input.byte() % 2 == 0;
    const std::string text = pinText(input);
    if (!chosen.instance) {
        return;
    }
    if (terminated) {
        chosen.instance->setText(index, text);
    } else {
        chosen.instance->setUnterminatedText(index, text);
    }
}

void HostScript::setEnum(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const int32_t index = pinIndex(input, *owner);
    const int16_t value = hostilePinValue(input);
    if (chosen.instance) {
        chosen.instance->setEnum(index, value);
    }
}

// A boolean pin may hold any byte; every nonzero one counts as true.
void HostScript::setBoolByte(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const int32_t index = pinIndex(input, *owner);
    const uint8_t value = input.byte();
    if (chosen.instance && isPinOf(chosen, index, PinTypeBool)) {
        // memcpy stores bytes other than 0 and 1 without going through a bool. No status event
        // goes with it; that takes an action of its own.
        std::memcpy(chosen.pins[static_cast<size_t>(index)].info.variable, &value, sizeof value);
    }
}

void HostScript::setSample(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const int32_t index = pinIndex(input, *owner);
    const uint16_t position = input.word16();
    const float value = hostileSample(input);
    if (!chosen.instance || !isPinOf(chosen, index, PinTypeAudio)) {
        return;
    }
    // Only 0xFFFF goes to setAudio; every other position changes one sample, wrapped into the
    // buffer: 130 in a buffer of 64 is sample 2.
    if (position == 0xFFFF) {
        chosen.instance->setAudio(index, value);
    } else {
        chosen.instance->audio(index)[position % chosen.options.bufferLength] = value;
    }
}

void HostScript::process(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const uint16_t offset = input.word16();
    if (chosen.instance) {
        chosen.instance->process(offset % chosen.options.bufferLength);
        checkSentMidi(*owner, chosen);
    }
}

// Blocks in which one audio pin alternates between two values: gate and
// kick edges, one after the other.
void HostScript::pulse(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const int32_t index = pinIndex(input, *owner);
    // A braced list is evaluated left to right, so the first value drawn is the one for the even
    // blocks.
    const float values[2] = {hostileSample(input), hostileSample(input)};
    const int blocks = input.byte() % (maxPulseBlocks + 1);
    if (!chosen.instance || !isPinOf(chosen, index, PinTypeAudio)) {
        return;
    }
    // With 1.0 and 0.0 and 5 blocks the pin is set to 1, 0, 1, 0, 1: three high blocks parted by
    // low ones. No block runs when the count is 0.
    for (int block = 0; block < blocks; ++block) {
        chosen.instance->setAudio(index, values[block % 2]);
        chosen.instance->process(0);
    }
    checkSentMidi(*owner, chosen);
}

void HostScript::midi(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    const MidiMessageWord message = hostileMidiWord(input);
    const int32_t firstWord = hostileWord(input);
    const uint16_t extraWord = input.word16();
    if (chosen.instance) {
        // Anything sent in answer waits in sentMidi until the next process, pulse or close checks
        // it.
        chosen.instance->midi(message, firstWord, extraWord);
    }
}

void HostScript::otherEvent(FuzzInput& input) {
    Library* owner = nullptr;
    Slot& chosen = slot(input, owner);
    SEHostEvent event{};
    event.type = hostileWord(input);
    event.firstWord = hostileWord(input);
    event.value = hostileWord(input);
    event.extraWord = input.word16();
    const bool realOperation = input.byte() % 2 == 0;
    if (event.type == EventCall) {
        // handleEvent calls any nonzero operation as a function, so an EventCall gets only a real
        // one or 0, never a word from the script.
        event.pinOrOperation = realOperation ? reinterpret_cast<SEPointerSized>(&countedOperation) : 0;
    } else {
        event.pinOrOperation = hostileWord(input);
    }
    if (!chosen.instance) {
        return;
    }
    expectedCallee = chosen.instance->block()->module;
    // The counter runs on across actions and inputs, so only its increase is compared.
    const int callsBefore = operationCalls;
    chosen.instance->event(event);
    if (event.type == EventCall) {
        expectThat(operationCalls == callsBefore + (realOperation ? 1 : 0),
                   "an EventCall runs its operation once, and a null one not at all");
    }
}

void HostScript::properties(FuzzInput& input) {
    const Library& chosen = library(input);
    const int32_t index = hostileWord(input);
    static const char untouched[] = "untouched";
    // The texts are compared by address below, so a replaced pointer is noticed even if it leads
    // to the same characters.
    SEModuleInfo info{untouched, untouched, untouched, {0x5a5a, 0x5a5a}, 0};
    const int32_t answer = chosen.module.entries.getModuleProperties(index, &info);
    // The version is written before the index is looked at, so it holds for refused indexes too.
    expectThat(info.interfaceVersion == SEInterfaceVersion, "getModuleProperties writes the interface version");
    expectThat(info.hostWords[0] == 0x5a5a && info.hostWords[1] == 0x5a5a,
               "getModuleProperties leaves the host's fields alone");
    if (index != 0) {
        expectThat(answer == 0 && info.name == untouched && info.id == untouched && info.about == untouched,
                   "getModuleProperties refuses every index but 0 and writes no text");
        return;
    }
    expectThat(answer == 1 && info.name != nullptr && info.name == info.id && info.about != nullptr,
               "getModuleProperties(0) names the module");
    // 100 and 1000 are the sizes of nameBuffer and aboutBuffer; a smaller strlen means the zero
    // lies inside.
    expectThat(std::strlen(info.name) < 100 && std::strlen(info.about) < 1000,
               "the identity texts fit their buffers");
}

void HostScript::makeModuleRaw(FuzzInput& input) {
    const Library& chosen = library(input);
    const int32_t index = hostileWord(input);
    const int32_t value = hostileWord(input);
    const HostCallback callback = input.byte() % 2 == 0 ? &answerNothing : nullptr;
    SEHostBlock* block = chosen.module.entries.makeModule(index, value, callback, nullptr);
    if (index != 0 || value != 1) {
        expectThat(block == nullptr, "makeModule refuses every index but 0 and every value but 1");
        return;
    }
    expectThat(block != nullptr && block->magic == SEHostBlockMagic, "makeModule(0, 1) answers a block");
    // This instance never enters a slot, so it is opened and closed here through its own block,
    // which must not be touched after the close.
    block->dispatcherEntry(block, ModOpOpen, 0, 0, nullptr, 0.0f);
    expectThat(block->dispatcherEntry(block, ModOpClose, 0, 0, nullptr, 0.0f) == 1, "ModOpClose answers 1");
}

void HostScript::fileAction(FuzzInput& input) {
    static const char* const holdModes[] = {"r+b", "a+b", "a+"};
    const uint8_t kind = input.byte();
    const std::string name = ScratchFiles::poolName(input);
    switch (kind % 6) {
    case 0: files_.write(name, noteFileBytes(input)); break;
    case 1: files_.remove(name); break;
    case 2: files_.makeFolder(name); break;
    case 3: files_.makeFifo(name); break;
    case 4: files_.hold(input.byte(), name, holdModes[input.byte() % std::size(holdModes)]); break;
    default: files_.release(input.byte()); break;
    }
}

void HostScript::checkSentMidi(const Library& owner, Slot& chosen) {
    const int32_t midiOut = owner.module.midiOutPin;
    // A negative count stands for as many pins as the module declares.
    const int32_t hostPins = chosen.options.pinCount >= 0 ? chosen.options.pinCount : owner.module.declaredPins;
    for (const host::SentMidi& sent : chosen.instance->sentMidi) {
        expectThat(midiOut >= 0 && sent.pin == midiOut, "MIDI goes out on the module's MIDI output only");
        // With 4 host pins and the output at 7, the table holds no record to send on, so any
        // message is an error.
        expectThat(midiOut < hostPins, "no MIDI goes out through a pin the host did not give");
    }
    chosen.instance->sentMidi.clear();
}
