#include "host_instance.h"

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// Enough for any module of this interface; guards against one that never
// stops answering ModOpGetPinInfo.
constexpr int32_t maxDeclaredPins = 4096;

std::string textAt(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

HostInstance::HostInstance(const ModuleEntries& entries, InstanceOptions options)
    : entries_(entries), options_(options) {
    if (entries_.makeModule != nullptr) {
        block_ = entries_.makeModule(0, 1, options_.withCallback ? &callback : nullptr, this);
    }
}

HostInstance::~HostInstance() {
    if (block_ != nullptr) {
        close();
    }
}

const std::vector<PinDescription>& HostInstance::describePins() {
    declared_.clear();
    hostPins_.clear();
    for (int32_t index = 0; index < maxDeclaredPins; ++index) {
        PinDescription pin;
        pin.declarationIndex = index;
        if (dispatch(ModOpGetPinInfo, index, 0, &pin.info) == 0) {
            break;
        }
        pin.name = textAt(pin.info.name);
        pin.defaultValue = textAt(pin.info.defaultValue);
        pin.extra = textAt(pin.info.extra);
        declared_.push_back(pin);
        if (!isSkippedPin(pin.info)) {
            hostPins_.push_back(HostPin{pin.info.datatype, pin.info.variable, pin.defaultValue, {}, true});
        }
    }
    if (!declared_.empty() && options_.pinCount > static_cast<int32_t>(hostPins_.size())) {
        const SEPinInfo& last = declared_.back().info;
        if (!isSkippedPin(last) && (last.flags & PinFlagAutoDuplicate) != 0) {
            hostPins_.resize(static_cast<size_t>(options_.pinCount), HostPin{last.datatype, nullptr, {}, {}, true});
        }
    }
    return declared_;
}

void HostInstance::open() {
    describePins();
    for (int32_t hostIndex = 0; hostIndex < hostPinCount(); ++hostIndex) {
        writeDefault(hostIndex);
    }
    dispatch(ModOpOpen);
}

SEPointerSized HostInstance::close() {
    const SEPointerSized result = dispatch(ModOpClose);
    block_ = nullptr;
    return result;
}

SEHostBlock* HostInstance::abandon() {
    SEHostBlock* block = block_;
    block_ = nullptr;
    return block;
}

SEPointerSized HostInstance::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                      float floatValue) {
    if (block_ == nullptr) {
        return 0;
    }
    return block_->dispatcherEntry(block_, opcode, index, value, pointer, floatValue);
}

void HostInstance::writeDefault(int32_t hostIndex) {
    const HostPin& pin = hostPins_[static_cast<size_t>(hostIndex)];
    const std::string& text = pin.defaultValue;
    switch (pin.datatype) {
    case PinTypeEnum:
        setEnum(hostIndex, static_cast<int16_t>(std::strtol(text.c_str(), nullptr, 10)));
        break;
    case PinTypeBool:
        setBool(hostIndex, text == "true" || text == "1");
        break;
    case PinTypeInt:
        setInt(hostIndex, static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
        break;
    case PinTypeFloat:
        setFloat(hostIndex, std::strtof(text.c_str(), nullptr));
        break;
    case PinTypeAudio:
        if (void* variable = variableOf(hostIndex, PinTypeAudio)) {
            float* buffer = audio(hostIndex);
            std::memcpy(variable, &buffer, sizeof buffer);
            setAudio(hostIndex, std::strtof(text.c_str(), nullptr));
        }
        break;
    default:
        break;
    }
}

void* HostInstance::variableOf(int32_t hostIndex, int32_t datatype) const {
    if (hostIndex < 0 || hostIndex >= hostPinCount()) {
        return nullptr;
    }
    const HostPin& pin = hostPins_[static_cast<size_t>(hostIndex)];
    return pin.datatype == datatype ? pin.variable : nullptr;
}

void HostInstance::setEnum(int32_t hostIndex, int16_t value) {
    if (void* variable = variableOf(hostIndex, PinTypeEnum)) {
        std::memcpy(variable, &value, sizeof value);
    }
}

void HostInstance::setBool(int32_t hostIndex, bool value) {
    if (void* variable = variableOf(hostIndex, PinTypeBool)) {
        const uint8_t byte = value ? 1 : 0;
        std::memcpy(variable, &byte, sizeof byte);
    }
}

void HostInstance::setInt(int32_t hostIndex, int32_t value) {
    if (void* variable = variableOf(hostIndex, PinTypeInt)) {
        std::memcpy(variable, &value, sizeof value);
    }
}

void HostInstance::setFloat(int32_t hostIndex, float value) {
    if (void* variable = variableOf(hostIndex, PinTypeFloat)) {
        std::memcpy(variable, &value, sizeof value);
    }
}

float* HostInstance::audio(int32_t hostIndex) {
    std::vector<float>& buffer = buffers_[hostIndex];
    if (buffer.empty()) {
        buffer.assign(static_cast<size_t>(options_.bufferLength), 0.0f);
    }
    return buffer.data();
}

void HostInstance::setAudio(int32_t hostIndex, float value) {
    float* samples = audio(hostIndex);
    for (int32_t i = 0; i < options_.bufferLength; ++i) {
        samples[i] = value;
    }
}

void HostInstance::setText(int32_t hostIndex, const std::string& text) {
    if (hostIndex >= 0 && hostIndex < hostPinCount()) {
        hostPins_[static_cast<size_t>(hostIndex)].text = text;
        hostPins_[static_cast<size_t>(hostIndex)].terminateText = true;
    }
    pinStatus(hostIndex, PinStatusUpdated);
}

void HostInstance::setUnterminatedText(int32_t hostIndex, const std::string& bytes) {
    if (hostIndex >= 0 && hostIndex < hostPinCount()) {
        hostPins_[static_cast<size_t>(hostIndex)].text = bytes;
        hostPins_[static_cast<size_t>(hostIndex)].terminateText = false;
    }
    pinStatus(hostIndex, PinStatusUpdated);
}

void HostInstance::pinStatus(SEPointerSized hostIndex, int32_t status) {
    SEHostEvent pinEvent{};
    pinEvent.type = EventPinStatus;
    pinEvent.value = status;
    pinEvent.pinOrOperation = hostIndex;
    event(pinEvent);
}

void HostInstance::midi(MidiMessageWord message, int32_t firstWord, uint16_t extraWord) {
    SEHostEvent midiEvent{};
    midiEvent.firstWord = firstWord;
    midiEvent.type = EventMidi;
    midiEvent.value = message;
    midiEvent.extraWord = extraWord;
    event(midiEvent);
}

void HostInstance::call(EventOperation operation) {
    SEHostEvent callEvent{};
    callEvent.type = EventCall;
    callEvent.pinOrOperation = reinterpret_cast<SEPointerSized>(operation);
    event(callEvent);
}

void HostInstance::event(SEHostEvent& hostEvent) {
    if (block_ != nullptr) {
        block_->eventEntry(block_->module, &hostEvent);
    }
}

void HostInstance::process(int32_t offset) {
    if (block_ == nullptr) {
        return;
    }
    block_->processEntry(block_->module, offset);
    clock += options_.blockLength;
}

SEPointerSized SE_CALL HostInstance::callback(SEHostBlock* block, int32_t opcode, int32_t index,
                                              int32_t value, void* pointer, float) {
    return static_cast<HostInstance*>(block->hostData)->answer(opcode, index, value, pointer);
}

SEPointerSized HostInstance::answer(int32_t opcode, int32_t index, int32_t value, void* pointer) {
    switch (opcode) {
    case HostOpGetBlockStartTime:
        ++blockStartTimeRequests;
        return clock;
    case HostOpSendMidi:
        sentMidi.push_back(SentMidi{index, value,
                                    static_cast<int32_t>(reinterpret_cast<SEPointerSized>(pointer))});
        return 0;
    case HostOpGetPinBuffer:
        pinBufferRequests.push_back(index);
        return reinterpret_cast<SEPointerSized>(audio(index));
    case HostOpGetPinCount:
        return options_.pinCount >= 0 ? options_.pinCount : hostPinCount();
    case HostOpGetPinText:
        return copyPinText(index, value, pointer);
    case HostOpProcessFunctionChanged:
        ++processFunctionChanges;
        return 0;
    default:
        return 0;
    }
}

SEPointerSized HostInstance::copyPinText(int32_t hostIndex, int32_t capacity, void* buffer) const {
    if (buffer == nullptr || capacity <= 0 || hostIndex < 0 || hostIndex >= hostPinCount()) {
        return 0;
    }
    const HostPin& pin = hostPins_[static_cast<size_t>(hostIndex)];
    char* target = static_cast<char*>(buffer);
    const size_t room = static_cast<size_t>(capacity) - (pin.terminateText ? 1 : 0);
    const size_t length = pin.text.size() < room ? pin.text.size() : room;
    std::memcpy(target, pin.text.data(), length);
    if (pin.terminateText) {
        target[length] = '\0';
    }
    return 1;
}

}  // namespace host
