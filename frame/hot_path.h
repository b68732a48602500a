// How the process functions keep their common case short. On the audio
// thread a taken jump or a stack frame costs about as much as the few
// instructions around it, so the compiler is told which way a branch mostly
// goes (the common case's blocks then follow one another) and which rare
// step stays a call of its own (its registers and stack frame then stay out
// of the calls that do not take it). Compilers without these hints see the
// bare condition and decide for themselves.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define VARGO_LIKELY(condition) __builtin_expect(static_cast<bool>(condition), 1)
#define VARGO_UNLIKELY(condition) __builtin_expect(static_cast<bool>(condition), 0)
#define VARGO_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define VARGO_LIKELY(condition) static_cast<bool>(condition)
#define VARGO_UNLIKELY(condition) static_cast<bool>(condition)
#define VARGO_NOINLINE __declspec(noinline)
#else
#define VARGO_LIKELY(condition) static_cast<bool>(condition)
#define VARGO_UNLIKELY(condition) static_cast<bool>(condition)
#define VARGO_NOINLINE
#endif
