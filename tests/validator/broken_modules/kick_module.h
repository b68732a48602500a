// The small module that the modules broken for the validator's tests start
// from: an audio input KICK and a MIDI output. Each broken module gives it
// the process function that breaks one rule.
#pragma once

#include "module_library.h"
#include "se_module_base.h"

class KickModule : public SEModule_base {
public:
    KickModule(HostCallback callback, void* hostData, ProcessFunction process) noexcept
        : SEModule_base(callback, hostData), givenCallback(callback), process_(process) {}

    bool describePin(int32_t index, SEPinInfo* info) override {
        switch (index) {
        case 0:
            info->variable = &kick;
            info->direction = PinDirIn;
            info->datatype = PinTypeAudio;
            info->name = "KICK";
            info->defaultValue = "0";
            return true;
        case 1:
            info->direction = PinDirOut;
            info->datatype = PinTypeMidi;
            info->name = "MIDI Out";
            return true;
        default:
            return false;
        }
    }

    void open() override {
        SEModule_base::open();
        setProcessFunction(ProcessRecord{process_, {0, 0, 0}});
    }

    // The sample of this block that the module looks at; 0 while the host has
    // placed no buffer.
    float kickSample(int32_t offset) const { return kick != nullptr ? kick[offset] : 0.0f; }

    float* kick = nullptr;
    const HostCallback givenCallback;  // as makeModule gave it

private:
    ProcessFunction process_;
};
