// One module instance, driven through the module's binary interface the way
// the host drives it: created by makeModule, reached only through its
// SEHostBlock (dispatcher, process entry, event entry), answered through the
// host callback. The LV2 plug-ins stand on it as vargo stands on host/.
//
// Everything after open() is real-time safe: pin values are written into
// the module's variables, texts into fixed slots, and the host callback
// answers from what the instance holds.
#pragma once

#include <cstdint>

#include "fixed_text.h"
#include "se_records.h"

namespace lv2_adapter {

class SequenceWriter;

class HostedModule {
public:
    // The longest block the instance is run in.
    static constexpr int32_t maxBlockLength = 64;

    HostedModule() = default;
    HostedModule(const HostedModule&) = delete;
    HostedModule& operator=(const HostedModule&) = delete;
    ~HostedModule() { close(); }

    // Asks the library for its properties, creates the instance, describes its pins, writes each pin's default
    // into its variable, sets the sample rate and block length and sends
    // ModOpOpen. False when makeModule refused, the block is longer than
    // maxBlockLength or the module declares more
    // pins than are held here.
    bool open(float sampleRate, int32_t blockLength) noexcept;
    // Sends ModOpClose; the module's destructor runs inside it.
    void close() noexcept;

    void setEnum(int32_t hostIndex, int16_t value) noexcept;
    void setBool(int32_t hostIndex, bool value) noexcept;
    // Points an audio pin's variable at `samples`.
    void setAudio(int32_t hostIndex, const float* samples) noexcept;
    // Changes a text pin (cut to its 400 bytes) and reports it with
    // PinStatusUpdated.
    void setText(int32_t hostIndex, const char* text) noexcept;
    void midi(MidiMessageWord message) noexcept;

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
    struct Pin {
        int32_t datatype = 0;
        void* variable = nullptr;
        const char* defaultValue = nullptr;
        char text[fixedTextSize] = {};
    };

    static SEPointerSized SE_CALL callback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                           void* pointer, float floatValue) noexcept;
    SEPointerSized answer(int32_t opcode, int32_t index, int32_t value, void* pointer) noexcept;
    bool describePins() noexcept;
    void writeDefault(Pin& pin) noexcept;
    void* variableOf(int32_t hostIndex, int32_t datatype) noexcept;

    SEHostBlock* block_ = nullptr;
    Pin pins_[maxPins];
    int32_t pinCount_ = 0;
    int32_t blockStartFrame_ = 0;
    SequenceWriter* midiOut_ = nullptr;
};

}  // namespace lv2_adapter
