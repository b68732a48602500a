// The hooks on ELF platforms. The program defines the C library's heap,
// lock, wait, file, console and thread functions itself and exports them
// (it is linked with its symbols exported), so the dynamic linker binds
// every call to them, from a module file loaded with dlopen and from inside
// the C library alike (its own calls to malloc go through the symbol too).
// Each hook reports the call and hands it to the C library's own function.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "effect_watch.h"

using validator::Effect;
using validator::HookedCall;

// The C library's own allocator, under the names it keeps for programs that
// replace malloc.
extern "C" {
// The heap hooks call these names directly instead of finding malloc through dlsym, because dlsym
// may itself allocate and would then re-enter the hook that is still looking.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// The next definition after this program's: the C library's.
template <typename Function>
Function next(const char* name) {
    // Function must match the signature of the named function, since the cast checks nothing. The
    // name must be one that a later object in the search order defines, because the hooks call the
    // pointer without testing it for null.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// With pointers of 8 bytes, 16 passes because 16 & 15 is 0, 24 fails because 24 & 23 is 16, and 4
// fails the size test. Zero fails the size test too, before the subtraction can wrap.
bool isPowerOfTwoOfPointers(size_t alignment) {
    return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0;
}

// The allocation is made while the arguments are evaluated, so it is finished when this body runs.
// A null block may be passed, since ledgerAdd ignores it, and so a failed allocation leaves no
// entry.
void* allocated(HookedCall& call, void* block, size_t size) {
    call.allocated(block, size);
    return block;
}

}  // namespace

// C linkage keeps the plain symbol name that callers are bound to, and default visibility keeps
// the symbol exported even in a build that hides symbols by default. Without either, calls from a
// loaded module would miss the hook.
#define VARGO_HOOK extern "C" __attribute__((visibility("default")))

// A hook that reports the call and passes it on unchanged. `specifier` is
// the noexcept (or nothing) that the C library's own declaration carries.
#define VARGO_PASS_ON(effect, result, name, parameters, arguments, specifier) \
    VARGO_HOOK result name parameters specifier {                             \
        HookedCall call(effect, #name);                                       \
        static const auto real = next<result(*) parameters>(#name);           \
        return real arguments;                                                \
    }

// Heap.

VARGO_HOOK void* malloc(size_t size) noexcept {
    // Built before the allocation and destroyed after the return value is ready, so the whole call
    // counts as one and whatever it reaches counts as nested.
    HookedCall call(Effect::Allocation, "malloc");
    return allocated(call, __libc_malloc(size), size);
}

VARGO_HOOK void* calloc(size_t count, size_t size) noexcept {
    HookedCall call(Effect::Allocation, "calloc");
    // For 3 items of 16 bytes the ledger records 48. When the product wraps, the C library's
    // calloc answers null and the wrapped size is never recorded.
    return allocated(call, __libc_calloc(count, size), count * size);
}

VARGO_HOOK void* realloc(void* block, size_t size) noexcept {
    HookedCall call(Effect::Allocation, "realloc");
    // The old block leaves the ledger first and the result enters it as a new one, even when the
    // address stays the same. Growing a block from 100 to 160 bytes thus adds 60 in total, and the
    // block now carries the current stage. A null block, which makes realloc act as malloc, is
    // ignored here.
    call.releasing(block);
    return allocated(call, __libc_realloc(block, size), size);
}

VARGO_HOOK void free(void* block) noexcept {
    // Leaves before a HookedCall exists, so releasing null counts neither as a call nor in the
    // ledger.
    if (block == nullptr) {
        return;
    }
    HookedCall call(Effect::Release, "free");
    call.releasing(block);
    __libc_free(block);
}

VARGO_HOOK void* memalign(size_t alignment, size_t size) noexcept {
    HookedCall call(Effect::Allocation, "memalign");
    // The ledger gets the size that was asked for, without the padding that the alignment may
    // cost. A block from here is released through free like any other, which finds it by its
    // address.
    return allocated(call, __libc_memalign(alignment, size), size);
}

VARGO_HOOK void* aligned_alloc(size_t alignment, size_t size) noexcept {
    HookedCall call(Effect::Allocation, "aligned_alloc");
    // Shares the allocator function with memalign. The alignment is passed on without a test of
    // its own, unlike in posix_memalign below.
    return allocated(call, __libc_memalign(alignment, size), size);
}

VARGO_HOOK int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    HookedCall call(Effect::Allocation, "posix_memalign");
    // Refused before anything is allocated, and `*block` keeps its old value. The call still
    // counts as an allocation in a running watch, since the HookedCall above has already reported
    // it.
    if (!isPowerOfTwoOfPointers(alignment)) {
        return EINVAL;
    }
    void* fresh = allocated(call, __libc_memalign(alignment, size), size);
    // The error is the return value, as posix_memalign requires, and the caller's pointer is
    // written only on success.
    if (fresh == nullptr) {
        return ENOMEM;
    }
    *block = fresh;
    return 0;
}

VARGO_HOOK void* valloc(size_t size) noexcept {
    HookedCall call(Effect::Allocation, "valloc");
    // The page size serves as the alignment. With pages of 4096 bytes, a request for 100 gives a
    // block on a 4096 boundary that the ledger records as 100 bytes.
    return allocated(call, __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size), size);
}

// Locks and waits.

VARGO_PASS_ON(Effect::Lock, int, pthread_mutex_lock, (pthread_mutex_t * mutex), (mutex), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_mutex_trylock, (pthread_mutex_t * mutex), (mutex), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_mutex_timedlock, (pthread_mutex_t * mutex, const timespec* until),
              (mutex, until), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_rwlock_rdlock, (pthread_rwlock_t * lock), (lock), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_rwlock_wrlock, (pthread_rwlock_t * lock), (lock), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * lock), (lock), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_rwlock_trywrlock, (pthread_rwlock_t * lock), (lock), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_spin_lock, (pthread_spinlock_t * lock), (lock), noexcept)
VARGO_PASS_ON(Effect::Lock, int, pthread_cond_wait, (pthread_cond_t * condition, pthread_mutex_t* mutex),
              (condition, mutex), )
VARGO_PASS_ON(Effect::Lock, int, pthread_cond_timedwait,
              (pthread_cond_t * condition, pthread_mutex_t* mutex, const timespec* until),
              (condition, mutex, until), )
VARGO_PASS_ON(Effect::Lock, int, pthread_join, (pthread_t thread, void** result), (thread, result), )
VARGO_PASS_ON(Effect::Lock, int, sem_wait, (sem_t * semaphore), (semaphore), )
VARGO_PASS_ON(Effect::Lock, int, sem_timedwait, (sem_t * semaphore, const timespec* until), (semaphore, until), )
VARGO_PASS_ON(Effect::Lock, int, sem_trywait, (sem_t * semaphore), (semaphore), noexcept)
VARGO_PASS_ON(Effect::Lock, int, nanosleep, (const timespec* duration, timespec* left), (duration, left), )
VARGO_PASS_ON(Effect::Lock, int, clock_nanosleep,
              (clockid_t clock, int flags, const timespec* duration, timespec* left),
              (clock, flags, duration, left), )
VARGO_PASS_ON(Effect::Lock, int, usleep, (useconds_t microseconds), (microseconds), )
VARGO_PASS_ON(Effect::Lock, unsigned, sleep, (unsigned seconds), (seconds), )
VARGO_PASS_ON(Effect::Lock, int, sched_yield, (), (), noexcept)
// flock is a lock and a file access at once; it counts as the lock.
VARGO_PASS_ON(Effect::Lock, int, flock, (int descriptor, int operation), (descriptor, operation), noexcept)

// Threads.

VARGO_PASS_ON(Effect::ThreadStart, int, pthread_create,
              (pthread_t * thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument),
              (thread, attributes, start, argument), noexcept)

// Opening files.

VARGO_PASS_ON(Effect::FileOpen, FILE*, fopen, (const char* path, const char* mode), (path, mode), )
VARGO_PASS_ON(Effect::FileOpen, FILE*, fopen64, (const char* path, const char* mode), (path, mode), )
VARGO_PASS_ON(Effect::FileOpen, FILE*, freopen, (const char* path, const char* mode, FILE* stream),
              (path, mode, stream), )
VARGO_PASS_ON(Effect::FileOpen, FILE*, fdopen, (int descriptor, const char* mode), (descriptor, mode), noexcept)
VARGO_PASS_ON(Effect::FileOpen, int, creat, (const char* path, mode_t mode), (path, mode), )

namespace {

// The mode argument of open exists only when the flags create a file.
mode_t openMode(int flags, va_list arguments) {
    // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask must match. A plain test for a
    // nonzero result would take the opening of a folder for a creation and read an argument that
    // was not passed.
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    // Reading an argument the caller did not pass is undefined, so va_arg runs only for creating
    // flags. After that the caller's va_list is good for nothing but va_end, since it was handed
    // over by value and may have been advanced.
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

VARGO_HOOK int open(const char* path, int flags, ...) {
    // Comes before the lookup of the real function below, so that an allocation made by dlsym on
    // the first call counts as nested and not as a call of its own.
    HookedCall call(Effect::FileOpen, "open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    // Looked up once, on the first call, and kept. The mode is always passed on; for flags that
    // create nothing it is 0, and the real open does not use it.
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

VARGO_HOOK int open64(const char* path, int flags, ...) {
    // A symbol of its own beside open: code built for 64-bit file offsets is bound to this name,
    // so hooking open alone would miss its calls.
    HookedCall call(Effect::FileOpen, "open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

VARGO_HOOK int openat(int folder, const char* path, int flags, ...) {
    HookedCall call(Effect::FileOpen, "openat");
    va_list arguments;
    // va_start takes the last named parameter, which is still flags although the folder now comes
    // first.
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    // The folder goes through unchanged, so a relative path is resolved by the C library exactly
    // as the caller meant it, AT_FDCWD included.
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

// Every other access to a file or the console.

VARGO_PASS_ON(Effect::FileAccess, int, fclose, (FILE * stream), (stream), )
VARGO_PASS_ON(Effect::FileAccess, size_t, fread, (void* buffer, size_t size, size_t count, FILE* stream),
              (buffer, size, count, stream), )
VARGO_PASS_ON(Effect::FileAccess, size_t, fwrite, (const void* buffer, size_t size, size_t count, FILE* stream),
              (buffer, size, count, stream), )
VARGO_PASS_ON(Effect::FileAccess, int, fputc, (int character, FILE* stream), (character, stream), )
VARGO_PASS_ON(Effect::FileAccess, int, putc, (int character, FILE* stream), (character, stream), )
VARGO_PASS_ON(Effect::FileAccess, int, putchar, (int character), (character), )
// What putc_unlocked and fputc_unlocked are where the compiler does not
// inline them (builds without optimisation).
VARGO_PASS_ON(Effect::FileAccess, int, putc_unlocked, (int character, FILE* stream), (character, stream), )
VARGO_PASS_ON(Effect::FileAccess, int, fputc_unlocked, (int character, FILE* stream), (character, stream), )
// Where an inline putc_unlocked goes when the stream's buffer is full.
VARGO_PASS_ON(Effect::FileAccess, int, __overflow, (FILE * stream, int character), (stream, character), )
VARGO_PASS_ON(Effect::FileAccess, int, fputs, (const char* text, FILE* stream), (text, stream), )
VARGO_PASS_ON(Effect::FileAccess, int, puts, (const char* text), (text), )
VARGO_PASS_ON(Effect::FileAccess, int, vfprintf, (FILE * stream, const char* format, va_list arguments),
              (stream, format, arguments), )
VARGO_PASS_ON(Effect::FileAccess, int, vprintf, (const char* format, va_list arguments), (format, arguments), )
VARGO_PASS_ON(Effect::FileAccess, int, fgetc, (FILE * stream), (stream), )
VARGO_PASS_ON(Effect::FileAccess, int, getc, (FILE * stream), (stream), )
VARGO_PASS_ON(Effect::FileAccess, char*, fgets, (char* text, int size, FILE* stream), (text, size, stream), )
VARGO_PASS_ON(Effect::FileAccess, int, fflush, (FILE * stream), (stream), )
VARGO_PASS_ON(Effect::FileAccess, int, fseek, (FILE * stream, long offset, int origin), (stream, offset, origin), )
VARGO_PASS_ON(Effect::FileAccess, long, ftell, (FILE * stream), (stream), )
VARGO_PASS_ON(Effect::FileAccess, ssize_t, read, (int descriptor, void* buffer, size_t size),
              (descriptor, buffer, size), )
VARGO_PASS_ON(Effect::FileAccess, ssize_t, write, (int descriptor, const void* buffer, size_t size),
              (descriptor, buffer, size), )
VARGO_PASS_ON(Effect::FileAccess, ssize_t, pread, (int descriptor, void* buffer, size_t size, off_t offset),
              (descriptor, buffer, size, offset), )
VARGO_PASS_ON(Effect::FileAccess, ssize_t, pwrite, (int descriptor, const void* buffer, size_t size, off_t offset),
              (descriptor, buffer, size, offset), )
VARGO_PASS_ON(Effect::FileAccess, ssize_t, writev, (int descriptor, const iovec* parts, int count),
              (descriptor, parts, count), )
VARGO_PASS_ON(Effect::FileAccess, off_t, lseek, (int descriptor, off_t offset, int origin),
              (descriptor, offset, origin), noexcept)
VARGO_PASS_ON(Effect::FileAccess, int, fsync, (int descriptor), (descriptor), )
VARGO_PASS_ON(Effect::FileAccess, int, close, (int descriptor), (descriptor), )
VARGO_PASS_ON(Effect::FileAccess, int, unlink, (const char* path), (path), noexcept)
VARGO_PASS_ON(Effect::FileAccess, int, remove, (const char* path), (path), noexcept)
VARGO_PASS_ON(Effect::FileAccess, int, rename, (const char* from, const char* to), (from, to), noexcept)

VARGO_HOOK int fprintf(FILE* stream, const char* format, ...) {
    HookedCall call(Effect::FileAccess, "fprintf");
    // Variable arguments cannot be handed on to another variadic function, so the real call goes
    // to the variant that takes a va_list. The lookup skips this program's own vfprintf hook, and
    // the watch names the call fprintf.
    static const auto real = next<int (*)(FILE*, const char*, va_list)>("vfprintf");
    va_list arguments;
    va_start(arguments, format);
    // The result is kept in a variable because va_end must still run after the arguments have been
    // used and before the return. A negative result, which reports an error, reaches the caller
    // unchanged.
    const int written = real(stream, format, arguments);
    va_end(arguments);
    return written;
}

VARGO_HOOK int printf(const char* format, ...) {
    HookedCall call(Effect::FileAccess, "printf");
    // Goes to the C library's vprintf for the same reason, and the single HookedCall above makes
    // it one file access however many writes the stream needs.
    static const auto real = next<int (*)(const char*, va_list)>("vprintf");
    va_list arguments;
    va_start(arguments, format);
    const int written = real(format, arguments);
    va_end(arguments);
    return written;
}
