#include "guarded_stack.h"

#include <cstring>

namespace validator {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* stackUnavailable = "the address sanitizer of this build keeps frames off the stack";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr const char* stackUnavailable = "the address sanitizer of this build keeps frames off the stack";
#else
constexpr const char* stackUnavailable = nullptr;
#endif
#else
constexpr const char* stackUnavailable = nullptr;
#endif

#if defined(__GNUC__)
#define VARGO_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define VARGO_NOINLINE __declspec(noinline)
#else
#define VARGO_NOINLINE
#endif

constexpr unsigned char paintByte = 0x5B;
constexpr uint64_t paintWord = 0x0101010101010101ull * paintByte;

// What the painting leaves alone right below the frame it paints from: that
// frame's own locals and, on x86-64, the 128 bytes under the stack pointer
// that a function may use without moving it.
constexpr size_t paintMargin = 256;

std::string wholeKibibytes(size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

}  // namespace

CheckOutcome stackOverflowOutcome(const StackOverflowNote& note, const Trail::Entry& trail, const std::string& how) {
    Trail::Entry copy = trail;  // the process may have ended halfway through a note
    copy.action[Trail::actionCapacity - 1] = '\0';
    std::string text = std::string("stack overflow: ") + (copy.action[0] != '\0' ? copy.action : "a call") +
                       " used more than " + wholeKibibytes(note.stackBytes) + " of stack";
    if (note.reachedBytes / 1024 > note.stackBytes / 1024) {
        text += "; it reached " + wholeKibibytes(note.reachedBytes) + " below where it began";
    }
    if (copy.round > 0) {
        copy.action[0] = '\0';
        text += " (" + Trail::describe(copy) + ")";
    }
    const std::string pointer =
        note.pointerKnown != 0 ? " with its stack pointer " + wholeKibibytes(note.pointerBytes) + " below its start" : "";
    return CheckOutcome{Status::Crash,
                        text,
                        {"each call ran on " + GuardedStack::description() + "; the call touched that memory" +
                         pointer + ", and the check's process ended " + how}};
}

const char* GuardedStack::unavailable() noexcept { return stackUnavailable; }

std::string GuardedStack::description() {
    return "a stack of " + wholeKibibytes(usableBytes) + " with " + std::to_string(guardBytes / (1024 * 1024)) +
           " MiB closed to every access below it";
}

GuardedStack::GuardedStack(StackOverflowNote* overflows) : overflows_(overflows) {
    allocate();
    start_ = top_;
    if (overflows_ != nullptr) {
        try {
            watchFaults();
        } catch (...) {
            release();
            throw;
        }
    }
}

GuardedStack::~GuardedStack() {
    if (overflows_ != nullptr) {
        stopWatchingFaults();
    }
    release();
}

void GuardedStack::runOnStack(void (*task)(void*), void* argument) {
    task_ = task;
    argument_ = argument;
    thrown_ = nullptr;
    start_ = top_;
    running_ = true;
    switchToStack();
    running_ = false;
    if (thrown_ != nullptr) {
        std::rethrow_exception(thrown_);
    }
}

void GuardedStack::entry(GuardedStack& stack) {
    for (;;) {
        stack.runTask();
        stack.switchBack();
    }
}

void GuardedStack::runTask() noexcept {
    try {
        task_(argument_);
    } catch (...) {
        // An exception cannot leave this stack: it is thrown again on the
        // caller's.
        thrown_ = std::current_exception();
    }
}

// Writes through a volatile pointer, word by word, so that the compiler
// makes no call of memset here: such a call would have its frame in the very
// stretch it paints.
VARGO_NOINLINE void GuardedStack::paint() noexcept {
    volatile unsigned char here = 0;
    // Through an integer: the address outlives `here` on purpose.
    const uintptr_t frame = reinterpret_cast<uintptr_t>(&here);
    start_ = reinterpret_cast<unsigned char*>(frame);
    volatile uint64_t* word = reinterpret_cast<volatile uint64_t*>(usableLow_);
    volatile uint64_t* const end = reinterpret_cast<volatile uint64_t*>(frame - paintMargin);
    while (word < end) {
        *word++ = paintWord;
    }
}

size_t GuardedStack::deepestPainted() const noexcept {
    // The lowest byte that no longer holds the paint is as deep as the call
    // went. Whole words first, as a call seldom reaches far down.
    const size_t painted = static_cast<size_t>(start_ - paintMargin - usableLow_) & ~(sizeof(uint64_t) - 1);
    size_t below = 0;
    for (uint64_t word = 0; below + sizeof word <= painted; below += sizeof word) {
        std::memcpy(&word, usableLow_ + below, sizeof word);
        if (word != paintWord) {
            break;
        }
    }
    for (; below < painted; ++below) {
        if (usableLow_[below] != paintByte) {
            return static_cast<size_t>(start_ - (usableLow_ + below));
        }
    }
    return 0;
}

VARGO_NOINLINE size_t GuardedStack::depthHere() const noexcept {
    volatile unsigned char here = 0;
    const uintptr_t frame = reinterpret_cast<uintptr_t>(&here);
    const uintptr_t start = reinterpret_cast<uintptr_t>(start_);
    return frame < start ? static_cast<size_t>(start - frame) : 0;
}

void GuardedStack::noteFault(const void* address, const void* stackPointer) noexcept {
    const unsigned char* const touched = static_cast<const unsigned char*>(address);
    if (!running_ || touched < guardLow_ || touched >= usableLow_) {
        return;
    }
    const unsigned char* const pointer = static_cast<const unsigned char*>(stackPointer);
    overflows_->pointerKnown = pointer != nullptr && pointer >= guardLow_ && pointer < top_ ? 1 : 0;
    overflows_->pointerBytes =
        overflows_->pointerKnown != 0 && pointer < start_ ? static_cast<uint32_t>(start_ - pointer) : 0;
    overflows_->reachedBytes = static_cast<uint32_t>(start_ - touched);
    overflows_->stackBytes = static_cast<uint32_t>(roomBelowStart());
}

}  // namespace validator
