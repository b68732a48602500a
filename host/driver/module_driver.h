// The part of driving a module instance that every host shares: the host
// pins worked out from the module's pin descriptions, each pin's default
// written into its variable, the setters by host index, the answers to the
// module's pin requests, and the order of the calls that start an instance.
//
// It allocates nothing and takes no lock: the pin table lives in storage
// its owner gives it, so that an LV2 plug-in can drive its module on the
// audio thread. host::HostInstance builds on it, and so does the LV2
// adapter.
#pragma once

#include <cstdint>

#include "se_records.h"

namespace host {

// The two exported entries of a module library: found in a loaded module
// file, or the library's own when the module code is linked in.
struct ModuleEntries {
    GetModulePropertiesFunction getModuleProperties = nullptr;
    MakeModuleFunction makeModule = nullptr;
};

// One host pin as the driver holds it.
struct DriverPin {
    int32_t datatype = 0;
    void* variable = nullptr;      // the module's own variable for the pin, or null
    const char* defaultText = nullptr;  // the pin's default as text, or null
    float* buffer = nullptr;       // an audio pin's host buffer, the answer of HostOpGetPinBuffer
    const char* text = nullptr;    // a text pin's bytes, as HostOpGetPinText hands them
    uint32_t textLength = 0;
    bool terminateText = true;     // whether the text is handed with a terminating zero
};

// What a host answers of the module's requests beyond its pins.
class HostAnswers {
public:
    // HostOpGetBlockStartTime.
    virtual int32_t blockStartTime() = 0;
    // HostOpSendMidi: the message the module sends on its MIDI pin, with
    // the time value it gives.
    virtual void sendMidi(int32_t hostIndex, MidiMessageWord message, int32_t time) = 0;
    // HostOpProcessFunctionChanged.
    virtual void processFunctionChanged() {}

protected:
    ~HostAnswers() = default;
};

class ModuleDriver {
public:
    // Drives the instance with `pins`, room for `capacity` host pins.
    ModuleDriver(DriverPin* pins, int32_t capacity) noexcept : pins_(pins), capacity_(capacity) {}

    // The pin table. Pins are added in declaration order: a skipped pin
    // (PinFlagNoRecord without PinFlagKeepRecord) takes no host index.
    // False when the table is full.
    void clearPins() noexcept { count_ = 0; }
    bool addDeclaredPin(const SEPinInfo& info) noexcept;
    // When the module's last declared pin has PinFlagAutoDuplicate, the host
    // pins up to `hostPinCount` are further instances of it, without a
    // variable, as the module's own open sets them up.
    void duplicateLastPin(const SEPinInfo& last, int32_t hostPinCount) noexcept;
    int32_t pinCount() const noexcept { return count_; }
    DriverPin* pin(int32_t hostIndex) noexcept {
        return hostIndex >= 0 && hostIndex < count_ ? &pins_[hostIndex] : nullptr;
    }
    // The pin's variable when the pin has `datatype`; otherwise null.
    void* variableOf(int32_t hostIndex, int32_t datatype) const noexcept;

    // Reads the module's pins through ModOpGetPinInfo into the table, each
    // from a cleared record, up to the first index the module answers 0 for.
    // False when they do not fit.
    bool describePins(SEHostBlock* block, int32_t hostPinCount) noexcept;

    // A pin's default text as a value: numbers as C reads them; for a bool,
    // "true" or any number but 0 is true.
    static bool boolDefault(const char* text) noexcept;
    // Writes the pin's default text (null reads as empty) into its
    // variable. An audio pin's variable is pointed at its buffer, whose
    // `bufferLength` samples all take the default.
    void writeDefault(int32_t hostIndex, int32_t bufferLength) noexcept;

    // Pin values by host index, written into the module's variable with the
    // datatype's width. A pin of another datatype or without a variable is
    // left alone.
    void setEnum(int32_t hostIndex, int16_t value) noexcept;
    void setBool(int32_t hostIndex, bool value) noexcept;
    void setInt(int32_t hostIndex, int32_t value) noexcept;
    void setFloat(int32_t hostIndex, float value) noexcept;
    void setAudio(int32_t hostIndex, const float* samples) noexcept;
    // The bytes a text pin hands over from now on; they stay the caller's.
    void setText(int32_t hostIndex, const char* text, uint32_t length, bool terminate = true) noexcept;

    // The host's answer to a request of the module's: HostOpGetPinCount
    // (the count given to reportPinCount when it is 0 or more, else the
    // table's), HostOpGetPinBuffer, HostOpGetPinText (1 when it copied the
    // text, 0 for a pin it does not know or no buffer), and through `host`
    // the block start time, the MIDI sent and the process function's
    // change. Every other opcode answers 0.
    SEPointerSized answer(int32_t opcode, int32_t index, int32_t value, void* pointer, HostAnswers& host) const;
    void reportPinCount(int32_t count) noexcept { reportedPinCount_ = count; }

    // The order in which a host starts an instance: ModOpSetSampleRate,
    // ModOpSetBlockSize, then ModOpOpen, after the pins' defaults.
    static void start(SEHostBlock* block, float sampleRate, int32_t blockSize) noexcept;
    // Events through the block's eventEntry.
    static void pinStatus(SEHostBlock* block, int32_t hostIndex, int32_t status) noexcept;
    static void midi(SEHostBlock* block, MidiMessageWord message) noexcept;

private:
    DriverPin* pins_;
    int32_t capacity_;
    int32_t count_ = 0;
    int32_t reportedPinCount_ = -1;
};

}  // namespace host
