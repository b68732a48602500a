#include "module_instance.h"

#include <cstring>

#include "sequence_writer.h"

namespace lv2_adapter {

bool ModuleInstance::open(const host::ModuleEntries& entries, float sampleRate, int32_t blockLength) noexcept {
    if (blockLength <= 0 || blockLength > maxBlockLength) {
        return false;
    }
    // As the host does, the library is asked for its properties first: that
    // is when it writes its name, which its diagnostics lines begin with.
    SEModuleInfo properties{};
    entries.getModuleProperties(0, &properties);
    block_ = entries.makeModule(0, 1, &callback, this);
    if (block_ == nullptr) {
        return false;
    }
    if (!driver_.describePins(block_, maxPins)) {
        close();
        return false;
    }
    for (int32_t i = 0; i < driver_.pinCount(); ++i) {
        driver_.pin(i)->buffer = silence_[i];
        driver_.setText(i, texts_[i], 0);
    }
    for (int32_t i = 0; i < driver_.pinCount(); ++i) {
        driver_.writeDefault(i, maxBlockLength);
    }
    host::ModuleDriver::start(block_, sampleRate, blockLength);
    return true;
}

void ModuleInstance::close() noexcept {
    if (block_ != nullptr) {
        block_->dispatcherEntry(block_, ModOpClose, 0, 0, nullptr, 0.0f);
        block_ = nullptr;
    }
}

void ModuleInstance::setText(int32_t hostIndex, const char* text) noexcept {
    if (driver_.pin(hostIndex) == nullptr) {
        return;
    }
    char (&slot)[fixedTextSize] = texts_[hostIndex];
    const size_t length = strnlen(text, fixedTextSize - 1);
    std::memmove(slot, text, length);
    slot[length] = '\0';
    driver_.setText(hostIndex, slot, static_cast<uint32_t>(length));
    host::ModuleDriver::pinStatus(block_, hostIndex, PinStatusUpdated);
}

SEPointerSized SE_CALL ModuleInstance::callback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                                void* pointer, float) noexcept {
    if (block == nullptr || block->hostData == nullptr) {
        return 0;
    }
    return static_cast<ModuleInstance*>(block->hostData)->answer(opcode, index, value, pointer);
}

SEPointerSized ModuleInstance::answer(int32_t opcode, int32_t index, int32_t value, void* pointer) noexcept {
    bool handled = false;
    const SEPointerSized pinAnswer = driver_.answerPinRequest(opcode, index, value, pointer, handled);
    if (handled) {
        return pinAnswer;
    }
    switch (opcode) {
    case HostOpGetBlockStartTime:
        return blockStartFrame_;
    case HostOpSendMidi:
        if (midiOut_ != nullptr) {
            midiOut_->appendMidi(static_cast<int32_t>(reinterpret_cast<SEPointerSized>(pointer)), value);
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace lv2_adapter
