/*
 * Rewrites the import address table of a loaded module so that its C runtime and system calls land
 * in hooks, which report an effect through noteEffect and then forward the call. hookModuleImports
 * finds the module that holds an address; hookImports walks its import descriptors, looks up each
 * imported name in the hooks table and has replaceEntry overwrite the matching slot. The C runtime
 * DLLs the module imports are treated the same way, one level deep. Hooks find their real
 * functions through GetProcAddress, which reads export tables, so patched import slots never lead
 * a hook back to itself.
 */
#include "pe_import_hooks.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "effect_watch.h"

using realtime::Effect;
using realtime::noteEffect;

namespace {

// The function a hook passes the call on to: the export of the DLL that
// the import named.
template <typename Function>
Function realFunction(const char* dll, const char* name) {
    // GetModuleHandleA finds only a DLL that is already loaded and adds no reference to it.
    FARPROC address = GetProcAddress(GetModuleHandleA(dll), name);
    Function function = nullptr;
    static_assert(sizeof function == sizeof address, "code addresses have one size");
    // Copies the bits of the address because FARPROC and Function are unrelated function types;
    // the size check above ensures that nothing is cut off or left unset.
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// Declares a static local, so each hook does its lookup on its first call and reuses the address
// afterwards. The commas inside a function type are protected by its parentheses, and #name turns
// the bare identifier into the export's name.
#define VARGO_REAL(dll, type, name) static const auto real = realFunction<type>(dll, #name)

// The C runtime's functions.

void* __cdecl hookMalloc(size_t size) {
    // Reported before the call is passed on, so an allocation that fails counts too.
    noteEffect(Effect::Allocation, "malloc");
    VARGO_REAL("msvcrt.dll", void* (__cdecl*)(size_t), malloc);
    return real(size);
}

void* __cdecl hookCalloc(size_t count, size_t size) {
    noteEffect(Effect::Allocation, "calloc");
    VARGO_REAL("msvcrt.dll", void* (__cdecl*)(size_t, size_t), calloc);
    return real(count, size);
}

void* __cdecl hookRealloc(void* block, size_t size) {
    // Counts as an allocation whatever the arguments are, even for a size of 0, where the runtime
    // frees the block.
    noteEffect(Effect::Allocation, "realloc");
    VARGO_REAL("msvcrt.dll", void* (__cdecl*)(void*, size_t), realloc);
    return real(block, size);
}

char* __cdecl hookStrdup(const char* text) {
    noteEffect(Effect::Allocation, "_strdup");
    VARGO_REAL("msvcrt.dll", char* (__cdecl*)(const char*), _strdup);
    return real(text);
}

void __cdecl hookFree(void* block) {
    // Freeing null does nothing, so it isn't reported as a release, but the call is still passed
    // on.
    if (block != nullptr) {
        noteEffect(Effect::Release, "free");
    }
    VARGO_REAL("msvcrt.dll", void(__cdecl*)(void*), free);
    real(block);
}

void __cdecl hookLock(int lock) {
    // Only taking a lock is reported: the hooks table has no entry for _unlock or
    // LeaveCriticalSection.
    noteEffect(Effect::Lock, "_lock");
    VARGO_REAL("msvcrt.dll", void(__cdecl*)(int), _lock);
    real(lock);
}

FILE* __cdecl hookFopen(const char* path, const char* mode) {
    noteEffect(Effect::FileOpen, "fopen");
    VARGO_REAL("msvcrt.dll", FILE* (__cdecl*)(const char*, const char*), fopen);
    return real(path, mode);
}

FILE* __cdecl hookFsopen(const char* path, const char* mode, int sharing) {
    noteEffect(Effect::FileOpen, "_fsopen");
    VARGO_REAL("msvcrt.dll", FILE* (__cdecl*)(const char*, const char*, int), _fsopen);
    return real(path, mode, sharing);
}

int __cdecl hookFclose(FILE* stream) {
    noteEffect(Effect::FileAccess, "fclose");
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(FILE*), fclose);
    return real(stream);
}

size_t __cdecl hookFread(void* buffer, size_t size, size_t count, FILE* stream) {
    noteEffect(Effect::FileAccess, "fread");
    VARGO_REAL("msvcrt.dll", size_t(__cdecl*)(void*, size_t, size_t, FILE*), fread);
    return real(buffer, size, count, stream);
}

size_t __cdecl hookFwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    noteEffect(Effect::FileAccess, "fwrite");
    VARGO_REAL("msvcrt.dll", size_t(__cdecl*)(const void*, size_t, size_t, FILE*), fwrite);
    return real(buffer, size, count, stream);
}

int __cdecl hookFputc(int character, FILE* stream) {
    noteEffect(Effect::FileAccess, "fputc");
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(int, FILE*), fputc);
    return real(character, stream);
}

// Where an inline _fputc_nolock goes when the stream's buffer is full.
int __cdecl hookFlsbuf(int character, FILE* stream) {
    // The spelling of this name matters: the midiIn check in realtime_test.cpp accepts accesses
    // reported as "fputc" or "_flsbuf" as the write of a recorded note, so another name would turn
    // a permitted write into a violation.
    noteEffect(Effect::FileAccess, "_flsbuf");
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(int, FILE*), _flsbuf);
    return real(character, stream);
}

int __cdecl hookFputs(const char* text, FILE* stream) {
    noteEffect(Effect::FileAccess, "fputs");
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(const char*, FILE*), fputs);
    return real(text, stream);
}

int __cdecl hookFflush(FILE* stream) {
    noteEffect(Effect::FileAccess, "fflush");
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(FILE*), fflush);
    return real(stream);
}

int __cdecl hookVfprintf(FILE* stream, const char* format, va_list arguments) {
    noteEffect(Effect::FileAccess, "vfprintf");
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(FILE*, const char*, va_list), vfprintf);
    return real(stream, format, arguments);
}

int __cdecl hookFprintf(FILE* stream, const char* format, ...) {
    noteEffect(Effect::FileAccess, "fprintf");
    // Variable arguments can't be forwarded to another variadic function, so the call goes on to
    // vfprintf with a va_list. That address comes from the DLL's exports, not from hookVfprintf,
    // so this hook reports the call once, as fprintf.
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(FILE*, const char*, va_list), vfprintf);
    va_list arguments;
    va_start(arguments, format);
    const int written = real(stream, format, arguments);
    va_end(arguments);
    return written;
}

int __cdecl hookPrintf(const char* format, ...) {
    noteEffect(Effect::FileAccess, "printf");
    // Forwards to vprintf for the same reason as hookFprintf forwards to vfprintf.
    VARGO_REAL("msvcrt.dll", int(__cdecl*)(const char*, va_list), vprintf);
    va_list arguments;
    va_start(arguments, format);
    const int written = real(format, arguments);
    va_end(arguments);
    return written;
}

// The system's functions.

LPVOID WINAPI hookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    noteEffect(Effect::Allocation, "HeapAlloc");
    // kernel32 may export a function like this as a forwarder into another system DLL;
    // GetProcAddress follows it and answers the final address.
    VARGO_REAL("kernel32.dll", LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T), HeapAlloc);
    return real(heap, flags, size);
}

LPVOID WINAPI hookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    noteEffect(Effect::Allocation, "HeapReAlloc");
    VARGO_REAL("kernel32.dll", LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T), HeapReAlloc);
    return real(heap, flags, block, size);
}

BOOL WINAPI hookHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    if (block != nullptr) {
        noteEffect(Effect::Release, "HeapFree");
    }
    VARGO_REAL("kernel32.dll", BOOL(WINAPI*)(HANDLE, DWORD, LPVOID), HeapFree);
    return real(heap, flags, block);
}

void WINAPI hookEnterCriticalSection(LPCRITICAL_SECTION section) {
    // Reported whether or not another thread holds the section, so an uncontended lock counts as
    // well.
    noteEffect(Effect::Lock, "EnterCriticalSection");
    VARGO_REAL("kernel32.dll", void(WINAPI*)(LPCRITICAL_SECTION), EnterCriticalSection);
    real(section);
}

BOOL WINAPI hookTryEnterCriticalSection(LPCRITICAL_SECTION section) {
    // Counts as a lock even though the call never waits and may fail to take the section.
    noteEffect(Effect::Lock, "TryEnterCriticalSection");
    VARGO_REAL("kernel32.dll", BOOL(WINAPI*)(LPCRITICAL_SECTION), TryEnterCriticalSection);
    return real(section);
}

DWORD WINAPI hookWaitForSingleObject(HANDLE object, DWORD milliseconds) {
    // A timeout of 0 is reported too, although such a call only polls the object.
    noteEffect(Effect::Lock, "WaitForSingleObject");
    VARGO_REAL("kernel32.dll", DWORD(WINAPI*)(HANDLE, DWORD), WaitForSingleObject);
    return real(object, milliseconds);
}

DWORD WINAPI hookWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds) {
    noteEffect(Effect::Lock, "WaitForMultipleObjects");
    VARGO_REAL("kernel32.dll", DWORD(WINAPI*)(DWORD, const HANDLE*, BOOL, DWORD), WaitForMultipleObjects);
    return real(count, objects, all, milliseconds);
}

void WINAPI hookSleep(DWORD milliseconds) {
    noteEffect(Effect::Lock, "Sleep");
    VARGO_REAL("kernel32.dll", void(WINAPI*)(DWORD), Sleep);
    real(milliseconds);
}

HANDLE WINAPI hookCreateFileA(LPCSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile) {
    // Reported whether the call creates a file, opens an existing one or fails. When a runtime
    // DLL's own imports are hooked, one fopen can be reported twice: as fopen, and as the
    // CreateFile call beneath it.
    noteEffect(Effect::FileOpen, "CreateFileA");
    VARGO_REAL("kernel32.dll",
               HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE),
               CreateFileA);
    return real(path, access, sharing, security, disposition, flags, templateFile);
}

HANDLE WINAPI hookCreateFileW(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile) {
    noteEffect(Effect::FileOpen, "CreateFileW");
    VARGO_REAL("kernel32.dll",
               HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE),
               CreateFileW);
    return real(path, access, sharing, security, disposition, flags, templateFile);
}

// One row of the table: an import name and the address to store in its slot, with the function's
// type erased so that hooks of different signatures fit in one array.
struct Hook {
    const char* name;
    const void* hook;
};

template <typename Function>
Hook hookFor(const char* name, Function function) {
    const void* address = nullptr;
    static_assert(sizeof address == sizeof function, "code addresses have one size");
    std::memcpy(&address, &function, sizeof address);
    return Hook{name, address};
}

// A caller jumps through its slot with no type check, so each hook must match the signature and
// calling convention of the function it is listed for. A new hook takes effect only once it has a
// row here.
const Hook hooks[] = {
    hookFor("malloc", &hookMalloc),
    hookFor("calloc", &hookCalloc),
    hookFor("realloc", &hookRealloc),
    hookFor("_strdup", &hookStrdup),
    hookFor("free", &hookFree),
    hookFor("_lock", &hookLock),
    hookFor("fopen", &hookFopen),
    hookFor("_fsopen", &hookFsopen),
    hookFor("fclose", &hookFclose),
    hookFor("fread", &hookFread),
    hookFor("fwrite", &hookFwrite),
    hookFor("fputc", &hookFputc),
    hookFor("_flsbuf", &hookFlsbuf),
    hookFor("fputs", &hookFputs),
    hookFor("fflush", &hookFflush),
    hookFor("vfprintf", &hookVfprintf),
    hookFor("fprintf", &hookFprintf),
    hookFor("printf", &hookPrintf),
    hookFor("HeapAlloc", &hookHeapAlloc),
    hookFor("HeapReAlloc", &hookHeapReAlloc),
    hookFor("HeapFree", &hookHeapFree),
    hookFor("EnterCriticalSection", &hookEnterCriticalSection),
    hookFor("TryEnterCriticalSection", &hookTryEnterCriticalSection),
    hookFor("WaitForSingleObject", &hookWaitForSingleObject),
    hookFor("WaitForMultipleObjects", &hookWaitForMultipleObjects),
    hookFor("Sleep", &hookSleep),
    hookFor("CreateFileA", &hookCreateFileA),
    hookFor("CreateFileW", &hookCreateFileW),
};

// Matches on the function name alone, with case, whichever DLL the import names. Null means there
// is no hook and the entry stays as the loader set it.
const void* hookNamed(const char* name) {
    for (const Hook& hook : hooks) {
        if (std::strcmp(hook.name, name) == 0) {
            return hook.hook;
        }
    }
    return nullptr;
}

bool isCRuntime(const char* dll) {
    // DLL names ignore case on Windows. The 15 is the length of the prefix "api-ms-win-crt-", so
    // "API-MS-WIN-CRT-HEAP-L1-1-0.DLL" matches whatever follows the prefix.
    return _stricmp(dll, "msvcrt.dll") == 0 || _strnicmp(dll, "api-ms-win-crt-", 15) == 0 ||
           _stricmp(dll, "ucrtbase.dll") == 0;
}

// Turns an offset from the image base into a pointer; an HMODULE is that base address. With the
// module at 0x10000000, offset 0x2040 gives 0x10002040. This holds for an image mapped by the
// loader, not for the raw bytes of a file.
template <typename Record>
Record* at(HMODULE module, DWORD offset) {
    return reinterpret_cast<Record*>(reinterpret_cast<BYTE*>(module) + offset);
}

void replaceEntry(ULONG_PTR* entry, const void* hook) {
    DWORD previous = 0;
    // The table may lie in read-only memory once loading is done, so the page is made writable
    // just for the store. If that is refused, the entry keeps its old value.
    if (VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &previous)) {
        *entry = reinterpret_cast<ULONG_PTR>(hook);
        // Puts the old protection back; the call requires somewhere to store the protection it
        // replaces, so `previous` serves again.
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
    // A module without an import directory has nothing to hook.
    if (directory.VirtualAddress == 0) {
        return 0;
    }
    int hooked = 0;
    // The descriptors carry no count; one whose Name is 0 ends the array.
    for (const IMAGE_IMPORT_DESCRIPTOR* imported = at<const IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
         imported->Name != 0; ++imported) {
        const char* dll = at<const char>(module, imported->Name);
        // The loader overwrites the FirstThunk array with addresses but leaves the names in the
        // OriginalFirstThunk array, so names are read from the latter when there is one. Both
        // arrays run in step: the name at index 3 belongs to the address at index 3.
        const DWORD namesOffset = imported->OriginalFirstThunk != 0 ? imported->OriginalFirstThunk : imported->FirstThunk;
        const IMAGE_THUNK_DATA* names = at<const IMAGE_THUNK_DATA>(module, namesOffset);
        IMAGE_THUNK_DATA* entries = at<IMAGE_THUNK_DATA>(module, imported->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            // An import by ordinal has no name to look up. The loop header still advances both
            // pointers, so they stay in step.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const char* name =
                reinterpret_cast<const char*>(at<const IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData))->Name);
            if (const void* hook = hookNamed(name)) {
                replaceEntry(reinterpret_cast<ULONG_PTR*>(&entries->u1.Function), hook);
                // Names survive the patching, so a second run over the same module stores the same
                // hooks and counts the same entries again.
                ++hooked;
            }
        }
        if (withRuntimes && isCRuntime(dll)) {
            if (HMODULE runtime = GetModuleHandleA(dll)) {
                // Passing false stops the walk at this level, so runtimes that import one another
                // can't recurse without end. The result is dropped because the count covers only
                // the module itself.
                hookImports(runtime, false);
            }
        }
    }
    return hooked;
}

}  // namespace

namespace realtime {

int hookModuleImports(const void* address) {
    HMODULE module = nullptr;
    // With the FROM_ADDRESS flag the second argument is an address inside the module, not a name,
    // hence the cast. UNCHANGED_REFCOUNT means no FreeLibrary is owed, and also that this handle
    // doesn't keep the module loaded.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module)) {
        return 0;
    }
    return hookImports(module, true);
}

}  // namespace realtime
