/*
 * Keeps the table of a module's host pins in storage lent by the owner, and turns host-side values
 * into writes to the module's own variables. describePins fills the table from the module's
 * answers; writeDefault and the setters then reach a variable by host index and datatype. Text and
 * audio stay in the caller's memory, with only pointers kept here, and the module fetches them
 * through answer. The static helpers at the end send the starting calls and the events straight to
 * the block.
 */
#include "module_driver.h"

#include <cstdlib>
#include <cstring>

namespace host {

// With three declared pins of which the second is skipped, the third gets host index 1, so
// declaration indexes and host indexes drift apart. A skipped pin counts as success even when the
// table is full.
bool ModuleDriver::addDeclaredPin(const SEPinInfo& info) noexcept {
    if (isSkippedPin(info)) {
        return true;
    }
    if (count_ == capacity_) {
        return false;
    }
    // Only the pointer to the default text is stored, so that text has to stay valid until
    // writeDefault has read it, or be replaced through pin().
    pins_[count_++] = DriverPin{info.datatype, info.variable, info.defaultValue, nullptr, nullptr, 0, true};
    return true;
}

// The target is a total, not a number of copies: with 3 pins in the table and a hostPinCount of 5,
// two are added, and with 3 or less none. Unlike addDeclaredPin, a full table ends the filling
// without a report.
void ModuleDriver::duplicateLastPin(const SEPinInfo& last, int32_t hostPinCount) noexcept {
    if (isSkippedPin(last) || (last.flags & PinFlagAutoDuplicate) == 0) {
        return;
    }
    while (count_ < hostPinCount && count_ < capacity_) {
        pins_[count_++] = DriverPin{last.datatype, nullptr, nullptr, nullptr, nullptr, 0, true};
    }
}

// When the table overflows, the pins added so far stay in it.
bool ModuleDriver::describePins(SEHostBlock* block, int32_t hostPinCount) noexcept {
    clearPins();
    SEPinInfo last{};
    bool any = false;
    for (int32_t index = 0;; ++index) {
        // A new record for each pin keeps a field the module leaves unset from carrying over the
        // previous pin's value.
        SEPinInfo info{};
        if (block->dispatcherEntry(block, ModOpGetPinInfo, index, 0, &info, 0.0f) == 0) {
            break;
        }
        if (!addDeclaredPin(info)) {
            return false;
        }
        // This is the last declared pin even if it was skipped; duplicateLastPin then adds
        // nothing, whatever flags the pin before it has.
        last = info;
        any = true;
    }
    if (any) {
        duplicateLastPin(last, hostPinCount);
    }
    return true;
}

// The datatype check protects the module's memory: setInt on an enum pin would otherwise write
// four bytes where the driver writes two.
void* ModuleDriver::variableOf(int32_t hostIndex, int32_t datatype) const noexcept {
    if (hostIndex < 0 || hostIndex >= count_ || pins_[hostIndex].datatype != datatype) {
        return nullptr;
    }
    return pins_[hostIndex].variable;
}

// Only the exact lower-case word counts; other text goes by its leading integer. So "1" and "2x"
// are true, while "0.5", "True" and the empty text are false.
bool ModuleDriver::boolDefault(const char* text) noexcept {
    return std::strcmp(text, "true") == 0 || std::strtol(text, nullptr, 10) != 0;
}

void ModuleDriver::writeDefault(int32_t hostIndex, int32_t bufferLength) noexcept {
    if (hostIndex < 0 || hostIndex >= count_) {
        return;
    }
    DriverPin& pin = pins_[hostIndex];
    const char* value = pin.defaultText != nullptr ? pin.defaultText : "";
    switch (pin.datatype) {
    case PinTypeEnum:
        setEnum(hostIndex, static_cast<int16_t>(std::strtol(value, nullptr, 10)));
        break;
    case PinTypeBool:
        setBool(hostIndex, boolDefault(value));
        break;
    case PinTypeInt:
        setInt(hostIndex, static_cast<int32_t>(std::strtol(value, nullptr, 10)));
        break;
    case PinTypeFloat:
        setFloat(hostIndex, std::strtof(value, nullptr));
        break;
    case PinTypeAudio:
        if (pin.variable != nullptr && pin.buffer != nullptr) {
            const float sample = std::strtof(value, nullptr);
            // The buffer is filled before the variable points at it, so the module finds the
            // default in every sample.
            for (int32_t i = 0; i < bufferLength; ++i) {
                pin.buffer[i] = sample;
            }
            setAudio(hostIndex, pin.buffer);
        }
        break;
    // Text pins have no value to write here; their bytes go through setText and HostOpGetPinText.
    default:
        break;
    }
}

void ModuleDriver::setEnum(int32_t hostIndex, int16_t value) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeEnum)) {
        std::memcpy(variable, &value, sizeof value);
    }
}

void ModuleDriver::setBool(int32_t hostIndex, bool value) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeBool)) {
        // The pin is written as one byte of 0 or 1, whatever size the compiler gives bool.
        const uint8_t byte = value ? 1 : 0;
        std::memcpy(variable, &byte, sizeof byte);
    }
}

void ModuleDriver::setInt(int32_t hostIndex, int32_t value) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeInt)) {
        std::memcpy(variable, &value, sizeof value);
    }
}

void ModuleDriver::setFloat(int32_t hostIndex, float value) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeFloat)) {
        std::memcpy(variable, &value, sizeof value);
    }
}

void ModuleDriver::setAudio(int32_t hostIndex, const float* samples) noexcept {
    if (void* variable = variableOf(hostIndex, PinTypeAudio)) {
        // This copies the pointer, not the samples, so the buffer must live as long as the module
        // may read or write through it.
        std::memcpy(variable, &samples, sizeof samples);
    }
}

// Nothing reaches the module here: it gets the bytes when it next asks for them, so a caller
// announces a change with pinStatus afterwards.
void ModuleDriver::setText(int32_t hostIndex, const char* text, uint32_t length, bool terminate) noexcept {
    if (DriverPin* target = pin(hostIndex)) {
        target->text = text;
        target->textLength = length;
        target->terminateText = terminate;
    }
}

SEPointerSized ModuleDriver::answer(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                   HostAnswers& host) const {
    switch (opcode) {
    case HostOpGetBlockStartTime:
        return host.blockStartTime();
    case HostOpSendMidi:
        // For this opcode the pointer argument carries the time as a number and is never
        // dereferenced.
        host.sendMidi(index, value, static_cast<int32_t>(reinterpret_cast<SEPointerSized>(pointer)));
        return 0;
    case HostOpProcessFunctionChanged:
        host.processFunctionChanged();
        return 0;
    case HostOpGetPinCount:
        return reportedPinCount_ >= 0 ? reportedPinCount_ : count_;
    case HostOpGetPinBuffer:
        return index >= 0 && index < count_ ? reinterpret_cast<SEPointerSized>(pins_[index].buffer) : 0;
    case HostOpGetPinText: {
        if (pointer == nullptr || value <= 0 || index < 0 || index >= count_) {
            return 0;
        }
        const DriverPin& source = pins_[index];
        char* target = static_cast<char*>(pointer);
        // With a value of 4, the text "kick" is handed over as "kic" and a zero, or as all four
        // bytes when unterminated. The check above for a positive value keeps this subtraction
        // from wrapping below zero. The answer is 1 even when the text was cut.
        const size_t room = static_cast<size_t>(value) - (source.terminateText ? 1 : 0);
        const size_t length = source.textLength < room ? source.textLength : room;
        // An empty text may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (length > 0) {
            std::memcpy(target, source.text, length);
        }
        if (source.terminateText) {
            target[length] = '\0';
        }
        return 1;
    }
    default:
        return 0;
    }
}

// The module's answers to the three calls are dropped, so a caller learns nothing here of a failed
// open.
void ModuleDriver::start(SEHostBlock* block, float sampleRate, int32_t blockSize) noexcept {
    block->dispatcherEntry(block, ModOpSetSampleRate, 0, 0, nullptr, sampleRate);
    block->dispatcherEntry(block, ModOpSetBlockSize, 0, blockSize, nullptr, 0.0f);
    block->dispatcherEntry(block, ModOpOpen, 0, 0, nullptr, 0.0f);
}

void ModuleDriver::pinStatus(SEHostBlock* block, int32_t hostIndex, int32_t status) noexcept {
    SEHostEvent event{};
    event.type = EventPinStatus;
    event.value = status;
    event.pinOrOperation = hostIndex;
    // The event entry takes the module pointer, while the dispatcher takes the block. The record
    // lies on the stack and is gone once this returns.
    block->eventEntry(block->module, &event);
}

void ModuleDriver::midi(SEHostBlock* block, MidiMessageWord message) noexcept {
    SEHostEvent event{};
    event.type = EventMidi;
    event.value = message;
    block->eventEntry(block->module, &event);
}

}  // namespace host
