// A control input port that stands for one of the module's pins: the
// host's float, rounded and held within the pin's range, written into the
// pin only when it changes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "module_driver.h"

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
    // The bits of the host's value as last seen; until the first run a
    // value no float's bits equal.
    uint64_t seen = uint64_t{1} << 32;

    static uint32_t bitsOf(float value) noexcept {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    // Compared by their bits, a value that stays is seen as staying even
    // when it is NaN; a value whose bits changed but not its number (0 and
    // -0) gives the value it already had. True, with the value rounded and
    // held in the range, when the bits changed.
    bool take(int16_t& pinValue) noexcept {
        const float host = *value;
        const uint32_t bits = bitsOf(host);
        if (bits == seen) {
            return false;
        }
        seen = bits;
        pinValue = lowest;  // NaN fails both comparisons and takes the lowest value
        if (host >= static_cast<float>(highest)) {
            pinValue = highest;
        } else if (host > static_cast<float>(lowest)) {
            pinValue = static_cast<int16_t>(std::floor(host + 0.5f));
        }
        return true;
    }

    // Writes a changed value into the module's pin.
    void update(host::ModuleDriver& module) noexcept {
        int16_t pinValue = 0;
        if (!take(pinValue)) {
            return;
        }
        if (pin == Pin::Bool) {
            module.setBool(hostIndex, pinValue != 0);
        } else {
            module.setEnum(hostIndex, pinValue);
        }
    }
};

// Whether any of `ports` holds a value unlike the one last seen: a load
// and a comparison each, gathered into one answer, so that a run whose
// controls stay takes one branch for all of them.
template <size_t count>
bool anyMoved(const ControlPort (&ports)[count]) noexcept {
    uint64_t moved = 0;
    for (const ControlPort& port : ports) {
        moved |= ControlPort::bitsOf(*port.value) ^ port.seen;
    }
    return moved != 0;
}

}  // namespace lv2_adapter
