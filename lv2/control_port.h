// A control input port that stands for one of the module's pins: the
// host's float, rounded and held within the pin's range, written into the
// pin only when it changes.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "hosted_module.h"

namespace lv2_adapter {

struct ControlPort {
    // What a port reads until the host connects it.
    static constexpr float unconnected = 0.0f;

    enum class Pin { Enum, Bool };

    int32_t hostIndex;  // the module's pin
    Pin pin;
    int16_t lowest;
    int16_t highest;
    const float* value = &unconnected;
    // The host's value as last seen; NaN, unequal to every value, until the
    // first run.
    float seen = std::numeric_limits<float>::quiet_NaN();

    // Real-time safe: one comparison while the host's value stays, a few
    // and a store when it moved.
    void update(HostedModule& module) noexcept {
        const float host = *value;
        if (host == seen) {
            return;
        }
        seen = host;
        int16_t pinValue = lowest;  // NaN fails both comparisons and takes the lowest value
        if (host >= static_cast<float>(highest)) {
            pinValue = highest;
        } else if (host > static_cast<float>(lowest)) {
            pinValue = static_cast<int16_t>(std::floor(host + 0.5f));
        }
        if (pin == Pin::Bool) {
            module.setBool(hostIndex, pinValue != 0);
        } else {
            module.setEnum(hostIndex, pinValue);
        }
    }
};

}  // namespace lv2_adapter
