/*
 * Plays the host's part towards one module instance. open() creates it and copies its pin
 * descriptions into pins_; the setters then write straight into the module's variables or send it
 * events, and close() ends it. A host index is a position in pins_. While the module runs, its
 * requests come back through callback() and are answered from pins_ and from what process() last
 * stored.
 */
#include "hosted_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sequence_writer.h"

SE_EXPORT int32_t SE_CALL getModuleProperties(int32_t index, SEModuleInfo* info) noexcept;
SE_EXPORT SEHostBlock* SE_CALL makeModule(int32_t index, int32_t value, HostCallback callback,
                                          void* hostData) noexcept;

namespace lv2_adapter {
namespace {

// What an audio pin without a variable of the module's own reads: silence
// for a whole block.
float silentBlock[HostedModule::maxBlockLength];

}  // namespace

bool HostedModule::open(float sampleRate, int32_t blockLength) noexcept {
    if (blockLength <= 0 || blockLength > maxBlockLength) {
        return false;
    }
    // As the host does, the library is asked for its properties first: that
    // is when it writes its name, which its diagnostics lines begin with.
    SEModuleInfo properties{};
    getModuleProperties(0, &properties);
    block_ = makeModule(0, 1, &callback, this);
    if (block_ == nullptr) {
        return false;
    }
    if (!describePins()) {
        close();
        return false;
    }
    for (int32_t i = 0; i < pinCount_; ++i) {
        writeDefault(pins_[i]);
    }
    // ModOpOpen comes last, so the module opens with its pin values, sample rate and block size
    // already in place.
    block_->dispatcherEntry(block_, ModOpSetSampleRate, 0, 0, nullptr, sampleRate);
    block_->dispatcherEntry(block_, ModOpSetBlockSize, 0, blockLength, nullptr, 0.0f);
    block_->dispatcherEntry(block_, ModOpOpen, 0, 0, nullptr, 0.0f);
    return true;
}

void HostedModule::close() noexcept {
    if (block_ != nullptr) {
        block_->dispatcherEntry(block_, ModOpClose, 0, 0, nullptr, 0.0f);
        block_ = nullptr;
    }
}

bool HostedModule::describePins() noexcept {
    pinCount_ = 0;
    for (int32_t index = 0;; ++index) {
        SEPinInfo info{};
        if (block_->dispatcherEntry(block_, ModOpGetPinInfo, index, 0, &info, 0.0f) == 0) {
            return true;
        }
        // A skipped pin uses up a declared index but no slot: if declared pin 1 of 0, 1 and 2 is
        // skipped, pin 2 becomes host pin 1.
        if (isSkippedPin(info)) {
            continue;
        }
        if (pinCount_ == maxPins) {
            return false;
        }
        Pin& pin = pins_[pinCount_++];
        pin.datatype = info.datatype;
        pin.variable = info.variable;
        pin.defaultValue = info.defaultValue;
    }
}

void HostedModule::writeDefault(Pin& pin) noexcept {
    // A missing default, or one without leading digits, counts as 0; "true" is recognised apart,
    // for Bool pins only.
    const long value = pin.defaultValue != nullptr ? std::strtol(pin.defaultValue, nullptr, 10) : 0;
    const bool isTrue = pin.defaultValue != nullptr && std::strcmp(pin.defaultValue, "true") == 0;
    if (pin.variable == nullptr) {
        return;
    }
    switch (pin.datatype) {
    case PinTypeEnum: {
        const int16_t enumValue = static_cast<int16_t>(value);
        std::memcpy(pin.variable, &enumValue, sizeof enumValue);
        break;
    }
    case PinTypeBool: {
        const uint8_t boolValue = isTrue || value != 0 ? 1 : 0;
        std::memcpy(pin.variable, &boolValue, sizeof boolValue);
        break;
    }
    case PinTypeAudio: {
        // The variable holds an address, so the pointer is copied, not the samples.
        const float* samples = silentBlock;
        std::memcpy(pin.variable, &samples, sizeof samples);
        break;
    }
    default:
        break;
    }
}

// Null for an index out of range, a pin of another datatype or one without a variable; the setters
// then do nothing.
void* HostedModule::variableOf(int32_t hostIndex, int32_t datatype) noexcept {
    if (hostIndex < 0 || hostIndex >= pinCount_ || pins_[hostIndex].datatype != datatype) {
        return nullptr;
    }
    return pins_[hostIndex].variable;
}

void HostedModule::setEnum(int32_t hostIndex, int16_t value) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeEnum)) {
        std::memcpy(variable, &value, sizeof value);
    }
}

void HostedModule::setBool(int32_t hostIndex, bool value) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeBool)) {
        const uint8_t byte = value ? 1 : 0;
        std::memcpy(variable, &byte, sizeof byte);
    }
}

// Only the address is stored: the samples must stay valid for the process calls that read them.
void HostedModule::setAudio(int32_t hostIndex, const float* samples) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeAudio)) {
        std::memcpy(variable, &samples, sizeof samples);
    }
}

void HostedModule::setText(int32_t hostIndex, const char* text) noexcept {
    if (hostIndex < 0 || hostIndex >= pinCount_ || pins_[hostIndex].datatype != PinTypeText) {
        return;
    }
    // The slot is filled before the event goes out, because the event carries only the pin index:
    // the module fetches the text with HostOpGetPinText, which answer() serves from this slot.
    char (&slot)[fixedTextSize] = pins_[hostIndex].text;
    std::strncpy(slot, text, fixedTextSize - 1);
    slot[fixedTextSize - 1] = '\0';
    SEHostEvent event{};
    event.type = EventPinStatus;
    event.value = PinStatusUpdated;
    event.pinOrOperation = hostIndex;
    block_->eventEntry(block_->module, &event);
}

void HostedModule::midi(MidiMessageWord message) noexcept {
    SEHostEvent event{};
    event.type = EventMidi;
    event.value = message;
    block_->eventEntry(block_->module, &event);
}

// A plain function pointer carries no object; hostData, which open() gave to makeModule as `this`,
// leads back to it.
SEPointerSized SE_CALL HostedModule::callback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                              void* pointer, float) noexcept {
    if (block == nullptr || block->hostData == nullptr) {
        return 0;
    }
    return static_cast<HostedModule*>(block->hostData)->answer(opcode, index, value, pointer);
}

SEPointerSized HostedModule::answer(int32_t opcode, int32_t index, int32_t value, void* pointer) noexcept {
    switch (opcode) {
    case HostOpGetBlockStartTime:
        // The time is process()'s outputFrame, so times the module derives from it are frames of
        // the MIDI output.
        return blockStartFrame_;
    case HostOpSendMidi:
        if (midiOut_ != nullptr) {
            // The pointer slot carries the event's time as a number, not an address.
            midiOut_->appendMidi(static_cast<int32_t>(reinterpret_cast<SEPointerSized>(pointer)), value);
        }
        return 0;
    case HostOpGetPinBuffer:
        return reinterpret_cast<SEPointerSized>(silentBlock);
    case HostOpGetPinCount:
        return pinCount_;
    case HostOpGetPinText:
        if (pointer != nullptr && value > 0 && index >= 0 && index < pinCount_) {
            const char* text = pins_[index].text;
            char* target = static_cast<char*>(pointer);
            // One byte is kept for the terminator: a capacity of 400 takes up to 399 bytes of
            // text, and a capacity of 1 gives an empty text. The test for value > 0 keeps this
            // subtraction from wrapping.
            const size_t room = static_cast<size_t>(value) - 1;
            const size_t length = std::min(std::strlen(text), room);
            std::memcpy(target, text, length);
            target[length] = '\0';
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace lv2_adapter
