// A module that crashes its host when MIDI reaches it. It raises the fault
// signal itself, as a stray pointer would, so that the crash is the same
// under every sanitizer and on every platform.
#include <csignal>
#include <new>

#include "module_library.h"

namespace {

class Module : public SEModule_base {
public:
    using SEModule_base::SEModule_base;

    void midiIn(int32_t, MidiMessageWord, uint16_t) override { std::raise(SIGSEGV); }
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}
