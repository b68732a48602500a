// Calls a cdecl function with the stack aligned to 4 bytes only, as a host
// built by a compiler that keeps no wider alignment may do.
#pragma once

#include <cstdint>

// Pushes `count` 32-bit arguments (a float passes as its bits) so that the
// stack pointer at the call is `misalignment` (4, 8 or 12) bytes past a
// 16-byte boundary, calls `function` and answers its 32-bit result.
extern "C" uint32_t callWithMisalignedStack(const void* function, const uint32_t* arguments,
                                            uint32_t count, uint32_t misalignment);
