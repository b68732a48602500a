// Marks the functions that may run on the host's audio thread, with a hard
// deadline: they must not allocate, lock or block.
//
// Compilers that know the nonblocking function effect (clang 20 and later)
// can check it: -Wfunction-effects reports calls that may break it, and a
// build with -fsanitize=realtime stops the program at the first allocation,
// lock or blocking system call made while such a function runs. Every other
// compiler sees nothing.
//
// The mark follows the declarator, after noexcept and before override:
//     static void SE_CALL process(void* module, int32_t offset) noexcept VARGO_NONBLOCKING;
#pragma once

#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define VARGO_NONBLOCKING [[clang::nonblocking]]
#endif
#endif

#ifndef VARGO_NONBLOCKING
#define VARGO_NONBLOCKING
#endif
