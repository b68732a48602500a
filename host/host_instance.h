// One module instance driven the way the host drives it: created through
// makeModule, reached only through its SEHostBlock, answered through the
// host callback, and watched, when asked, by a CallObserver. The validator,
// vargo, the tests and the benchmarks use it. The pin table, the defaults,
// the setters and the answers to the pin requests are the driver core's
// (module_driver.h), which the LV2 plug-ins run on too; this adds the
// guarded pin reading, the observer, the host's buffers and texts and the
// record of what the module asked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "call_observer.h"
#include "module_driver.h"
#include "module_file.h"
#include "pin_description.h"

namespace host {

// A MIDI message the module sent with HostOpSendMidi.
struct SentMidi {
    int32_t pin = 0;
    MidiMessageWord message = 0;
    int32_t time = 0;
};

struct InstanceOptions {
    bool withCallback = true;  // hand makeModule a host callback, or null
    int32_t pinCount = -1;     // answer to HostOpGetPinCount; -1: as many host pins as declared
    int32_t bufferLength = 1024;  // samples in each audio buffer
    int32_t blockLength = 64;     // samples the block clock advances per process call
    CallObserver* observer = nullptr;  // sees every call into the instance and its requests
};

// Calls the module made to the host callback out of turn: with a block that
// is no open instance's (one already closed, say) and, once required below,
// outside every call the host made into the module, from another thread, or
// with another instance's block. Such a call is answered 0 and never reaches
// an instance; this hands over what was noted since the last time, and
// forgets it.
std::vector<std::string> takeCallbackFaults();

// Whether the callback answers only inside the host's calls into the
// instance whose block it is given, as a host may require. Off at first, so
// that tests can drive a module's own requests directly.
void requireCallbacksInsideCalls(bool required);

class HostInstance final : private HostAnswers {
public:
    explicit HostInstance(const ModuleEntries& entries, InstanceOptions options = {});
    ~HostInstance();  // closes the instance if it is still there
    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;

    // False when makeModule refused.
    bool created() const { return block_ != nullptr; }
    // The instance's block; null once closed.
    SEHostBlock* block() const { return block_; }

    // Asks ModOpGetPinInfo for declaration index 0, 1, ... until the module
    // answers 0, and works out the host pins from the answers. A module that
    // writes outside a record, or never stops, leaves the pins described
    // before, and pinFault() says what it did.
    const std::vector<PinDescription>& describePins();
    const std::string& pinFault() const { return pinFault_; }
    // Describes the pins, writes each pin's default value (and each audio
    // pin's buffer address) into its variable, then sends ModOpOpen.
    void open();
    // Sends ModOpClose and forgets the block. Answers the module's answer.
    SEPointerSized close();
    // Forgets the instance without closing it, as a host that ends abruptly
    // would; answers its block.
    SEHostBlock* abandon();
    SEPointerSized dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0,
                            void* pointer = nullptr, float floatValue = 0.0f);

    // Pin values by host index, written into the module's variables with the
    // datatype's width. A pin without a variable is left alone.
    int32_t hostPinCount() const { return driver_.pinCount(); }
    void setEnum(int32_t hostIndex, int16_t value);
    void setBool(int32_t hostIndex, bool value);
    void setInt(int32_t hostIndex, int32_t value);
    void setFloat(int32_t hostIndex, float value);
    // The host's sample buffer of a pin, bufferLength samples long.
    float* audio(int32_t hostIndex);
    int32_t bufferLength() const { return options_.bufferLength; }
    // The samples the block clock advances per process call.
    int32_t blockLength() const { return options_.blockLength; }
    void setAudio(int32_t hostIndex, float value);  // every sample of the buffer
    // Changes a text pin and reports it with PinStatusUpdated.
    void setText(int32_t hostIndex, const std::string& text);
    // Changes a text pin to bytes delivered without a terminating zero, then
    // reports it with PinStatusUpdated.
    void setUnterminatedText(int32_t hostIndex, const std::string& bytes);

    // Events through the block's eventEntry.
    void pinStatus(SEPointerSized hostIndex, int32_t status);
    void midi(MidiMessageWord message, int32_t firstWord = 0, uint16_t extraWord = 0);
    void call(EventOperation operation);
    void event(SEHostEvent& event);

    // Runs one block through the block's processEntry, then advances the
    // block clock by blockLength.
    void process(int32_t offset = 0);

    // What the module asked of the host.
    std::vector<SentMidi> sentMidi;
    int processFunctionChanges = 0;
    int blockStartTimeRequests = 0;
    std::vector<int32_t> pinBufferRequests;  // host indices, in request order
    int32_t clock = 0;                       // answer of HostOpGetBlockStartTime

private:
    // What the host keeps of a pin beside the driver's table.
    struct HostPin {
        std::string defaultValue;
        std::string text;
    };

    class CallScope;
    HostCall hostCall(CallEntry entry, int32_t code, int32_t index, const void* record);

    static SEPointerSized SE_CALL callback(SEHostBlock* block, int32_t opcode, int32_t index,
                                           int32_t value, void* pointer, float floatValue);
    SEPointerSized answer(int32_t opcode, int32_t index, int32_t value, void* pointer);
    int32_t blockStartTime() override;
    void sendMidi(int32_t hostIndex, MidiMessageWord message, int32_t time) override;
    void processFunctionChanged() override;
    void changeText(int32_t hostIndex, const std::string& bytes, bool terminate);

    ModuleEntries entries_;
    InstanceOptions options_;
    SEHostBlock* block_ = nullptr;
    std::vector<PinDescription> declared_;
    std::string pinFault_;
    std::vector<HostPin> hostPins_;
    std::vector<DriverPin> driverPins_;
    ModuleDriver driver_{nullptr, 0};
    std::map<int32_t, std::vector<float>> buffers_;
    // The record pinStatus(), midi() and call() lend, reused by each: a
    // module that keeps its address reads the host's next event, as with a
    // host that reuses its records, and only the records a check lends on
    // a page of their own fault when kept.
    SEHostEvent eventRecord_{};
};

}  // namespace host
