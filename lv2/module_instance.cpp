/*
 * Runs one module instance behind its SEHostBlock and lends it the memory its pins read. open()
 * must succeed before process() or midi(), which use the block without checking it. While it runs,
 * the module comes back through callback(), which finds the instance in hostData and lets the
 * driver answer; blockStartTime() and sendMidi() add the frame and the output that process()
 * stored.
 */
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
    // Defaults are written only once every pin has its own buffer and text slot.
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
    // The text may already lie in this slot, so the copy must allow overlap. One byte stays for
    // the terminator: of 450 bytes, 399 are kept.
    std::memmove(slot, text, length);
    slot[length] = '\0';
    driver_.setText(hostIndex, slot, static_cast<uint32_t>(length));
    host::ModuleDriver::pinStatus(block_, hostIndex, PinStatusUpdated);
}

SEPointerSized SE_CALL ModuleInstance::callback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                                void* pointer, float) noexcept {
    // Without hostData there is no instance to ask, so the request gets 0.
    if (block == nullptr || block->hostData == nullptr) {
        return 0;
    }
    auto* instance = static_cast<ModuleInstance*>(block->hostData);
    return instance->driver_.answer(opcode, index, value, pointer, *instance);
}

int32_t ModuleInstance::blockStartTime() noexcept { return blockStartFrame_; }

void ModuleInstance::sendMidi(int32_t, MidiMessageWord message, int32_t time) noexcept {
    if (midiOut_ != nullptr) {
        midiOut_->appendMidi(time, message);
    }
}

}  // namespace lv2_adapter
