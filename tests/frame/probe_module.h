// A module on the frame whose declared pins a test chooses and which records
// every call it receives. It is linked into the frame tests in place of a
// module library, so the test reaches it through the real entry points.
#pragma once

#include <string>
#include <vector>

#include "se_module_base.h"

SE_EXPORT int32_t SE_CALL getModuleProperties(int32_t index, SEModuleInfo* info) noexcept;
SE_EXPORT SEHostBlock* SE_CALL makeModule(int32_t index, int32_t value, HostCallback callback,
                                          void* hostData) noexcept;

namespace probe {

struct DeclaredPin {
    int32_t datatype = PinTypeInt;
    int32_t flags = 0;
    bool withVariable = true;
};

// The pins every probe instance declares, in declaration order.
extern std::vector<DeclaredPin> declaredPins;
// Every call the probe instances received, as short texts ("open",
// "describePin 3", "pinStatusChanged 2 1", ...), in order.
extern std::vector<std::string> calls;

void reset();

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;
    ~Module() override;

    void pinStatusChanged(SEPin* pin) override;
    void open() override;
    void close() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    bool describePin(int32_t index, SEPinInfo* info) override;
    void notify() override;
    void notifyValue(int32_t value) override;
    void midiIn(int32_t firstWord, MidiMessageWord message, uint16_t extraWord) override;
    void passThrough(int32_t value, int32_t index, void* pointer) override;

    void install(const ProcessRecord& record) { setProcessFunction(record); }

    // The variable the probe declares for pin `index`, 8 bytes wide.
    void* variable(int32_t index) { return &variables[index]; }

    // Status of the pin as seen during the last pinStatusChanged.
    int32_t statusSeen = -1;
    void* processedWith = nullptr;  // first argument of the last process call
    int32_t processedOffset = -1;

private:
    uint64_t variables[64] = {};
};

// A process function that remembers its arguments in the probe.
void SE_CALL recordingProcess(void* module, int32_t offset) noexcept;

}  // namespace probe
