// The module instance of one plug-in, driven on host/'s driver core: made by
// the module's own makeModule, reached only through its SEHostBlock, its
// requests answered by the core, with the block's frame and the plug-in's
// MIDI output from here. The
// caller holds the library's exclusion around every call but the
// constructor's (library_exclusion.h).
//
// Everything after open() is real-time safe: pin values are written into
// the module's variables, texts into fixed slots, and the host callback
// answers from what the instance holds.
#pragma once

#include <cstdint>

#include "fixed_text.h"
#include "module_driver.h"

namespace lv2_adapter {

class SequenceWriter;

class ModuleInstance final : private host::HostAnswers {
public:
    // The longest block the instance is run in.
    static constexpr int32_t maxBlockLength = 64;

    ModuleInstance() noexcept = default;
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;
    ~ModuleInstance() { close(); }

    // Asks the library for its properties, creates the instance, reads its
    // pins, writes each pin's default and starts it at `sampleRate` in
    // blocks of `blockLength`. False when makeModule refused, the block is
    // longer than maxBlockLength or the module declares more pins than are
    // held here.
    bool open(const host::ModuleEntries& entries, float sampleRate, int32_t blockLength) noexcept;
    // Sends ModOpClose; the module's destructor runs inside it.
    void close() noexcept;

    host::ModuleDriver& pins() noexcept { return driver_; }
    // Changes a text pin (cut to its 400 bytes) and reports it with
    // PinStatusUpdated.
    void setText(int32_t hostIndex, const char* text) noexcept;
    void midi(MidiMessageWord message) noexcept { host::ModuleDriver::midi(block_, message); }

    // One process call, for the block whose first sample is at `offset` in
    // every audio pin's buffer; the module's MIDI goes out at frame
    // `outputFrame` of `midiOut`, which may be null.
    void process(int32_t offset, int32_t outputFrame, SequenceWriter* midiOut) noexcept {
        blockStartFrame_ = outputFrame;
        midiOut_ = midiOut;
        block_->processEntry(block_->module, offset);
    }

private:
    static constexpr int32_t maxPins = 16;

    static SEPointerSized SE_CALL callback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                           void* pointer, float floatValue) noexcept;
    int32_t blockStartTime() noexcept override;
    void sendMidi(int32_t hostIndex, MidiMessageWord message, int32_t time) noexcept override;

    SEHostBlock* block_ = nullptr;
    host::DriverPin pinTable_[maxPins];
    host::ModuleDriver driver_{pinTable_, maxPins};
    char texts_[maxPins][fixedTextSize] = {};
    // What an audio pin reads until the host connects its port.
    float silence_[maxPins][maxBlockLength] = {};
    int32_t blockStartFrame_ = 0;
    SequenceWriter* midiOut_ = nullptr;
};

}  // namespace lv2_adapter
