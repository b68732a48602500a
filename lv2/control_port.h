// A control input port that stands for one of the module's pins: the
// host's float, rounded and held within the pin's range, written into the
// pin only when it changes.
#pragma once

#include <cmath>
#include <cstdint>

#include "hosted_module.h"

namespace lv2_adapter {

struct ControlPort {
    enum class Pin { Enum, Bool };

    int32_t hostIndex;  // the module's pin
    Pin pin;
    int16_t lowest;
    int16_t highest;
    const float* value = nullptr;
    int32_t written = -1;  // the pin's value as last written; -1 before the first run

    // Real-time safe: a few comparisons, and a store when the value moved.
    void update(HostedModule& module) noexcept {
        if (value == nullptr) {
            return;
        }
        const float host = *value;
        int16_t pinValue = lowest;  // NaN fails both comparisons and takes the lowest value
        if (host >= static_cast<float>(highest)) {
            pinValue = highest;
        } else if (host > static_cast<float>(lowest)) {
            pinValue = static_cast<int16_t>(std::floor(host + 0.5f));
        }
        if (pinValue == written) {
            return;
        }
        written = pinValue;
        if (pin == Pin::Bool) {
            module.setBool(hostIndex, pinValue != 0);
        } else {
            module.setEnum(hostIndex, pinValue);
        }
    }
};

}  // namespace lv2_adapter
