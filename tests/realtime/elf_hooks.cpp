// The hooks on ELF platforms. This program defines the C library's heap,
// lock and file functions itself and exports them (the program is linked
// with its symbols exported), so the dynamic linker binds every call to
// them, from a module file loaded with dlopen and from inside the C library
// alike (its own calls to malloc go through the symbol too). Each hook
// reports the call and hands it to the C library's own function.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "effect_watch.h"

using realtime::Effect;
using realtime::noteEffect;

// The C library's own allocator, under the names it keeps for programs that
// replace malloc.
extern "C" {
// The heap hooks call these directly and not through next, because dlsym may allocate memory
// itself and would lead back into the malloc hook.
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
    // RTLD_NEXT starts the search after the object that makes the call. A plain lookup by name
    // would find this program's own hook again, and the hook would call itself without end.
    // Function must match the real signature exactly, as the cast checks nothing.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The alignments that posix_memalign accepts. With 8-byte pointers, 16 passes, as 16 & 15 is 0; 24
// fails, as 24 & 23 is 16; 4 is too small, and the size test also turns away 0.
bool isPowerOfTwoOfPointers(size_t alignment) {
    return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0;
}

}  // namespace

// C linkage keeps the plain name that callers look for, and default visibility exports it even
// when the program is built with hidden symbols.
#define VARGO_HOOK extern "C" __attribute__((visibility("default")))

// Heap.

VARGO_HOOK void* malloc(size_t size) noexcept {
    // Noted before the real call, as in the other hooks, so an allocation that fails counts too.
    noteEffect(Effect::Allocation, "malloc");
    return __libc_malloc(size);
}

VARGO_HOOK void* calloc(size_t count, size_t size) noexcept {
    noteEffect(Effect::Allocation, "calloc");
    return __libc_calloc(count, size);
}

VARGO_HOOK void* realloc(void* block, size_t size) noexcept {
    // Counts as one allocation whatever it does, also when the block shrinks or stays where it is.
    noteEffect(Effect::Allocation, "realloc");
    return __libc_realloc(block, size);
}

VARGO_HOOK void free(void* block) noexcept {
    // Freeing null releases nothing, so it is not reported, though it is still handed on.
    if (block != nullptr) {
        noteEffect(Effect::Release, "free");
    }
    __libc_free(block);
}

VARGO_HOOK void* memalign(size_t alignment, size_t size) noexcept {
    noteEffect(Effect::Allocation, "memalign");
    return __libc_memalign(alignment, size);
}

VARGO_HOOK void* aligned_alloc(size_t alignment, size_t size) noexcept {
    noteEffect(Effect::Allocation, "aligned_alloc");
    // Passes the alignment on as it came; unlike posix_memalign, this hook does not test it first.
    return __libc_memalign(alignment, size);
}

VARGO_HOOK int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    noteEffect(Effect::Allocation, "posix_memalign");
    // Done here because __libc_memalign knows nothing of this function's contract, which is to
    // answer an error code and not a null pointer. The call has been counted by then, even if it
    // is refused.
    if (!isPowerOfTwoOfPointers(alignment)) {
        return EINVAL;
    }
    void* allocated = __libc_memalign(alignment, size);
    if (allocated == nullptr) {
        // The caller's pointer is left as it was; it is written only once there is a block to
        // give.
        return ENOMEM;
    }
    *block = allocated;
    return 0;
}

VARGO_HOOK void* valloc(size_t size) noexcept {
    noteEffect(Effect::Allocation, "valloc");
    // valloc is memalign with the page size as its alignment.
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

// Locks and waits.

VARGO_HOOK int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    noteEffect(Effect::Lock, "pthread_mutex_lock");
    // The static keeps the address found at the first call, so later calls skip the lookup. The
    // hooks below work the same way.
    static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    return real(mutex);
}

VARGO_HOOK int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    // Counts as a lock although it does not wait: the watch reports the use of a mutex, whether or
    // not it was contended.
    noteEffect(Effect::Lock, "pthread_mutex_trylock");
    static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    return real(mutex);
}

VARGO_HOOK int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
    // Shared and exclusive locking are reported as the same kind; only the name in the tally tells
    // them apart.
    noteEffect(Effect::Lock, "pthread_rwlock_rdlock");
    static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    return real(lock);
}

VARGO_HOOK int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
    noteEffect(Effect::Lock, "pthread_rwlock_wrlock");
    static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    return real(lock);
}

VARGO_HOOK int pthread_spin_lock(pthread_spinlock_t* lock) noexcept {
    // A spin lock keeps the thread busy and does not put it to sleep, but it holds up the audio
    // thread all the same.
    noteEffect(Effect::Lock, "pthread_spin_lock");
    static const auto real = next<int (*)(pthread_spinlock_t*)>("pthread_spin_lock");
    return real(lock);
}

// Not noexcept, unlike the mutex hooks: waiting here is a cancellation point, and cancelling a
// thread unwinds its stack through this frame. The same goes for sem_wait and for the file hooks
// that leave noexcept out.
VARGO_HOOK int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    noteEffect(Effect::Lock, "pthread_cond_wait");
    static const auto real = next<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait");
    return real(condition, mutex);
}

VARGO_HOOK int sem_wait(sem_t* semaphore) {
    noteEffect(Effect::Lock, "sem_wait");
    static const auto real = next<int (*)(sem_t*)>("sem_wait");
    return real(semaphore);
}

// flock is a lock and a file access at once; it counts as the lock.
VARGO_HOOK int flock(int descriptor, int operation) noexcept {
    noteEffect(Effect::Lock, "flock");
    static const auto real = next<int (*)(int, int)>("flock");
    return real(descriptor, operation);
}

// Opening files.

VARGO_HOOK FILE* fopen(const char* path, const char* mode) {
    noteEffect(Effect::FileOpen, "fopen");
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, mode);
}

// A symbol of its own, used by code built for large files; the fopen hook does not see those
// calls. open64 below is there for the same reason.
VARGO_HOOK FILE* fopen64(const char* path, const char* mode) {
    noteEffect(Effect::FileOpen, "fopen64");
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, mode);
}

VARGO_HOOK FILE* freopen(const char* path, const char* mode, FILE* stream) {
    // Also closes the file that the stream had before, but this hook reports the call once, as an
    // open.
    noteEffect(Effect::FileOpen, "freopen");
    static const auto real = next<FILE* (*)(const char*, const char*, FILE*)>("freopen");
    return real(path, mode, stream);
}

VARGO_HOOK FILE* fdopen(int descriptor, const char* mode) noexcept {
    // Opens no path and only puts a stream on a descriptor that is already open; it is still
    // counted as an open.
    noteEffect(Effect::FileOpen, "fdopen");
    static const auto real = next<FILE* (*)(int, const char*)>("fdopen");
    return real(descriptor, mode);
}

namespace {

// The mode argument of open exists only when the flags create a file.
mode_t openMode(int flags, va_list arguments) {
    // O_TMPFILE is made of several bits and shares one with O_DIRECTORY, so all of them must be
    // set. Testing for any common bit would take the opening of a plain directory for the creation
    // of a file.
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    // Reading an argument that was not passed is undefined, so without a creating flag the mode is
    // simply 0.
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

VARGO_HOOK int open(const char* path, int flags, ...) {
    noteEffect(Effect::FileOpen, "open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    // The mode is always passed on; the real function ignores it when the flags create nothing.
    return real(path, flags, mode);
}

VARGO_HOOK int open64(const char* path, int flags, ...) {
    noteEffect(Effect::FileOpen, "open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

// Like open, but a relative path starts from the given folder descriptor.
VARGO_HOOK int openat(int folder, const char* path, int flags, ...) {
    noteEffect(Effect::FileOpen, "openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

VARGO_HOOK int creat(const char* path, mode_t mode) {
    // Has a fixed mode argument, so it needs no help from openMode.
    noteEffect(Effect::FileOpen, "creat");
    static const auto real = next<int (*)(const char*, mode_t)>("creat");
    return real(path, mode);
}

// Every other access to a file.

VARGO_HOOK int fclose(FILE* stream) {
    noteEffect(Effect::FileAccess, "fclose");
    static const auto real = next<int (*)(FILE*)>("fclose");
    return real(stream);
}

VARGO_HOOK size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
    // One call counts once, however many bytes it moves; the tally measures calls and not amounts.
    noteEffect(Effect::FileAccess, "fread");
    static const auto real = next<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    return real(buffer, size, count, stream);
}

VARGO_HOOK size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    noteEffect(Effect::FileAccess, "fwrite");
    static const auto real = next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    return real(buffer, size, count, stream);
}

VARGO_HOOK int fputc(int character, FILE* stream) {
    noteEffect(Effect::FileAccess, "fputc");
    static const auto real = next<int (*)(int, FILE*)>("fputc");
    return real(character, stream);
}

// putc and fputc do the same work but are separate symbols, so each needs its own hook. This also
// holds for getc and fgetc.
VARGO_HOOK int putc(int character, FILE* stream) {
    noteEffect(Effect::FileAccess, "putc");
    static const auto real = next<int (*)(int, FILE*)>("putc");
    return real(character, stream);
}

// Where an inline putc_unlocked goes when the stream's buffer is full.
VARGO_HOOK int __overflow(FILE* stream, int character) {
    noteEffect(Effect::FileAccess, "__overflow");
    // The stream comes first here, the other way round from fputc.
    static const auto real = next<int (*)(FILE*, int)>("__overflow");
    return real(stream, character);
}

VARGO_HOOK int fputs(const char* text, FILE* stream) {
    noteEffect(Effect::FileAccess, "fputs");
    static const auto real = next<int (*)(const char*, FILE*)>("fputs");
    return real(text, stream);
}

VARGO_HOOK int vfprintf(FILE* stream, const char* format, va_list arguments) {
    noteEffect(Effect::FileAccess, "vfprintf");
    static const auto real = next<int (*)(FILE*, const char*, va_list)>("vfprintf");
    // The real function consumes the argument list, so nothing here may read from it before or
    // after.
    return real(stream, format, arguments);
}

VARGO_HOOK int fgetc(FILE* stream) {
    noteEffect(Effect::FileAccess, "fgetc");
    static const auto real = next<int (*)(FILE*)>("fgetc");
    return real(stream);
}

VARGO_HOOK int getc(FILE* stream) {
    noteEffect(Effect::FileAccess, "getc");
    static const auto real = next<int (*)(FILE*)>("getc");
    return real(stream);
}

// A null stream is valid and flushes all output streams; it is passed on like any other.
VARGO_HOOK int fflush(FILE* stream) {
    noteEffect(Effect::FileAccess, "fflush");
    static const auto real = next<int (*)(FILE*)>("fflush");
    return real(stream);
}

VARGO_HOOK int fseek(FILE* stream, long offset, int origin) {
    noteEffect(Effect::FileAccess, "fseek");
    static const auto real = next<int (*)(FILE*, long, int)>("fseek");
    return real(stream, offset, origin);
}

VARGO_HOOK long ftell(FILE* stream) {
    // Counts as a file access even though it only asks for the position.
    noteEffect(Effect::FileAccess, "ftell");
    static const auto real = next<long (*)(FILE*)>("ftell");
    return real(stream);
}

VARGO_HOOK ssize_t read(int descriptor, void* buffer, size_t size) {
    noteEffect(Effect::FileAccess, "read");
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    // Nothing runs after the real call, so the errno it sets on failure reaches the caller
    // unchanged.
    return real(descriptor, buffer, size);
}

VARGO_HOOK ssize_t write(int descriptor, const void* buffer, size_t size) {
    noteEffect(Effect::FileAccess, "write");
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(descriptor, buffer, size);
}

VARGO_HOOK int close(int descriptor) {
    // Reported as a file access whatever the descriptor stands for, so closing a socket or a pipe
    // counts as well.
    noteEffect(Effect::FileAccess, "close");
    static const auto real = next<int (*)(int)>("close");
    return real(descriptor);
}
