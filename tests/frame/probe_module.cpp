/*
 * Implements a module that describes its pins from declaredPins and appends a text to calls in
 * each method it overrides. Both lists are globals shared by all instances, so a test has to call
 * reset to start from empty ones. After the base class has opened, open installs recordingProcess,
 * which leaves its arguments in the module instead of in the list.
 */
#include "probe_module.h"

#include <new>

#include "module_identity.h"
#include "module_library.h"

namespace probe {

std::vector<DeclaredPin> declaredPins;
std::vector<std::string> calls;

void reset() {
    declaredPins.clear();
    calls.clear();
}

Module::~Module() { calls.push_back("destructor"); }

void Module::pinStatusChanged(SEPin* pin) {
    // Keeps the value seen during the call, since the pin's status may differ by the time a test
    // looks.
    statusSeen = pin->status;
    calls.push_back("pinStatusChanged " + std::to_string(pin->index) + " " + std::to_string(pin->status));
}

void Module::open() {
    calls.push_back("open");
    SEModule_base::open();
    // Comes after the base open, so that this record replaces one set there.
    install(ProcessRecord{&recordingProcess, {0, 0, 0}});
}

void Module::close() { calls.push_back("close"); }

void Module::setSampleRate(float rate) {
    calls.push_back("setSampleRate");
    SEModule_base::setSampleRate(rate);
}

void Module::setBlockSize(int32_t size) {
    calls.push_back("setBlockSize");
    SEModule_base::setBlockSize(size);
}

bool Module::describePin(int32_t index, SEPinInfo* info) {
    // Recorded before the range check, so refused indices such as -1 show up in the list too.
    calls.push_back("describePin " + std::to_string(index));
    // The limit of 64 is the size of the variables array; a higher index would have no slot to
    // point to.
    if (index < 0 || index >= static_cast<int32_t>(declaredPins.size()) || index >= 64) {
        return false;
    }
    const DeclaredPin& pin = declaredPins[static_cast<size_t>(index)];
    info->datatype = pin.datatype;
    info->flags = pin.flags;
    info->name = "probe";
    info->variable = pin.withVariable ? variable(index) : nullptr;
    return true;
}

void Module::notify() { calls.push_back("notify"); }
void Module::notifyValue(int32_t value) { calls.push_back("notifyValue " + std::to_string(value)); }

void Module::midiIn(int32_t firstWord, MidiMessageWord message, uint16_t extraWord) {
    calls.push_back("midiIn " + std::to_string(firstWord) + " " + std::to_string(message) + " " +
                    std::to_string(extraWord));
}

void Module::passThrough(int32_t value, int32_t index, void* pointer) {
    calls.push_back("passThrough " + std::to_string(value) + " " + std::to_string(index) + " " +
                    std::to_string(reinterpret_cast<SEPointerSized>(pointer)));
}

void SE_CALL recordingProcess(void* module, int32_t offset) noexcept {
    Module* probe = static_cast<Module*>(module);
    probe->processedWith = module;
    probe->processedOffset = offset;
}

}  // namespace probe

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    // With nothrow a failed allocation gives null. A thrown bad_alloc would end the program,
    // because the function is noexcept.
    return new (std::nothrow) probe::Module(callback, hostData);
}

void fillModuleInfo(SEModuleInfo* info) noexcept {
    nameBuffer[0] = '\0';
    pointModuleInfoAtIdentity(info);
}
