// The global operators new and delete of the program, which the dynamic
// linker binds for the module files as it binds malloc (elf_hooks.cpp). The
// module's operator calls are then seen as such, whatever the C++ runtime's
// own operators are built on.
#include <cstddef>
#include <new>

#include "effect_watch.h"

extern "C" {
// The operators call glibc's allocator by these names and not through malloc and free, which the
// program binds too: by way of those, one operator call would also run into the malloc hook.
void* __libc_malloc(size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

using validator::Effect;
using validator::HookedCall;

// Answers null on failure, which the nothrow forms hand straight back. A request for 0 bytes takes
// 1 from the allocator, because operator new must give a non-null block even then, but is reported
// with the 0 that was asked for.
void* allocate(std::size_t size, const char* name) noexcept {
    HookedCall call(Effect::Allocation, name);
    void* block = __libc_malloc(size != 0 ? size : 1);
    call.allocated(block, size);
    return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, const char* name) noexcept {
    HookedCall call(Effect::Allocation, name);
    // __libc_memalign takes the alignment first. Its blocks go back through __libc_free like plain
    // ones, so release() serves the aligned deletes too.
    void* block = __libc_memalign(static_cast<std::size_t>(alignment), size != 0 ? size : 1);
    call.allocated(block, size);
    return block;
}

// Kept out of the allocate functions so that their HookedCall has ended before the throw: making
// the exception takes memory of its own.
void* orThrow(void* block) {
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void release(void* block, const char* name) noexcept {
    // Deleting null is allowed and frees nothing, so it is not reported.
    if (block == nullptr) {
        return;
    }
    HookedCall call(Effect::Release, name);
    // Reported while the block is still held: once freed, its address can be handed to another
    // thread at once.
    call.releasing(block);
    __libc_free(block);
}

}  // namespace

// The operators must stay visible to the dynamic linker even in a build that hides symbols by
// default, or a module file's calls could not be bound to them.
#define VARGO_HOOK __attribute__((visibility("default")))

VARGO_HOOK void* operator new(std::size_t size) { return orThrow(allocate(size, "operator new")); }
VARGO_HOOK void* operator new[](std::size_t size) { return orThrow(allocate(size, "operator new[]")); }
VARGO_HOOK void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, "operator new");
}
VARGO_HOOK void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, "operator new[]");
}
VARGO_HOOK void* operator new(std::size_t size, std::align_val_t alignment) {
    return orThrow(allocateAligned(size, alignment, "aligned operator new"));
}
VARGO_HOOK void* operator new[](std::size_t size, std::align_val_t alignment) {
    return orThrow(allocateAligned(size, alignment, "aligned operator new[]"));
}
VARGO_HOOK void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment, "aligned operator new");
}
VARGO_HOOK void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment, "aligned operator new[]");
}

VARGO_HOOK void operator delete(void* block) noexcept { release(block, "operator delete"); }
VARGO_HOOK void operator delete[](void* block) noexcept { release(block, "operator delete[]"); }
// The size is not needed, as __libc_free finds the block from its address alone.
VARGO_HOOK void operator delete(void* block, std::size_t) noexcept { release(block, "operator delete"); }
VARGO_HOOK void operator delete[](void* block, std::size_t) noexcept { release(block, "operator delete[]"); }
VARGO_HOOK void operator delete(void* block, const std::nothrow_t&) noexcept { release(block, "operator delete"); }
VARGO_HOOK void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block, "operator delete[]");
}
VARGO_HOOK void operator delete(void* block, std::align_val_t) noexcept { release(block, "aligned operator delete"); }
VARGO_HOOK void operator delete[](void* block, std::align_val_t) noexcept {
    release(block, "aligned operator delete[]");
}
VARGO_HOOK void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block, "aligned operator delete");
}
VARGO_HOOK void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block, "aligned operator delete[]");
}
VARGO_HOOK void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block, "aligned operator delete");
}
VARGO_HOOK void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block, "aligned operator delete[]");
}
