#include "bench_host.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "recorder_pins.h"

namespace bench {
namespace {

std::unique_ptr<host::ModuleFile> load(const char* path) {
    host::ModuleFileLoad load = host::ModuleFile::load(path, true);
    if (load.file == nullptr) {
        std::fprintf(stderr, "%s\n", load.fault.c_str());
        std::exit(1);
    }
    return std::move(load.file);
}

// makeModule receives the test host's callback here and hands the module
// `pendingThrough` in its place.
MakeModuleFunction pendingMakeModule = nullptr;
HostCallback pendingThrough = nullptr;

SEHostBlock* SE_CALL makeModuleThrough(int32_t index, int32_t value, HostCallback callback, void* hostData) {
    testHostCallback = callback != nullptr ? callback : testHostCallback;
    return pendingMakeModule(index, value, callback != nullptr ? pendingThrough : nullptr, hostData);
}

}  // namespace

HostCallback testHostCallback = nullptr;
int64_t requestCounts[opcodeSlots] = {};

std::unique_ptr<host::ModuleFile> loadRecorder() { return load(VARGO_RECORDER_FILE); }
std::unique_ptr<host::ModuleFile> loadPlayer() { return load(VARGO_PLAYER_FILE); }

std::unique_ptr<host::HostInstance> createInstance(const host::ModuleFile& module, HostCallback through,
                                                   host::InstanceOptions options) {
    pendingMakeModule = module.entries().makeModule;
    pendingThrough = through;
    host::ModuleEntries entries = module.entries();
    entries.makeModule = &makeModuleThrough;
    return std::make_unique<host::HostInstance>(entries, options);
}

std::unique_ptr<host::HostInstance> recordingInstance(const host::ModuleFile& recorder, const std::string& take) {
    auto instance = createInstance(recorder, &countingCallback);
    instance->open();
    instance->setText(recorder_pins::outFile, take);
    instance->setAudio(recorder_pins::rec, 1.0f);
    instance->process(0);
    return instance;
}

SEPointerSized SE_CALL countingCallback(SEHostBlock* block, int32_t opcode, int32_t index, int32_t value,
                                        void* pointer, float floatValue) {
    ++requestCounts[static_cast<uint32_t>(opcode) % opcodeSlots];
    // The two requests of the sending path are answered here in a few
    // instructions, so that what is left out of its figure is small and
    // steady: a message counted is sent (the test host would keep it in a
    // list that grows and now and then moves), and every block starts at 0.
    if (opcode == HostOpSendMidi || opcode == HostOpGetBlockStartTime) {
        return 0;
    }
    return testHostCallback(block, opcode, index, value, pointer, floatValue);
}

void writeNoteFile(const std::string& path, size_t size) {
    std::vector<char> notes(size);
    std::minstd_rand random(size);
    for (char& note : notes) {
        note = static_cast<char>(random() % 128);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(notes.data(), static_cast<std::streamsize>(notes.size()));
}

}  // namespace bench
