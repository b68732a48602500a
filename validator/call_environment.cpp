/*
 * Takes a snapshot of the calling thread's floating-point controls, puts one back, and words the
 * difference between two. On x86 with a compiler that defines __GNUC__, the snapshot holds the SSE
 * and x87 control words besides the rounding mode; elsewhere both words stay 0 and the rounding
 * mode alone is compared, restored and described. The SSE status flags are masked out on reading
 * and kept as they are on writing.
 */
#include "call_environment.h"

#include <cfenv>
#include <cstdint>

namespace validator {
namespace {

constexpr unsigned mxcsrFlags = 0x3F;
constexpr unsigned mxcsrDenormalsAreZero = 1u << 6;
constexpr unsigned mxcsrFlushToZero = 1u << 15;

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define VARGO_X86_CONTROLS 1
unsigned readSseControl() noexcept {
    uint32_t mxcsr = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr & ~mxcsrFlags;
}
unsigned readX87Control() noexcept {
    uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    return control;
}
void writeControls(unsigned sseControl, unsigned x87Control) noexcept {
    // The current flags are read back and kept, and the other bits come from `sseControl`. Its
    // flag bits must be clear, as readSseControl leaves them, or this would raise flags.
    uint32_t mxcsr = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
    mxcsr = (mxcsr & mxcsrFlags) | sseControl;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
    const uint16_t control = static_cast<uint16_t>(x87Control);
    __asm__ __volatile__("fldcw %0" : : "m"(control));
}
#endif

const char* roundingName(int rounding) {
    switch (rounding) {
    case FE_TONEAREST:
        return "to nearest";
    case FE_TOWARDZERO:
        return "toward zero";
    case FE_UPWARD:
        return "upward";
    case FE_DOWNWARD:
        return "downward";
    default:
        return "unknown";
    }
}

int x87PrecisionBits(unsigned control) {
    // Bits 8 and 9 of the control word hold the precision: 0x27F gives 2 and so 53 bits, 0x37F
    // gives 3 and so 64.
    switch ((control >> 8) & 3u) {
    case 0:
        return 24;
    case 2:
        return 53;
    default:
        return 64;
    }
}

std::string onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

bool FloatingPointControls::operator==(const FloatingPointControls& other) const {
    return rounding == other.rounding && sseControl == other.sseControl && x87Control == other.x87Control;
}

FloatingPointControls currentFloatingPointControls() noexcept {
    FloatingPointControls controls;
    controls.rounding = std::fegetround();
#if defined(VARGO_X86_CONTROLS)
    controls.sseControl = readSseControl();
    controls.x87Control = readX87Control();
#endif
    return controls;
}

void restoreControls(const FloatingPointControls& controls) noexcept {
    // The control words carry rounding bits of their own, so they are written after fesetround and
    // settle the final state.
    std::fesetround(controls.rounding);
#if defined(VARGO_X86_CONTROLS)
    writeControls(controls.sseControl, controls.x87Control);
#endif
}

std::string describeChange(const FloatingPointControls& before, const FloatingPointControls& after) {
    std::string changes;
    const auto add = [&changes](const std::string& change) { changes += (changes.empty() ? "" : ", ") + change; };
    if (before.rounding != after.rounding) {
        add(std::string("rounding ") + roundingName(after.rounding) + " instead of " + roundingName(before.rounding));
    }
    const unsigned sseChanged = before.sseControl ^ after.sseControl;
    if ((sseChanged & mxcsrFlushToZero) != 0) {
        add("flush-to-zero " + onOff((after.sseControl & mxcsrFlushToZero) != 0));
    }
    if ((sseChanged & mxcsrDenormalsAreZero) != 0) {
        add("denormals-are-zero " + onOff((after.sseControl & mxcsrDenormalsAreZero) != 0));
    }
    // Rounding bits sit in this word and in the x87 one, so a changed rounding mode, already told
    // above, would show up here again; both catch-all texts are therefore added only when the mode
    // is the same.
    if ((sseChanged & ~(mxcsrFlushToZero | mxcsrDenormalsAreZero)) != 0 && before.rounding == after.rounding) {
        add("the SSE exception masks or rounding changed");
    }
    const unsigned x87Changed = before.x87Control ^ after.x87Control;
    if ((x87Changed & 0x300u) != 0) {
        add("x87 precision " + std::to_string(x87PrecisionBits(after.x87Control)) + " bits instead of " +
            std::to_string(x87PrecisionBits(before.x87Control)));
    }
    if ((x87Changed & ~0x300u) != 0 && before.rounding == after.rounding) {
        add("the x87 exception masks or rounding changed");
    }
    // Nothing has been added only when the two snapshots are equal, as any differing bit leads to
    // one of the texts above.
    return changes.empty() ? "the floating-point controls changed" : changes;
}

}  // namespace validator
