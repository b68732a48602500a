// The driver core under both hosts that stand on it: host::HostInstance,
// and the allocation-free host the LV2 plug-ins make of it. A probe module
// declares the pins of each case, reads at open what the host wrote into
// its variables and asks for the pin count, the buffers and the texts;
// both hosts must give it the same answers, the ones the contract asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_instance.h"
#include "module_driver.h"

namespace {

constexpr int32_t maxProbePins = 8;

// The pins the probe declares in the case being run.
struct ProbePin {
    int32_t datatype;
    const char* defaultText;
    int32_t flags = 0;
    bool withVariable = true;
};
std::vector<ProbePin> probePins;
// The capacity the probe gives HostOpGetPinText.
int32_t textCapacity = 400;

struct Probe {
    SEHostBlock block{};
    HostCallback callback = nullptr;
    int16_t enums[maxProbePins] = {};
    uint8_t bools[maxProbePins] = {};
    int32_t ints[maxProbePins] = {};
    float floats[maxProbePins] = {};
    float* audio[maxProbePins] = {};
    std::vector<std::string> seen;  // what the probe read and was answered, in order

    SEPointerSized ask(int32_t opcode, int32_t index, int32_t value = 0, void* pointer = nullptr) {
        return callback != nullptr ? callback(&block, opcode, index, value, pointer, 0.0f) : 0;
    }
    void* variable(size_t index) {
        switch (probePins[index].datatype) {
        case PinTypeEnum:
            return &enums[index];
        case PinTypeBool:
            return &bools[index];
        case PinTypeInt:
            return &ints[index];
        case PinTypeFloat:
            return &floats[index];
        case PinTypeAudio:
            return &audio[index];
        default:
            return nullptr;
        }
    }
    void readText(int32_t hostIndex) {
        char text[400];
        std::memset(text, '#', sizeof text);
        const SEPointerSized answer = ask(HostOpGetPinText, hostIndex, textCapacity, text);
        seen.push_back("text " + std::to_string(hostIndex) + " answers " + std::to_string(answer) + ": " +
                       std::string(text, strnlen(text, sizeof text)));
    }
    void open() {
        const SEPointerSized count = ask(HostOpGetPinCount, 0);
        seen.push_back("count " + std::to_string(count));
        int32_t hostIndex = 0;
        for (size_t i = 0; i < probePins.size(); ++i) {
            const ProbePin& pin = probePins[i];
            if ((pin.flags & PinFlagNoRecord) != 0 && (pin.flags & PinFlagKeepRecord) == 0) {
                continue;
            }
            std::string value = "pin " + std::to_string(hostIndex) + " ";
            switch (pin.datatype) {
            case PinTypeEnum:
                value += "enum " + std::to_string(enums[i]);
                break;
            case PinTypeBool:
                value += "bool " + std::to_string(bools[i]);
                break;
            case PinTypeInt:
                value += "int " + std::to_string(ints[i]);
                break;
            case PinTypeFloat:
                value += "float " + std::to_string(floats[i]);
                break;
            case PinTypeAudio:
                value += pin.withVariable ? "audio " + std::to_string(audio[i] != nullptr ? audio[i][0] : -1.0f)
                                          : "audio buffer " + std::to_string(ask(HostOpGetPinBuffer, hostIndex) != 0);
                break;
            default:
                value += "other";
                break;
            }
            seen.push_back(value);
            ++hostIndex;
        }
        // The pins duplicated from the last one, as the frame's open asks.
        for (; hostIndex < count; ++hostIndex) {
            seen.push_back("duplicate " + std::to_string(hostIndex) + " buffer " +
                           std::to_string(ask(HostOpGetPinBuffer, hostIndex) != 0));
        }
        char none[8] = {};
        seen.push_back("text of a pin the host has not answers " +
                       std::to_string(ask(HostOpGetPinText, static_cast<int32_t>(count) + 3, 8, none)));
    }
};

SEPointerSized SE_CALL probeDispatcher(SEHostBlock* block, int32_t opcode, int32_t index, int32_t, void* pointer,
                                       float) {
    Probe* probe = static_cast<Probe*>(block->module);
    switch (opcode) {
    case ModOpGetPinInfo: {
        if (index < 0 || static_cast<size_t>(index) >= probePins.size()) {
            return 0;
        }
        auto* info = static_cast<SEPinInfo*>(pointer);
        const ProbePin& pin = probePins[static_cast<size_t>(index)];
        info->datatype = pin.datatype;
        info->defaultValue = pin.defaultText;
        info->flags = pin.flags;
        info->variable = pin.withVariable ? probe->variable(static_cast<size_t>(index)) : nullptr;
        return 1;
    }
    case ModOpSetSampleRate:
        probe->seen.push_back("sample rate");
        return 0;
    case ModOpSetBlockSize:
        probe->seen.push_back("block size");
        return 0;
    case ModOpOpen:
        probe->open();
        return 0;
    default:
        return 0;
    }
}

void SE_CALL probeEvent(void* module, SEHostEvent* event) {
    if (event->type == EventPinStatus) {
        static_cast<Probe*>(module)->readText(static_cast<int32_t>(event->pinOrOperation));
    }
}

void SE_CALL probeProcess(void*, int32_t) {}

// The last probe made, and what it saw when it was closed.
Probe* lastProbe = nullptr;

SEHostBlock* SE_CALL makeProbe(int32_t, int32_t, HostCallback callback, void* hostData) {
    auto* probe = new Probe;
    probe->callback = callback;
    probe->block.hostData = hostData;
    probe->block.module = probe;
    probe->block.dispatcherEntry = &probeDispatcher;
    probe->block.eventEntry = &probeEvent;
    probe->block.processEntry = &probeProcess;
    lastProbe = probe;
    return &probe->block;
}

int32_t SE_CALL probeProperties(int32_t, SEModuleInfo*) { return 1; }

// The host the LV2 plug-ins make of the core, as lv2/module_instance.cpp
// makes it, without the LV2 ports around it.
class CoreHost final : private host::HostAnswers {
public:
    explicit CoreHost(int32_t hostPinCount) {
        block_ = makeProbe(0, 1, &callback, this);
        driver_.describePins(block_, hostPinCount);
        driver_.reportPinCount(hostPinCount);
        for (int32_t i = 0; i < driver_.pinCount(); ++i) {
            driver_.pin(i)->buffer = buffers_[i];
            driver_.writeDefault(i, 64);
        }
        host::ModuleDriver::start(block_, 48000.0f, 64);
    }
    void setText(int32_t hostIndex, const char* text) {
        driver_.setText(hostIndex, text, static_cast<uint32_t>(std::strlen(text)));
        host::ModuleDriver::pinStatus(block_, hostIndex, PinStatusUpdated);
    }
    ~CoreHost() { delete static_cast<Probe*>(block_->module); }

private:
    static SEPointerSized SE_CALL callback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                           void* pointer, float) {
        auto* self = static_cast<CoreHost*>(block->hostData);
        return self->driver_.answer(opcode, index, value, pointer, *self);
    }
    int32_t blockStartTime() override { return 0; }
    void sendMidi(int32_t, MidiMessageWord, int32_t) override {}

    SEHostBlock* block_ = nullptr;
    host::DriverPin pins_[16];
    host::ModuleDriver driver_{pins_, 16};
    float buffers_[16][64] = {};
};

struct DriverCase {
    const char* name;
    std::vector<ProbePin> pins;
    int32_t hostPinCount;  // -1: as many as have a record
    int32_t textPin;       // -1: none
    int32_t capacity;
    std::vector<std::string> seen;  // after the sample rate, the block size and the open's count
};

void PrintTo(const DriverCase& driverCase, std::ostream* out) { *out << driverCase.name; }

class BothHosts : public ::testing::TestWithParam<DriverCase> {};

TEST_P(BothHosts, GiveTheModuleTheSameDefaultsAndAnswers) {
    const DriverCase& driverCase = GetParam();
    probePins = driverCase.pins;
    textCapacity = driverCase.capacity;

    host::InstanceOptions options;
    options.pinCount = driverCase.hostPinCount;
    options.bufferLength = 64;
    host::HostInstance instance(host::ModuleEntries{&probeProperties, &makeProbe}, options);
    instance.describePins();
    instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance.dispatch(ModOpSetBlockSize, 0, 64);
    instance.open();
    if (driverCase.textPin >= 0) {
        instance.setText(driverCase.textPin, "song.vargo");
    }
    const std::vector<std::string> hostSaw = lastProbe->seen;
    instance.abandon();
    delete lastProbe;

    const int32_t withRecord = driverCase.hostPinCount;
    CoreHost core(withRecord >= 0 ? withRecord : -1);
    if (driverCase.textPin >= 0) {
        core.setText(driverCase.textPin, "song.vargo");
    }
    const std::vector<std::string> coreSaw = lastProbe->seen;

    std::vector<std::string> expected = {"sample rate", "block size"};
    expected.insert(expected.end(), driverCase.seen.begin(), driverCase.seen.end());
    EXPECT_EQ(coreSaw, expected);
    EXPECT_EQ(hostSaw, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pins, BothHosts,
    ::testing::Values(
        // Bool defaults: "true" and any number but 0 are true.
        DriverCase{"BoolDefaults",
                   {{PinTypeBool, "false"}, {PinTypeBool, "true"}, {PinTypeBool, "2"}, {PinTypeBool, nullptr},
                    {PinTypeBool, "0"}},
                   -1, -1, 400,
                   {"count 5", "pin 0 bool 0", "pin 1 bool 1", "pin 2 bool 1", "pin 3 bool 0", "pin 4 bool 0",
                    "text of a pin the host has not answers 0"}},
        DriverCase{"NumberDefaults",
                   {{PinTypeEnum, "55"}, {PinTypeInt, "-7"}, {PinTypeFloat, "0.5"}, {PinTypeAudio, "0.25"}},
                   -1, -1, 400,
                   {"count 4", "pin 0 enum 55", "pin 1 int -7", "pin 2 float 0.500000", "pin 3 audio 0.250000",
                    "text of a pin the host has not answers 0"}},
        // A skipped pin takes no host index; one kept by its flag does.
        DriverCase{"SkippedPins",
                   {{PinTypeEnum, "1", PinFlagNoRecord}, {PinTypeEnum, "2", PinFlagNoRecord | PinFlagKeepRecord},
                    {PinTypeEnum, "3"}},
                   -1, -1, 400,
                   {"count 2", "pin 0 enum 2", "pin 1 enum 3", "text of a pin the host has not answers 0"}},
        // The host reports more pins than declared: the last pin's
        // AutoDuplicate makes them further audio pins with buffers.
        DriverCase{"AutoDuplicate",
                   {{PinTypeEnum, "0"}, {PinTypeAudio, "0", PinFlagAutoDuplicate, false}},
                   5, -1, 400,
                   {"count 5", "pin 0 enum 0", "pin 1 audio buffer 1", "duplicate 2 buffer 1", "duplicate 3 buffer 1",
                    "duplicate 4 buffer 1", "text of a pin the host has not answers 0"}},
        // A text pin's text is copied, cut to the capacity with its zero,
        // and the request answers 1.
        DriverCase{"Texts",
                   {{PinTypeMidi, nullptr}, {PinTypeText, nullptr, PinFlagFileName}},
                   -1, 1, 400,
                   {"count 2", "pin 0 other", "pin 1 other", "text of a pin the host has not answers 0",
                    "text 1 answers 1: song.vargo"}},
        DriverCase{"TextCut",
                   {{PinTypeText, nullptr, PinFlagFileName}},
                   -1, 0, 5,
                   {"count 1", "pin 0 other", "text of a pin the host has not answers 0", "text 0 answers 1: song"}}),
    [](const ::testing::TestParamInfo<DriverCase>& param) { return std::string(param.param.name); });

}  // namespace
