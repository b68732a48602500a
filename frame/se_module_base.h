// The module side of the interface: the base class of every instance and the
// pin record that ties a host pin to the variable holding its value.
#pragma once

#include "se_records.h"

class SEModule_base;

// One host pin of an instance. Set up by SEModule_base::open; a record that
// open leaves blank has no owner and no variable.
class SEPin {
public:
    virtual ~SEPin() = default;

    // Sends a MIDI message on this pin with the given time value. Sends
    // nothing when the record is blank or its owner has no host callback.
    // Real-time safe.
    void sendMidi(int32_t time, MidiMessageWord message) const;

    // The pin's value when the module keeps no variable for it, in the width
    // its datatype gives.
    union StorageCell {
        int16_t enumValue;
        uint8_t boolValue;
        float floatValue;
        int32_t intValue;
        float* audioBuffer;
    };

    void* variable = nullptr;         // the module's variable, the storage cell, or null
    SEModule_base* owner = nullptr;   // the instance the record belongs to; null when blank
    int32_t index = 0;                // host index, equal to the record's place in the table
    int32_t status = 0;               // last delivered status; PinStatusUpdated only during its notice
    int32_t datatype = 0;             // PinType
    StorageCell cell{};
};

// Base of both modules' `Module` classes. Owns the instance's SEHostBlock and
// pin table, answers the dispatcher and events, and wraps the host requests.
//
// The host reaches an instance only through its block: the static entries in
// the block check what the host hands over and then call the virtual
// operations below. No virtual operation runs after ModOpClose.
class SEModule_base {
public:
    SEModule_base(HostCallback callback, void* hostData) noexcept;
    SEModule_base(const SEModule_base&) = delete;
    SEModule_base& operator=(const SEModule_base&) = delete;

    // Virtual operations, in their declared order. A module overrides those it
    // needs; the base versions do nothing unless said otherwise. The rules of
    // each call (its thread, its order, what it may ask of the host) are the
    // interface's: interface/se_records.h and interface/se_codes.h.

    virtual ~SEModule_base();  // releases the pin table; runs inside ModOpClose
    // A pin's status was delivered; `pin->status` holds it during the call.
    // A control call: a module MAY fetch the pin's text and open files here.
    virtual void pinStatusChanged(SEPin* pin);
    // Carries out one event of the host (pin status, MIDI, operation call).
    virtual void handleEvent(SEHostEvent* event);
    // Carries out one ModOp request. ModOpClose destroys the instance.
    virtual SEPointerSized dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                    float floatValue);
    // Builds the pin table. A module's own open MUST call it first and then
    // install its process function.
    virtual void open();
    virtual void close();
    // Holds its place in the order of the virtual operations; nothing in the
    // interface reaches it, and a module has no reason to override it.
    virtual void reservedHook(int32_t first, int32_t second);
    // Store the value behind the block, where the host reads it (SEHostBlock).
    // ModOpSetSampleRate and ModOpSetBlockSize MAY come at any time: an
    // override MUST still store the value there.
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(int32_t size);
    virtual float sampleRate();
    virtual int32_t blockSize();
    // Fills `info` for declared pin `index` and answers true; answers false
    // and writes nothing for every other index. The answer for one index
    // MUST NOT change between calls.
    virtual bool describePin(int32_t index, SEPinInfo* info);
    // Hold their places in the order of the virtual operations and answer
    // false; nothing in the interface reaches them.
    virtual bool reservedQueryA(int32_t value);
    virtual bool reservedQueryB(int32_t value);
    virtual void notify();
    virtual void notifyValue(int32_t value);
    // One incoming MIDI message (EventMidi). A real-time call: an override
    // MUST NOT allocate, lock, wait, open a file or start a thread.
    virtual void midiIn(int32_t firstWord, MidiMessageWord message, uint16_t extraWord);
    virtual void passThrough(int32_t value, int32_t index, void* pointer);

    // The block that makeModule hands to the host.
    SEHostBlock* hostBlock() noexcept { return &block_; }

    // Sends a request to the host with this instance's block; answers 0 and
    // sends nothing without a host callback.
    // Inline, as are the two below: the process functions call them on
    // every note they send.
    SEPointerSized hostCall(int32_t opcode, int32_t index, int32_t value, void* pointer,
                            float floatValue) noexcept {
        if (hostCallback_ == nullptr) {
            return 0;
        }
        return hostCallback_(&block_, opcode, index, value, pointer, floatValue);
    }

    // The host's time value for the current block. Real-time safe.
    int32_t blockStartTime() noexcept {
        return static_cast<int32_t>(hostCall(HostOpGetBlockStartTime, 0, 0, nullptr, 0.0f));
    }

    // The record of host pin `hostIndex`, or null when the table has none.
    SEPin* pin(int32_t hostIndex) noexcept {
        if (hostIndex < 0 || hostIndex >= pinCount_) {
            return nullptr;
        }
        return &pinTable_[hostIndex];
    }
    int32_t pinCount() const noexcept { return pinCount_; }

protected:
    // Installs the function the host calls for each block and tells the host
    // when it differs from the current one.
    void setProcessFunction(const ProcessRecord& record) noexcept;

private:
    static SEPointerSized SE_CALL dispatcherEntry(SEHostBlock* block, int32_t opcode, int32_t index,
                                                  int32_t value, void* pointer,
                                                  float floatValue) noexcept;
    static void SE_CALL eventEntry(void* module, SEHostEvent* event) noexcept;
    static void SE_CALL doNothingProcess(void* module, int32_t offset) noexcept;

    void deliverPinStatus(SEPointerSized hostIndex, int32_t status);
    void setUpPin(SEPin& record, int32_t hostIndex, int32_t datatype, void* variable);
    void releasePinTable() noexcept;

    HostCallback hostCallback_;
    SEHostBlock block_;
    // The sample rate and block size lie directly behind the block.
    float sampleRate_;
    int32_t blockSize_;
    SEPin* pinTable_ = nullptr;
    int32_t pinCount_ = 0;
    ProcessRecord processRecord_;
};

inline void SEPin::sendMidi(int32_t time, MidiMessageWord message) const {
    if (owner == nullptr) {
        return;
    }
    owner->hostCall(HostOpSendMidi, index, message, reinterpret_cast<void*>(static_cast<SEPointerSized>(time)),
                    0.0f);
}
