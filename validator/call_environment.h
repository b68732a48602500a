// What a call into a module must leave as it found it: the floating-point
// controls of the calling thread (rounding, flush-to-zero,
// denormals-are-zero, x87 precision, exception masks). The stack a call
// takes is measured on a stack of its own (guarded_stack.h).
#pragma once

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

}  // namespace validator
