// A sound module that reads and writes its files with buffered stdio the
// ordinary way, as modules built apart from ours do: it loads the note file
// its FILE pin names with fopen, fseeko, ftello, fread and fclose, with the
// stream's own buffer, appends the name to a log with fwrite, and plays the
// notes on KICK. Built as it stands it keeps nothing and must pass every
// check; built with VARGO_KEEPS_STREAM it forgets to close the note file,
// keeping its stream and the stream's buffer at every load, and must fail.
#include <cstdio>
#include <cstring>
#include <new>

#include "declared_pin.h"
#include "file_name_pin.h"
#include "module_library.h"
#include "module_identity.h"

namespace {

constexpr int32_t filePin = 1;
constexpr int32_t midiPin = 2;

constexpr PinDeclaration pinDeclarations[] = {
    {"KICK", PinDirIn, PinTypeAudio, "0", nullptr, 0},
    {"FILE", PinDirIn, PinTypeText, nullptr, "vargo", PinFlagFileName},
    {"MIDI Out", PinDirOut, PinTypeMidi, nullptr, nullptr, 0},
};
constexpr size_t maximumNotes = 4096;

// Loaded by the file pin, read by the process function.
unsigned char notes[maximumNotes];
size_t noteCount = 0;
size_t nextNote = 0;

void appendToLog(const char* line) {
    if (std::FILE* log = std::fopen("stdio-module.log", "ab")) {
        std::fwrite(line, 1, std::strlen(line), log);
        std::fwrite("\n", 1, 1, log);
        std::fclose(log);
    }
}

void loadNotes(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        return;
    }
    size_t read = 0;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t length = ftello(file);
        if (length >= 0 && fseeko(file, 0, SEEK_SET) == 0) {
            const size_t wanted = static_cast<size_t>(length) < maximumNotes ? static_cast<size_t>(length) : maximumNotes;
            read = std::fread(notes, 1, wanted, file);
        }
    }
#if !defined(VARGO_KEEPS_STREAM)
    std::fclose(file);
#endif
    noteCount = read;
    nextNote = 0;
}

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* hostData) noexcept : SEModule_base(callback, hostData) {}

    bool describePin(int32_t index, SEPinInfo* info) override {
        void* const variables[] = {&kick_, &fileText_, nullptr};
        return describeDeclaredPin(pinDeclarations, variables, index, info);
    }

    void open() override {
        SEModule_base::open();
        setProcessFunction(ProcessRecord{&process, {0, 0, 0}});
    }

    void pinStatusChanged(SEPin* changed) override {
        if (changed->index != filePin) {
            return;
        }
        char name[400];
        fetchPinText(*this, filePin, name);
        appendToLog(name);
        loadNotes(name);
    }

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        static_cast<Module*>(module)->step(offset);
    }

    void step(int32_t offset) noexcept {
        const float sample = kick_ != nullptr ? kick_[offset] : 0.0f;
        const bool high = sample > 0.2f;
        if (high && !wasHigh_ && noteCount > 0) {
            if (SEPin* out = pin(midiPin)) {
                out->sendMidi(blockStartTime(), midiWord(0x90, notes[nextNote], 100));
            }
            nextNote = (nextNote + 1) % noteCount;
        }
        wasHigh_ = high;
    }

    float* kick_ = nullptr;
    int32_t fileText_ = 0;
    bool wasHigh_ = false;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}

void fillModuleInfo(SEModuleInfo* info) noexcept {
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", "STDIO_TEST_MODULE");
    AboutTextBuilder about;
    about.frameLine();
    about.line(" *  a module that uses plain stdio    ");
    about.frameLine();
    pointModuleInfoAtIdentity(info);
}
