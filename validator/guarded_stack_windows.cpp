// The guarded stack on Windows: a fiber on this thread whose stack is
// reserved far larger than it is used, its top part committed and the rest
// closed to every access (no guard page either, so that the system does not
// grow the stack into it), and a vectored exception handler that notes a
// fault there before the process's own handler ends it. Windows compilers
// probe every page of a large frame from the top down, so such a frame
// reaches the guard page by page, with its stack pointer still on the stack.
#if defined(_WIN32)

// GetCurrentFiber() reads the thread's own block through a segment
// register, which GCC takes for an access past an empty array.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#include <windows.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <stdexcept>
#include <string>

#include "guarded_stack.h"

namespace validator {

struct GuardedStack::System {
    void* caller = nullptr;
    void* callee = nullptr;
    bool converted = false;  // this thread became a fiber for the stack
    void* handler = nullptr;
    DWORD layOutError = 0;

    // The stack whose faults are watched; one at a time.
    static GuardedStack* watched;

    static void WINAPI start(void* stack);
    static LONG WINAPI onException(EXCEPTION_POINTERS* exception);
    static DWORD layOut(GuardedStack& stack);
};

GuardedStack* GuardedStack::System::watched = nullptr;

namespace {

// The stack pointer of the interrupted code, where this build knows it.
const void* stackPointerOf(const CONTEXT& context) {
#if defined(_M_IX86) || defined(__i386__)
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(context.Esp));
#elif defined(_M_X64) || defined(__x86_64__)
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(context.Rsp));
#else
    static_cast<void>(context);
    return nullptr;
#endif
}

}  // namespace

// From inside the fiber, on the stack it describes: the top usableBytes
// committed and open, everything below them down to the reservation's start
// closed.
DWORD GuardedStack::System::layOut(GuardedStack& stack) {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    stack.guardLow_ = reinterpret_cast<unsigned char*>(low);
    stack.top_ = reinterpret_cast<unsigned char*>(high);
    stack.usableLow_ = stack.top_ - usableBytes;
    MEMORY_BASIC_INFORMATION region{};
    DWORD previous = 0;
    if (stack.usableLow_ <= stack.guardLow_ ||
        VirtualAlloc(stack.usableLow_, usableBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr ||
        !VirtualProtect(stack.usableLow_, usableBytes, PAGE_READWRITE, &previous)) {
        return stack.usableLow_ <= stack.guardLow_ ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
    }
    for (unsigned char* at = stack.guardLow_; at < stack.usableLow_;) {
        if (VirtualQuery(at, &region, sizeof region) == 0) {
            return GetLastError();
        }
        unsigned char* const end = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize;
        const SIZE_T size = static_cast<SIZE_T>((end < stack.usableLow_ ? end : stack.usableLow_) - at);
        if (region.State == MEM_COMMIT && !VirtualProtect(at, size, PAGE_NOACCESS, &previous)) {
            return GetLastError();
        }
        at += size;
    }
    return 0;
}

void WINAPI GuardedStack::System::start(void* argument) {
    GuardedStack& stack = *static_cast<GuardedStack*>(argument);
    stack.system_->layOutError = layOut(stack);
    SwitchToFiber(stack.system_->caller);
    entry(stack);
}

LONG WINAPI GuardedStack::System::onException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const bool fault = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                       record.ExceptionCode == EXCEPTION_STACK_OVERFLOW || record.ExceptionCode == EXCEPTION_GUARD_PAGE;
    if (watched != nullptr && fault && record.NumberParameters >= 2) {
        watched->noteFault(reinterpret_cast<const void*>(record.ExceptionInformation[1]),
                           stackPointerOf(*exception->ContextRecord));
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void GuardedStack::allocate() {
    system_ = new System;
    System& system = *system_;
    if (IsThreadAFiber()) {
        system.caller = GetCurrentFiber();
    } else {
        system.caller = ConvertThreadToFiber(nullptr);
        system.converted = system.caller != nullptr;
    }
    DWORD error = system.caller == nullptr ? GetLastError() : 0;
    if (error == 0) {
        system.callee = CreateFiberEx(usableBytes, guardBytes + usableBytes, 0, &System::start, this);
        error = system.callee == nullptr ? GetLastError() : 0;
    }
    if (error == 0) {
        SwitchToFiber(system.callee);
        error = system.layOutError;
    }
    if (error != 0) {
        release();
        throw std::runtime_error("cannot make a stack for the module's calls (error " + std::to_string(error) + ")");
    }
}

void GuardedStack::release() noexcept {
    if (system_->callee != nullptr) {
        DeleteFiber(system_->callee);
    }
    if (system_->converted) {
        ConvertFiberToThread();
    }
    delete system_;
}

void GuardedStack::switchToStack() { SwitchToFiber(system_->callee); }

void GuardedStack::switchBack() { SwitchToFiber(system_->caller); }

void GuardedStack::watchFaults() {
    System::watched = this;
    system_->handler = AddVectoredExceptionHandler(1, &System::onException);
}

void GuardedStack::stopWatchingFaults() noexcept {
    if (system_->handler != nullptr) {
        RemoveVectoredExceptionHandler(system_->handler);
    }
    System::watched = nullptr;
}

}  // namespace validator

#endif
