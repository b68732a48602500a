/*
 * Wraps a module's makeModule so that the host callback handed to the module runs under a HostWork
 * object. The wrappers find the originals in two globals, so the latest wrapped entries and the
 * latest non-null callback are the ones in use.
 */
#include "host_work_entries.h"

#include "effect_watch.h"

namespace validator {
namespace {

// makeModule takes plain function pointers, so what the wrappers call on
// lives here.
MakeModuleFunction wrappedMakeModule = nullptr;
HostCallback hostCallback = nullptr;

SEPointerSized SE_CALL answerAsHostWork(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                        void* pointer, float floatValue) {
    const HostWork work;
    return hostCallback(block, opcode, index, value, pointer, floatValue);
}

SEHostBlock* SE_CALL makeModuleAnsweringAsHostWork(int32_t index, int32_t value, HostCallback callback,
                                                   void* hostData) {
    if (callback != nullptr) {
        hostCallback = callback;
    }
    // A null callback stays null, so the module sees the same absence as without the wrapper.
    return wrappedMakeModule(index, value, callback != nullptr ? &answerAsHostWork : nullptr, hostData);
}

}  // namespace

host::ModuleEntries withHostWorkUnwatched(const host::ModuleEntries& entries) {
    wrappedMakeModule = entries.makeModule;
    host::ModuleEntries wrapped = entries;
    wrapped.makeModule = entries.makeModule != nullptr ? &makeModuleAnsweringAsHostWork : nullptr;
    return wrapped;
}

}  // namespace validator
