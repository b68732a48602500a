// The fuzzer's input read as a script: a stream of small values taken from
// the front. Once the bytes run out every read answers 0, so any input, the
// empty one included, is a complete script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return position_ >= size_; }

    uint8_t byte() { return exhausted() ? 0 : data_[position_++]; }

    // Little-endian, like the interface's own words.
    uint16_t word16() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    uint32_t word32() {
        const uint32_t low = word16();
        return low | (static_cast<uint32_t>(word16()) << 16);
    }
    int32_t int32() {
        const uint32_t bits = word32();
        int32_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    float floatBits() {
        const uint32_t bits = word32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Up to `count` bytes; fewer when the input ends first.
    std::string bytes(size_t count) {
        const size_t available = exhausted() ? 0 : size_ - position_;
        const size_t taken = count < available ? count : available;
        std::string text(reinterpret_cast<const char*>(data_ + position_), taken);
        position_ += taken;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
