// The guarded stack on POSIX: one mapping, its lower part closed to every
// access, a context switched to with swapcontext, and a SIGSEGV and SIGBUS
// handler on a signal stack of its own (the stack pointer of a frame that
// jumped into the guard points there, where no handler can run).
#if !defined(_WIN32)

#include <sys/mman.h>
#include <ucontext.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "guarded_stack.h"

namespace validator {

struct GuardedStack::System {
    ucontext_t caller{};
    ucontext_t callee{};
    void* signalStack = nullptr;
    stack_t previousSignalStack{};
    struct sigaction previousActions[2] = {};

    static constexpr int faultSignals[2] = {SIGSEGV, SIGBUS};
    static constexpr size_t signalStackBytes = 64 * 1024;

    // The stack whose faults are watched; one at a time.
    static GuardedStack* watched;

    static void start();
    static void onFault(int signal, siginfo_t* info, void* context);
};

GuardedStack* GuardedStack::System::watched = nullptr;

namespace {

// makecontext passes int arguments only: the stack to start on is handed
// over here, on this thread, right before the first switch.
thread_local GuardedStack* starting = nullptr;

// The stack pointer of the interrupted code, where this build knows it.
const void* stackPointerOf(const ucontext_t& context) {
#if defined(__linux__) && defined(__x86_64__)
    return reinterpret_cast<const void*>(context.uc_mcontext.gregs[REG_RSP]);
#elif defined(__linux__) && defined(__i386__)
    return reinterpret_cast<const void*>(context.uc_mcontext.gregs[REG_ESP]);
#else
    static_cast<void>(context);
    return nullptr;
#endif
}

void* mapOrThrow(size_t bytes, int protection, const char* what) {
    void* memory = mmap(nullptr, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::runtime_error(std::string("cannot map ") + what + ": " + std::strerror(errno));
    }
    return memory;
}

}  // namespace

void GuardedStack::System::start() {
    GuardedStack& stack = *starting;
    starting = nullptr;
    entry(stack);
}

// Notes a fault in the guard, then puts back the handler that was there and
// returns: the instruction faults again, and the process ends as it would
// have (with the stack pointer in the guard, the system ends it with the
// signal itself).
void GuardedStack::System::onFault(int signal, siginfo_t* info, void* context) {
    GuardedStack* const stack = watched;
    if (stack != nullptr) {
        stack->noteFault(info->si_addr, stackPointerOf(*static_cast<const ucontext_t*>(context)));
        for (size_t i = 0; i < 2; ++i) {
            if (faultSignals[i] == signal) {
                sigaction(signal, &stack->system_->previousActions[i], nullptr);
            }
        }
    }
}

void GuardedStack::allocate() {
    unsigned char* const memory =
        static_cast<unsigned char*>(mapOrThrow(guardBytes + usableBytes, PROT_NONE, "a stack for the module's calls"));
    if (mprotect(memory + guardBytes, usableBytes, PROT_READ | PROT_WRITE) != 0) {
        const int error = errno;
        munmap(memory, guardBytes + usableBytes);
        throw std::runtime_error(std::string("cannot open a stack for the module's calls: ") + std::strerror(error));
    }
    guardLow_ = memory;
    usableLow_ = memory + guardBytes;
    top_ = usableLow_ + usableBytes;
    system_ = new System;
    getcontext(&system_->callee);
    system_->callee.uc_stack.ss_sp = usableLow_;
    system_->callee.uc_stack.ss_size = usableBytes;
    system_->callee.uc_link = nullptr;
    makecontext(&system_->callee, &System::start, 0);
    starting = this;
}

void GuardedStack::release() noexcept {
    munmap(guardLow_, guardBytes + usableBytes);
    delete system_;
}

void GuardedStack::switchToStack() { swapcontext(&system_->caller, &system_->callee); }

void GuardedStack::switchBack() { swapcontext(&system_->callee, &system_->caller); }

void GuardedStack::watchFaults() {
    system_->signalStack = mapOrThrow(System::signalStackBytes, PROT_READ | PROT_WRITE, "a signal stack");
    stack_t signalStack{};
    signalStack.ss_sp = system_->signalStack;
    signalStack.ss_size = System::signalStackBytes;
    sigaltstack(&signalStack, &system_->previousSignalStack);
    struct sigaction action {};
    action.sa_sigaction = &System::onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < 2; ++i) {
        sigaction(System::faultSignals[i], &action, &system_->previousActions[i]);
    }
    System::watched = this;
}

void GuardedStack::stopWatchingFaults() noexcept {
    System::watched = nullptr;
    for (size_t i = 0; i < 2; ++i) {
        sigaction(System::faultSignals[i], &system_->previousActions[i], nullptr);
    }
    sigaltstack(&system_->previousSignalStack, nullptr);
    munmap(system_->signalStack, System::signalStackBytes);
}

}  // namespace validator

#endif
