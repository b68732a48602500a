/*
 * Creates a module instance, makes the host's calls into it and answers the requests it sends
 * back. Every call runs inside a CallScope, which tells the observer and marks the call as this
 * thread's current one; callback checks requests against that mark and the set of live blocks
 * before the driver answers them. describePins builds the pin table the setters rely on, and open
 * runs it, writes the defaults and then opens the module. After close or abandon the block is
 * null, and later calls do nothing.
 */
#include "host_instance.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "guarded_records.h"

namespace host {
namespace {

// The blocks of the instances this host has created and not yet closed or
// abandoned. Never destroyed: a module may call back while the program ends.
std::set<const SEHostBlock*>& liveBlocks() {
    static std::set<const SEHostBlock*>* const blocks = new std::set<const SEHostBlock*>();
    return *blocks;
}

// Enough to say what went wrong, however often a module repeats it.
constexpr size_t maxCallbackFaults = 16;
// Guards the fault list, since callbacks may arrive on several threads.
std::mutex callbackFaultsMutex;
std::vector<std::string>& callbackFaults() {
    static std::vector<std::string>* const faults = new std::vector<std::string>();
    return *faults;
}

// Of 20 faults in a row the first 16 are kept and the rest dropped, until takeCallbackFaults
// empties the list.
void noteCallbackFault(int32_t opcode, const char* what) {
    const std::lock_guard<std::mutex> lock(callbackFaultsMutex);
    if (callbackFaults().size() < maxCallbackFaults) {
        callbackFaults().push_back("host callback with opcode " + std::to_string(opcode) + " " + what);
    }
}

// Applies to all instances in the process. While it is false, callback checks only that the block
// is live.
bool callbacksOnlyInsideCalls = false;

}  // namespace

void requireCallbacksInsideCalls(bool required) { callbacksOnlyInsideCalls = required; }

std::vector<std::string> takeCallbackFaults() {
    const std::lock_guard<std::mutex> lock(callbackFaultsMutex);
    std::vector<std::string> taken;
    // The swap leaves the shared list empty, so each fault is handed out once and there is room
    // for new ones.
    taken.swap(callbackFaults());
    return taken;
}

namespace {

// Head of this thread's chain of labels, linked through outer_; a label on one thread does not
// show in calls made by another.
thread_local const CallLabel* innermostLabel = nullptr;

}  // namespace

CallLabel::CallLabel(const char* action, int32_t round, int32_t step)
    : action_(action != nullptr ? action : ""), round_(round), step_(step), outer_(innermostLabel) {
    innermostLabel = this;
}

// Right only when labels end in the reverse order of their creation, as scoped objects do.
CallLabel::~CallLabel() { innermostLabel = outer_; }

const CallLabel* CallLabel::current() { return innermostLabel; }

// Marks the time the host spends in one call into an instance, on this
// thread, and shows the call to the instance's observer at its start and end.
class HostInstance::CallScope {
public:
    // The previous call is remembered so that nested calls, say into a second instance while the
    // first is still running, restore the right mark. The observer is told before the mark is set
    // and, at the end, after it is taken back, so its own work does not count as part of the call.
    explicit CallScope(const HostCall& call) : call_(call), previous_(calling) {
        if (CallObserver* observer = call_.instance->options_.observer) {
            observer->beforeCall(call_);
        }
        calling = &call_;
    }
    ~CallScope() {
        calling = previous_;
        if (CallObserver* observer = call_.instance->options_.observer) {
            observer->afterCall(call_);
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    static const HostCall* current() { return calling; }

private:
    static thread_local const HostCall* calling;
    // A copy, because the mark points at it for the whole scope while the constructor's argument
    // may be a temporary.
    const HostCall call_;
    const HostCall* previous_;
};

thread_local const HostCall* HostInstance::CallScope::calling = nullptr;

HostCall HostInstance::hostCall(CallEntry entry, int32_t code, int32_t index, const void* record) {
    HostCall call;
    call.instance = this;
    call.entry = entry;
    // The entry is tested along with the code, so a dispatcher opcode that happens to equal
    // EventMidi still counts as Other.
    call.kind = entry == CallEntry::Process                            ? CallKind::Process
                : entry == CallEntry::Event && code == EventMidi ? CallKind::MidiIn
                                                                       : CallKind::Other;
    call.code = code;
    call.index = index;
    call.record = record;
    // The label is copied at the start of the call; without one, the action stays empty and the
    // round and step 0.
    if (const CallLabel* label = CallLabel::current()) {
        call.action = label->action();
        call.round = label->round();
        call.step = label->step();
    }
    return call;
}

HostInstance::HostInstance(const ModuleEntries& entries, InstanceOptions options)
    : entries_(entries), options_(options) {
    driver_.reportPinCount(options_.pinCount);
    if (entries_.makeModule != nullptr) {
        const CallScope scope(hostCall(CallEntry::MakeModule, 0, 0, nullptr));
        // The module has to keep the last argument as its block's hostData, since callback finds
        // the instance there.
        block_ = entries_.makeModule(0, 1, options_.withCallback ? &callback : nullptr, this);
    }
    if (block_ != nullptr) {
        // The block is known only once makeModule has returned, so a request made from inside it
        // is refused and noted as a fault.
        liveBlocks().insert(block_);
    }
}

HostInstance::~HostInstance() {
    // An instance already closed or abandoned has no block left, so ModOpClose is not sent twice.
    if (block_ != nullptr) {
        close();
    }
}

// Must run before the setters can reach a pin. It calls into the module, so the instance has to be
// live; without a block the reading finds no pins.
const std::vector<PinDescription>& HostInstance::describePins() {
    PinReading reading = readPinDescriptions(*this);
    declared_ = std::move(reading.pins);
    pinFault_ = std::move(reading.fault);
    // Room for every declared pin and, when the last one duplicates, every
    // further pin the host reports: a host's count alone sizes nothing.
    const size_t declaredCount = declared_.size();
    const bool duplicates = !declared_.empty() && (declared_.back().info.flags & PinFlagAutoDuplicate) != 0;
    // With 5 declared pins and a pinCount of 8 the table gets 8 entries if the last pin
    // duplicates, otherwise 5. A negative pinCount counts as 0 here.
    const size_t reported = duplicates && options_.pinCount > 0 ? static_cast<size_t>(options_.pinCount) : 0;
    driverPins_.assign(declaredCount > reported ? declaredCount : reported, DriverPin{});
    // The table's storage may have moved, so the driver is rebuilt around it. That also forgets
    // the reported count, which is therefore set again.
    driver_ = ModuleDriver(driverPins_.data(), static_cast<int32_t>(driverPins_.size()));
    driver_.reportPinCount(options_.pinCount);
    hostPins_.clear();
    for (const PinDescription& pin : declared_) {
        driver_.addDeclaredPin(pin.info);
        // Keeps hostPins_ in step with the driver's table, which gives skipped pins no entry
        // either.
        if (pin.hostIndex >= 0) {
            hostPins_.push_back(HostPin{pin.defaultValue, {}});
        }
    }
    if (!declared_.empty()) {
        driver_.duplicateLastPin(declared_.back().info, options_.pinCount);
    }
    // Adds entries with empty defaults for the duplicated pins. This has to come before the loop
    // below takes pointers into the strings, because growing the vector could move them.
    hostPins_.resize(static_cast<size_t>(driver_.pinCount()));
    for (int32_t hostIndex = 0; hostIndex < driver_.pinCount(); ++hostIndex) {
        DriverPin* pin = driver_.pin(hostIndex);
        if (pin->datatype == PinTypeAudio) {
            pin->buffer = audio(hostIndex);
        }
        // The texts as read, guarded, when the pins were described.
        pin->defaultText = hostPins_[static_cast<size_t>(hostIndex)].defaultValue.c_str();
        // Every pin starts with an empty, terminated text, so describing the pins again drops
        // texts set earlier.
        driver_.setText(hostIndex, "", 0);
    }
    return declared_;
}

void HostInstance::open() {
    describePins();
    for (int32_t hostIndex = 0; hostIndex < hostPinCount(); ++hostIndex) {
        // The defaults have to be in the module's variables before ModOpOpen, which may already
        // read them. The sample rate and block size are not sent by this method.
        driver_.writeDefault(hostIndex, options_.bufferLength);
    }
    dispatch(ModOpOpen);
}

SEPointerSized HostInstance::close() {
    // The block stays registered during this call, so requests the module makes while closing are
    // still answered. Closing a second time returns 0 and has no other effect.
    const SEPointerSized result = dispatch(ModOpClose);
    liveBlocks().erase(block_);
    block_ = nullptr;
    return result;
}

// Gives the block up without sending ModOpClose and hands it to the caller. From then on callback
// refuses requests that carry it.
SEHostBlock* HostInstance::abandon() {
    SEHostBlock* block = block_;
    liveBlocks().erase(block_);
    block_ = nullptr;
    return block;
}

SEPointerSized HostInstance::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                      float floatValue) {
    if (block_ == nullptr) {
        // A missing block and a module that answers 0 look the same to the caller.
        return 0;
    }
    const CallScope scope(hostCall(CallEntry::Dispatcher, opcode, index, pointer));
    return block_->dispatcherEntry(block_, opcode, index, value, pointer, floatValue);
}

void HostInstance::setEnum(int32_t hostIndex, int16_t value) { driver_.setEnum(hostIndex, value); }

void HostInstance::setBool(int32_t hostIndex, bool value) { driver_.setBool(hostIndex, value); }

void HostInstance::setInt(int32_t hostIndex, int32_t value) { driver_.setInt(hostIndex, value); }

void HostInstance::setFloat(int32_t hostIndex, float value) { driver_.setFloat(hostIndex, value); }

// The buffer is made of zeros on first use and not resized afterwards, so the pointer given to the
// module stays good while later calls change only the samples.
float* HostInstance::audio(int32_t hostIndex) {
    std::vector<float>& buffer = buffers_[hostIndex];
    if (buffer.empty()) {
        buffer.assign(static_cast<size_t>(options_.bufferLength), 0.0f);
    }
    return buffer.data();
}

// Fills the whole bufferLength, not just one block, and sends no event; a caller that wants the
// module told uses pinStatus.
void HostInstance::setAudio(int32_t hostIndex, float value) {
    float* samples = audio(hostIndex);
    for (int32_t i = 0; i < options_.bufferLength; ++i) {
        samples[i] = value;
    }
}

void HostInstance::changeText(int32_t hostIndex, const std::string& bytes, bool terminate) {
    if (hostIndex >= 0 && hostIndex < hostPinCount()) {
        std::string& text = hostPins_[static_cast<size_t>(hostIndex)].text;
        // The instance keeps its own copy, so the caller's string may go away. Assigning can move
        // the bytes, which is why the driver gets the pointer afterwards.
        text = bytes;
        driver_.setText(hostIndex, text.data(), static_cast<uint32_t>(text.size()), terminate);
    }
    // Sent after the text is in place, because the module may ask for it during the event. An
    // index outside the table changes no text, but the event still goes out.
    pinStatus(hostIndex, PinStatusUpdated);
}

void HostInstance::setText(int32_t hostIndex, const std::string& text) { changeText(hostIndex, text, true); }

void HostInstance::setUnterminatedText(int32_t hostIndex, const std::string& bytes) {
    changeText(hostIndex, bytes, false);
}

void HostInstance::pinStatus(SEPointerSized hostIndex, int32_t status) {
    // The record is a member used for every event, so it is cleared first to keep fields of the
    // previous event out of this one.
    eventRecord_ = SEHostEvent{};
    eventRecord_.type = EventPinStatus;
    eventRecord_.value = status;
    eventRecord_.pinOrOperation = hostIndex;
    event(eventRecord_);
}

void HostInstance::midi(MidiMessageWord message, int32_t firstWord, uint16_t extraWord) {
    eventRecord_ = SEHostEvent{};
    eventRecord_.firstWord = firstWord;
    eventRecord_.type = EventMidi;
    eventRecord_.value = message;
    eventRecord_.extraWord = extraWord;
    event(eventRecord_);
}

void HostInstance::call(EventOperation operation) {
    eventRecord_ = SEHostEvent{};
    eventRecord_.type = EventCall;
    // The function pointer travels as a number in the field that holds the pin index in a status
    // event.
    eventRecord_.pinOrOperation = reinterpret_cast<SEPointerSized>(operation);
    event(eventRecord_);
}

void HostInstance::event(SEHostEvent& hostEvent) {
    if (block_ != nullptr) {
        // Only a status event has a pin here; for an EventCall the field holds an address, which
        // must not be shown as an index.
        const int32_t pin = hostEvent.type == EventPinStatus ? static_cast<int32_t>(hostEvent.pinOrOperation) : 0;
        const CallScope scope(hostCall(CallEntry::Event, hostEvent.type, pin, &hostEvent));
        block_->eventEntry(block_->module, &hostEvent);
    }
}

void HostInstance::process(int32_t offset) {
    if (block_ == nullptr) {
        return;
    }
    {
        const CallScope scope(hostCall(CallEntry::Process, 0, offset, nullptr));
        block_->processEntry(block_->module, offset);
    }
    // The clock moves on only after the call and its afterCall have ended. With a clock of 192 and
    // a blockLength of 96, requests during the call read 192, and the next block starts at 288.
    clock += options_.blockLength;
}

SEPointerSized SE_CALL HostInstance::callback(SEHostBlock* block, int32_t opcode, int32_t index,
                                              int32_t value, void* pointer, float) {
    // Nothing of the block is read before it is known to be a live one.
    const HostCall* during = CallScope::current();
    const HostInstance* calling = during != nullptr ? during->instance : nullptr;
    // The block is looked up by address alone, so even a pointer to freed memory can be refused
    // without reading it.
    if (liveBlocks().count(block) == 0) {
        noteCallbackFault(opcode, "with a block that is no open instance's");
        return 0;
    }
    if (callbacksOnlyInsideCalls && calling == nullptr) {
        noteCallbackFault(opcode, "outside every call the host made into the module");
        return 0;
    }
    // Catches a module that mixes up its instances: the block is live, but the call in progress on
    // this thread belongs to another one.
    if (callbacksOnlyInsideCalls && calling->block_ != block) {
        noteCallbackFault(opcode, "with the block of another instance than the one the host was calling");
        return 0;
    }
    HostInstance* const instance = static_cast<HostInstance*>(block->hostData);
    const SEPointerSized answered = instance->answer(opcode, index, value, pointer);
    // The observer hears only of requests that passed the checks; refused ones show up in
    // takeCallbackFaults instead.
    if (CallObserver* observer = instance->options_.observer) {
        observer->requestAnswered(HostRequest{opcode, index, value, pointer, answered}, during);
    }
    return answered;
}

SEPointerSized HostInstance::answer(int32_t opcode, int32_t index, int32_t value, void* pointer) {
    if (opcode == HostOpGetPinBuffer) {
        // Noted before the driver looks at the index, so requests for pins that do not exist are
        // recorded too.
        pinBufferRequests.push_back(index);
    }
    return driver_.answer(opcode, index, value, pointer, *this);
}

int32_t HostInstance::blockStartTime() {
    ++blockStartTimeRequests;
    // Stays the same for all requests within one process call, since process advances it only
    // afterwards.
    return clock;
}

void HostInstance::sendMidi(int32_t hostIndex, MidiMessageWord message, int32_t time) {
    // Messages are kept in the order sent, with the time just as the module gave it.
    sentMidi.push_back(SentMidi{hostIndex, message, time});
}

void HostInstance::processFunctionChanged() { ++processFunctionChanges; }

}  // namespace host
