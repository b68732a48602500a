// Binary conventions shared by every record and entry of the module interface.
//
// The interface was laid down for 32-bit little-endian x86: every pointer and
// integer is 4 bytes and every record has the layout given in se_records.h.
// The same sources also build for 64-bit targets (for tests and tools); there
// every field that holds an address grows to pointer size and nothing else
// changes width.
#pragma once

#include <cstddef>
#include <cstdint>

// Calling convention of every function that crosses between host and module:
// the platform's default C convention, which is cdecl on 32-bit x86.
#if defined(_WIN32) && !defined(_WIN64)
#define SE_CALL __cdecl
#elif defined(__i386__)
#define SE_CALL __attribute__((cdecl))
#else
#define SE_CALL
#endif

// Marks the two exported entry points. Everything else in a module library is
// hidden; on Windows the module-definition file pins the export ordinals.
#if defined(_WIN32)
#define SE_EXPORT extern "C" __declspec(dllexport)
#else
#define SE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// True where the exact 32-bit layout of the interface applies.
#define SE_ABI_32BIT (UINTPTR_MAX == 0xFFFFFFFFu)

// A value wide enough for an address: the dispatcher's and the host
// callback's result, and the event field that holds a pin index or a code
// address. 32 bits on the interface's own targets.
typedef intptr_t SEPointerSized;
