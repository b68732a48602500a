/*
 * Puts hooks in front of C runtime and kernel32 functions by rewriting the import entries of
 * modules that are already loaded. hookImports walks one module's import table, looks each
 * imported name up in `hooks` and writes the hook's address over the entry. A later call through
 * that entry lands in the hook, which opens a HookedCall, fetches the real function through
 * realFunction and returns its result. As the runtime DLLs' own imports are rewritten too, one
 * call can pass through two hooks, such as malloc and then HeapAlloc. A new hook needs both its
 * hook<name> function and an entry in `hooks`.
 */
#include "pe_import_hooks.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "effect_watch.h"

using validator::Effect;
using validator::HookedCall;

namespace {

// The function a hook passes the call on to: the export of the DLL that
// the import named.
template <typename Function>
Function realFunction(const char* dll, const char* name) {
    // The lookup reads the DLL's export table, which the hooking leaves alone, so it finds the
    // real function and not the hook; calling through a rewritten import instead could lead back
    // into the hook. GetModuleHandleA only finds DLLs already in the process and does not load
    // one.
    FARPROC address = GetProcAddress(GetModuleHandleA(dll), name);
    Function function = nullptr;
    static_assert(sizeof function == sizeof address, "code addresses have one size");
    // Copies the bits of the address, so that no cast between unrelated function types is needed.
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// Defines a local `real` in the hook that uses it. Being static, it is looked up on that hook's
// first call and kept; the language makes sure that threads arriving together initialise it only
// once. The type must repeat the real function's calling convention and parameters exactly, since
// nothing checks it against the export.
#define VARGO_REAL(dll, type, name) static const auto real = realFunction<type>(dll, #name)

// A hook named hook<name> that reports the call and passes it on unchanged.
#define VARGO_PASS_ON(dll, effect, convention, result, name, parameters, arguments) \
    result convention hook##name parameters {                                     \
        HookedCall call(effect, #name);                                           \
        VARGO_REAL(dll, result(convention*) parameters, name);                    \
        return real arguments;                                                    \
    }

constexpr const char* crt = "msvcrt.dll";
constexpr const char* kernel = "kernel32.dll";

// The C runtime's heap.

void* __cdecl hookmalloc(size_t size) {
    // Lives until the hook returns, so it spans the real call and the report of the block after
    // it. The other hooks rely on the same scope.
    HookedCall call(Effect::Allocation, "malloc");
    VARGO_REAL(crt, void* (__cdecl*)(size_t), malloc);
    void* block = real(size);
    call.allocated(block, size);
    return block;
}

void* __cdecl hookcalloc(size_t count, size_t size) {
    HookedCall call(Effect::Allocation, "calloc");
    VARGO_REAL(crt, void* (__cdecl*)(size_t, size_t), calloc);
    void* block = real(count, size);
    call.allocated(block, count * size);
    return block;
}

void* __cdecl hookrealloc(void* block, size_t size) {
    HookedCall call(Effect::Allocation, "realloc");
    VARGO_REAL(crt, void* (__cdecl*)(void*, size_t), realloc);
    // Told before the real call, which may free the old block: from then on another thread can be
    // given the same address, and its allocation could be reported ahead of this release.
    call.releasing(block);
    void* moved = real(block, size);
    call.allocated(moved, size);
    return moved;
}

char* __cdecl hook_strdup(const char* text) {
    HookedCall call(Effect::Allocation, "_strdup");
    VARGO_REAL(crt, char* (__cdecl*)(const char*), _strdup);
    char* copy = real(text);
    // The caller names no size, so it is measured on the copy with the terminator: "abc" counts as
    // 4 bytes. A failed copy is null and counts as 0, as strlen must not be given null.
    call.allocated(copy, copy != nullptr ? std::strlen(copy) + 1 : 0);
    return copy;
}

void* __cdecl hook_aligned_malloc(size_t size, size_t alignment) {
    HookedCall call(Effect::Allocation, "_aligned_malloc");
    VARGO_REAL(crt, void* (__cdecl*)(size_t, size_t), _aligned_malloc);
    void* block = real(size, alignment);
    call.allocated(block, size);
    return block;
}

void __cdecl hookfree(void* block) {
    // Freeing null does nothing in the runtime either, so the hook returns without reporting a
    // release.
    if (block == nullptr) {
        return;
    }
    HookedCall call(Effect::Release, "free");
    VARGO_REAL(crt, void(__cdecl*)(void*), free);
    // The report has to come before the block is given up, for the same reason as in hookrealloc.
    call.releasing(block);
    real(block);
}

void __cdecl hook_aligned_free(void* block) {
    if (block == nullptr) {
        return;
    }
    HookedCall call(Effect::Release, "_aligned_free");
    VARGO_REAL(crt, void(__cdecl*)(void*), _aligned_free);
    call.releasing(block);
    real(block);
}

// The C runtime's locks and threads.

void __cdecl hook_lock(int lock) {
    HookedCall call(Effect::Lock, "_lock");
    VARGO_REAL(crt, void(__cdecl*)(int), _lock);
    real(lock);
}

// The parameter list and the argument list each stand in their own parentheses, which keeps their
// commas inside one macro argument. The two must list the same names in the same order. The macro
// fits functions that return void as well, because C++ lets a void function return a void
// expression.
VARGO_PASS_ON(crt, Effect::ThreadStart, __cdecl, uintptr_t, _beginthreadex,
              (void* security, unsigned stack, unsigned(__stdcall* start)(void*), void* argument, unsigned flags,
               unsigned* thread),
              (security, stack, start, argument, flags, thread))
VARGO_PASS_ON(crt, Effect::ThreadStart, __cdecl, uintptr_t, _beginthread,
              (void(__cdecl* start)(void*), unsigned stack, void* argument), (start, stack, argument))

// The C runtime's files and console.

VARGO_PASS_ON(crt, Effect::FileOpen, __cdecl, FILE*, fopen, (const char* path, const char* mode), (path, mode))
VARGO_PASS_ON(crt, Effect::FileOpen, __cdecl, FILE*, _wfopen, (const wchar_t* path, const wchar_t* mode),
              (path, mode))
VARGO_PASS_ON(crt, Effect::FileOpen, __cdecl, FILE*, _fsopen, (const char* path, const char* mode, int sharing),
              (path, mode, sharing))
VARGO_PASS_ON(crt, Effect::FileOpen, __cdecl, FILE*, _wfsopen,
              (const wchar_t* path, const wchar_t* mode, int sharing), (path, mode, sharing))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, fclose, (FILE * stream), (stream))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, size_t, fread, (void* buffer, size_t size, size_t count, FILE* stream),
              (buffer, size, count, stream))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, size_t, fwrite,
              (const void* buffer, size_t size, size_t count, FILE* stream), (buffer, size, count, stream))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, fputc, (int character, FILE* stream), (character, stream))
// Where an inline _fputc_nolock goes when the stream's buffer is full.
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, _flsbuf, (int character, FILE* stream), (character, stream))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, fputs, (const char* text, FILE* stream), (text, stream))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, puts, (const char* text), (text))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, putchar, (int character), (character))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, fgetc, (FILE * stream), (stream))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, fflush, (FILE * stream), (stream))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, fseek, (FILE * stream, long offset, int origin),
              (stream, offset, origin))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, vfprintf, (FILE * stream, const char* format, va_list arguments),
              (stream, format, arguments))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, _read, (int descriptor, void* buffer, unsigned size),
              (descriptor, buffer, size))
VARGO_PASS_ON(crt, Effect::FileAccess, __cdecl, int, _write, (int descriptor, const void* buffer, unsigned size),
              (descriptor, buffer, size))

int __cdecl hookfprintf(FILE* stream, const char* format, ...) {
    HookedCall call(Effect::FileAccess, "fprintf");
    // Variable arguments cannot be passed on as they came, so they are gathered in a va_list and
    // given to vfprintf. That address comes from the export table, so hookvfprintf is not entered
    // here, and the call is reported as fprintf alone.
    VARGO_REAL(crt, int(__cdecl*)(FILE*, const char*, va_list), vfprintf);
    va_list arguments;
    va_start(arguments, format);
    const int written = real(stream, format, arguments);
    va_end(arguments);
    return written;
}

int __cdecl hookprintf(const char* format, ...) {
    HookedCall call(Effect::FileAccess, "printf");
    // Works as in hookfprintf, with vprintf as the form that takes a va_list.
    VARGO_REAL(crt, int(__cdecl*)(const char*, va_list), vprintf);
    va_list arguments;
    va_start(arguments, format);
    const int written = real(format, arguments);
    va_end(arguments);
    return written;
}

// The system's heap.

LPVOID WINAPI hookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    HookedCall call(Effect::Allocation, "HeapAlloc");
    VARGO_REAL(kernel, LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T), HeapAlloc);
    LPVOID block = real(heap, flags, size);
    call.allocated(block, size);
    return block;
}

LPVOID WINAPI hookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    HookedCall call(Effect::Allocation, "HeapReAlloc");
    VARGO_REAL(kernel, LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T), HeapReAlloc);
    call.releasing(block);
    LPVOID moved = real(heap, flags, block, size);
    // When HeapReAlloc fails it answers null and the old block stays in use. Its address was
    // already reported as released, so it is reported as allocated again, while the caller still
    // gets the null.
    call.allocated(moved != nullptr ? moved : block, size);
    return moved;
}

BOOL WINAPI hookHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    // Fetched before the HookedCall, unlike in the other hooks, because the null path below needs
    // the real function too. That path reports nothing, but still passes the call on so that the
    // caller gets the system's own answer.
    VARGO_REAL(kernel, BOOL(WINAPI*)(HANDLE, DWORD, LPVOID), HeapFree);
    if (block == nullptr) {
        return real(heap, flags, block);
    }
    HookedCall call(Effect::Release, "HeapFree");
    call.releasing(block);
    return real(heap, flags, block);
}

// The system's locks, waits and threads.

VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, void, EnterCriticalSection, (LPCRITICAL_SECTION section), (section))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, BOOL, TryEnterCriticalSection, (LPCRITICAL_SECTION section), (section))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, void, AcquireSRWLockExclusive, (PSRWLOCK lock), (lock))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, void, AcquireSRWLockShared, (PSRWLOCK lock), (lock))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, BOOL, SleepConditionVariableCS,
              (PCONDITION_VARIABLE condition, PCRITICAL_SECTION section, DWORD milliseconds),
              (condition, section, milliseconds))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, BOOL, SleepConditionVariableSRW,
              (PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD milliseconds, ULONG flags),
              (condition, lock, milliseconds, flags))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, DWORD, WaitForSingleObject, (HANDLE object, DWORD milliseconds),
              (object, milliseconds))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, DWORD, WaitForSingleObjectEx,
              (HANDLE object, DWORD milliseconds, BOOL alertable), (object, milliseconds, alertable))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, DWORD, WaitForMultipleObjects,
              (DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds), (count, objects, all, milliseconds))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, DWORD, WaitForMultipleObjectsEx,
              (DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds, BOOL alertable),
              (count, objects, all, milliseconds, alertable))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, void, Sleep, (DWORD milliseconds), (milliseconds))
VARGO_PASS_ON(kernel, Effect::Lock, WINAPI, DWORD, SleepEx, (DWORD milliseconds, BOOL alertable),
              (milliseconds, alertable))
VARGO_PASS_ON(kernel, Effect::ThreadStart, WINAPI, HANDLE, CreateThread,
              (LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID argument, DWORD flags,
               LPDWORD thread),
              (security, stack, start, argument, flags, thread))

// The system's files and console.

VARGO_PASS_ON(kernel, Effect::FileOpen, WINAPI, HANDLE, CreateFileA,
              (LPCSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security, DWORD disposition,
               DWORD flags, HANDLE templateFile),
              (path, access, sharing, security, disposition, flags, templateFile))
VARGO_PASS_ON(kernel, Effect::FileOpen, WINAPI, HANDLE, CreateFileW,
              (LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security, DWORD disposition,
               DWORD flags, HANDLE templateFile),
              (path, access, sharing, security, disposition, flags, templateFile))
VARGO_PASS_ON(kernel, Effect::FileAccess, WINAPI, BOOL, ReadFile,
              (HANDLE file, LPVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped),
              (file, buffer, size, done, overlapped))
VARGO_PASS_ON(kernel, Effect::FileAccess, WINAPI, BOOL, WriteFile,
              (HANDLE file, LPCVOID buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped),
              (file, buffer, size, done, overlapped))
VARGO_PASS_ON(kernel, Effect::FileAccess, WINAPI, BOOL, FlushFileBuffers, (HANDLE file), (file))
VARGO_PASS_ON(kernel, Effect::FileAccess, WINAPI, BOOL, WriteConsoleA,
              (HANDLE console, const VOID* text, DWORD length, LPDWORD written, LPVOID reserved),
              (console, text, length, written, reserved))
VARGO_PASS_ON(kernel, Effect::FileAccess, WINAPI, BOOL, WriteConsoleW,
              (HANDLE console, const VOID* text, DWORD length, LPDWORD written, LPVOID reserved),
              (console, text, length, written, reserved))

struct Hook {
    // The exact name under which modules import the function, held as a pointer to a string
    // literal.
    const char* name;
    // The hook's code address as a plain data pointer, so that hooks of different function types
    // fit in one table.
    const void* hook;
};

template <typename Function>
Hook hookFor(const char* name, Function function) {
    // Goes through memcpy because the language does not promise a cast from a function pointer to
    // an object pointer; the assertion makes sure no bits are lost.
    const void* address = nullptr;
    static_assert(sizeof address == sizeof function, "code addresses have one size");
    std::memcpy(&address, &function, sizeof address);
    return Hook{name, address};
}

// One name gives both the text to match and the hook function, so the two cannot drift apart:
// Sleep becomes "Sleep" and hookSleep.
#define VARGO_HOOK_ENTRY(name) hookFor(#name, &hook##name)

// A hook without an entry here is never written into an import table. The entries are made by
// function calls and may be filled in only during static initialisation, so the hooking functions
// must not be called from another file's static initialiser.
const Hook hooks[] = {
    VARGO_HOOK_ENTRY(malloc),
    VARGO_HOOK_ENTRY(calloc),
    VARGO_HOOK_ENTRY(realloc),
    VARGO_HOOK_ENTRY(_strdup),
    VARGO_HOOK_ENTRY(_aligned_malloc),
    VARGO_HOOK_ENTRY(free),
    VARGO_HOOK_ENTRY(_aligned_free),
    VARGO_HOOK_ENTRY(_lock),
    VARGO_HOOK_ENTRY(_beginthreadex),
    VARGO_HOOK_ENTRY(_beginthread),
    VARGO_HOOK_ENTRY(fopen),
    VARGO_HOOK_ENTRY(_wfopen),
    VARGO_HOOK_ENTRY(_fsopen),
    VARGO_HOOK_ENTRY(_wfsopen),
    VARGO_HOOK_ENTRY(fclose),
    VARGO_HOOK_ENTRY(fread),
    VARGO_HOOK_ENTRY(fwrite),
    VARGO_HOOK_ENTRY(fputc),
    VARGO_HOOK_ENTRY(_flsbuf),
    VARGO_HOOK_ENTRY(fputs),
    VARGO_HOOK_ENTRY(puts),
    VARGO_HOOK_ENTRY(putchar),
    VARGO_HOOK_ENTRY(fgetc),
    VARGO_HOOK_ENTRY(fflush),
    VARGO_HOOK_ENTRY(fseek),
    VARGO_HOOK_ENTRY(vfprintf),
    VARGO_HOOK_ENTRY(fprintf),
    VARGO_HOOK_ENTRY(printf),
    VARGO_HOOK_ENTRY(_read),
    VARGO_HOOK_ENTRY(_write),
    VARGO_HOOK_ENTRY(HeapAlloc),
    VARGO_HOOK_ENTRY(HeapReAlloc),
    VARGO_HOOK_ENTRY(HeapFree),
    VARGO_HOOK_ENTRY(EnterCriticalSection),
    VARGO_HOOK_ENTRY(TryEnterCriticalSection),
    VARGO_HOOK_ENTRY(AcquireSRWLockExclusive),
    VARGO_HOOK_ENTRY(AcquireSRWLockShared),
    VARGO_HOOK_ENTRY(SleepConditionVariableCS),
    VARGO_HOOK_ENTRY(SleepConditionVariableSRW),
    VARGO_HOOK_ENTRY(WaitForSingleObject),
    VARGO_HOOK_ENTRY(WaitForSingleObjectEx),
    VARGO_HOOK_ENTRY(WaitForMultipleObjects),
    VARGO_HOOK_ENTRY(WaitForMultipleObjectsEx),
    VARGO_HOOK_ENTRY(Sleep),
    VARGO_HOOK_ENTRY(SleepEx),
    VARGO_HOOK_ENTRY(CreateThread),
    VARGO_HOOK_ENTRY(CreateFileA),
    VARGO_HOOK_ENTRY(CreateFileW),
    VARGO_HOOK_ENTRY(ReadFile),
    VARGO_HOOK_ENTRY(WriteFile),
    VARGO_HOOK_ENTRY(FlushFileBuffers),
    VARGO_HOOK_ENTRY(WriteConsoleA),
    VARGO_HOOK_ENTRY(WriteConsoleW),
};

// Compares whole names with case, so "Sleep" does not match "SleepEx". The DLL plays no part: an
// import called malloc gets hookmalloc whichever DLL it is imported from. Null means there is no
// hook, and the caller then leaves the entry as it is. The search runs once per imported name
// while hooking, not on each hooked call.
const void* hookNamed(const char* name) {
    for (const Hook& hook : hooks) {
        if (std::strcmp(hook.name, name) == 0) {
            return hook.hook;
        }
    }
    return nullptr;
}

// Windows treats DLL names without regard to case, and an import table may spell them either way.
// The 15 characters compared are the whole prefix "api-ms-win-crt-", so a name such as
// api-ms-win-crt-heap-l1-1-0.dll counts whatever follows it.
bool isCRuntime(const char* dll) {
    return _stricmp(dll, "msvcrt.dll") == 0 || _strnicmp(dll, "api-ms-win-crt-", 15) == 0 ||
           _stricmp(dll, "ucrtbase.dll") == 0;
}

// Offsets inside a loaded module count from its base address, and an HMODULE is that base. This
// holds for the image as the loader mapped it, not for the bytes of the file on disk.
template <typename Record>
Record* at(HMODULE module, DWORD offset) {
    return reinterpret_cast<Record*>(reinterpret_cast<BYTE*>(module) + offset);
}

void replaceEntry(ULONG_PTR* entry, const void* hook) {
    DWORD previous = 0;
    // Import entries usually lie in memory that is read-only once the module is loaded, so writing
    // without this step would fault. If the protection cannot be changed, the entry is left
    // untouched.
    if (VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &previous)) {
        *entry = reinterpret_cast<ULONG_PTR>(hook);
        // Puts the old protection back. The call fails without a place to store the protection it
        // replaces, so `previous` is used again for that.
        VirtualProtect(entry, sizeof *entry, previous, &previous);
    }
}

// Points every import of `module` that has a hook at it; with
// `withRuntimes`, hooks the C runtime DLLs it imports as well. Answers the
// number of the module's entries that reach a hook.
int hookImports(HMODULE module, bool withRuntimes) {
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const IMAGE_NT_HEADERS* nt = at<const IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without an import table has a zero address here; reading on would take the module's
    // own header for import descriptors.
    if (directory.VirtualAddress == 0) {
        return 0;
    }
    int hooked = 0;
    // One descriptor per imported DLL; the list has no count and ends at a descriptor whose Name
    // is zero.
    for (const IMAGE_IMPORT_DESCRIPTOR* imported = at<const IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
         imported->Name != 0; ++imported) {
        const char* dll = at<const char>(module, imported->Name);
        // The names are read from OriginalFirstThunk because the loader has overwritten the table
        // at FirstThunk with function addresses. That second table is the one the module calls
        // through, and so the one to rewrite.
        const DWORD namesOffset = imported->OriginalFirstThunk != 0 ? imported->OriginalFirstThunk : imported->FirstThunk;
        const IMAGE_THUNK_DATA* names = at<const IMAGE_THUNK_DATA>(module, namesOffset);
        IMAGE_THUNK_DATA* entries = at<IMAGE_THUNK_DATA>(module, imported->FirstThunk);
        // The two tables run in parallel, the third name belonging to the third entry, so both
        // pointers must advance together, on skipped imports too. A zero ends the list.
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            // An import by ordinal carries a number and no name, so there is nothing to look up
            // and it keeps its address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            // The offset leads to a record that begins with a hint number; Name is the text after
            // it.
            const char* name =
                reinterpret_cast<const char*>(at<const IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData))->Name);
            if (const void* hook = hookNamed(name)) {
                replaceEntry(reinterpret_cast<ULONG_PTR*>(&entries->u1.Function), hook);
                ++hooked;
            }
        }
        if (withRuntimes && isCRuntime(dll)) {
            if (HMODULE runtime = GetModuleHandleA(dll)) {
                // Passing false stops at one level, so runtime DLLs that import one another cannot
                // send this round in circles. The runtime's own count is dropped, as the answer
                // covers `module` alone. A runtime reached several times, through several imported
                // names, gets the same hooks written again.
                hookImports(runtime, false);
            }
        }
    }
    return hooked;
}

}  // namespace

namespace validator {

int hookModuleImports(const void* address) {
    HMODULE module = nullptr;
    // The flags make the call take `address` as a place inside the module, not as the text of a
    // name, and leave the module's reference count alone. Nothing has to be released afterwards,
    // but the caller must keep the module loaded meanwhile. An address in no module answers 0, the
    // same as a module with no hooked import.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module)) {
        return 0;
    }
    return hookImports(module, true);
}

void hookRuntimeImports() {
    // A DLL that is not loaded yet is passed over here; hookModuleImports reaches it later if the
    // module file imports it. The rewritten tables belong to the whole process, so system calls
    // these runtimes make for the program itself pass through the hooks as well.
    for (const char* dll : {"msvcrt.dll", "ucrtbase.dll"}) {
        if (HMODULE runtime = GetModuleHandleA(dll)) {
            hookImports(runtime, false);
        }
    }
}

}  // namespace validator
