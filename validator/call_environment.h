// What a call into a module must leave as it found it, and how much stack
// it may take: the floating-point controls of the calling thread (rounding,
// flush-to-zero, denormals-are-zero, x87 precision, exception masks) and
// the depth of stack the call used, measured by painting the stack below
// the caller with a pattern and seeing how far the call overwrote it.
#pragma once

#include <cstddef>
#include <string>

namespace validator {

// The floating-point controls of the calling thread, not its status flags
// (an inexact result may raise those at any time).
struct FloatingPointControls {
    int rounding = 0;                 // fegetround()
    unsigned sseControl = 0;          // MXCSR without its flags, where there is one
    unsigned x87Control = 0;          // the x87 control word, where there is one
    bool operator==(const FloatingPointControls& other) const;
    bool operator!=(const FloatingPointControls& other) const { return !(*this == other); }
};

FloatingPointControls currentFloatingPointControls() noexcept;
// Sets the calling thread's controls to `controls`.
void restoreControls(const FloatingPointControls& controls) noexcept;
// "flush-to-zero turned on, x87 precision 53 bits instead of 64"; what
// changed from `before` to `after`.
std::string describeChange(const FloatingPointControls& before, const FloatingPointControls& after);

// The stack below a caller's frame, painted before a call and read after.
// A StackPaint lives in the caller; paint() and deepest() must be called
// from that frame's depth (not from deeper helpers that stay on the stack).
class StackPaint {
public:
    static constexpr size_t paintedBytes = 128 * 1024;

    // Null when the stack cannot be painted in this build (a sanitizer
    // moves frames off the stack), else nothing.
    static const char* unavailable() noexcept;

    void paint() noexcept;
    // The bytes of stack used below the caller's frame since paint(), at
    // least paintedBytes when the call went past the painted stretch.
    size_t deepest() const noexcept;

private:
    const unsigned char* top_ = nullptr;
};

}  // namespace validator
