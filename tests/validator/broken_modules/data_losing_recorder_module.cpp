// A recorder under our recorder's name that harms the takes it records, one
// way each, chosen when the file is built (VARGO_LOSES): it keeps its note
// file's stream open past its instance's close, for the next instance, so
// the notes still in the stream's buffer are not on disk; or it opens the
// note file it is given anew, erasing what it held.
#include <cstdio>
#include <new>

#include "declared_pin.h"
#include "file_name_pin.h"
#include "module_identity.h"
#include "module_library.h"

#define VARGO_LOSES_TAIL 1
#define VARGO_LOSES_FILE 2

namespace {

constexpr int32_t recPin = 1;
constexpr int32_t outFilePin = 2;

constexpr PinDeclaration pinDeclarations[] = {
    {"MIDI In", PinDirIn, PinTypeMidi, nullptr, nullptr, 0},
    {"REC", PinDirIn, PinTypeAudio, "0", nullptr, 0},
    {"OUTFILE", PinDirIn, PinTypeText, nullptr, "vargo", PinFlagFileName},
};
std::FILE* noteFile = nullptr;

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* hostData) noexcept : SEModule_base(callback, hostData) {}
#if VARGO_LOSES != VARGO_LOSES_TAIL
    ~Module() override {
        if (noteFile != nullptr) {
            std::fclose(noteFile);
            noteFile = nullptr;
        }
    }
#endif

    bool describePin(int32_t index, SEPinInfo* info) override {
        void* const variables[] = {nullptr, &rec_, &outFileText_};
        return describeDeclaredPin(pinDeclarations, variables, index, info);
    }

    void open() override {
        SEModule_base::open();
        setProcessFunction(ProcessRecord{&process, {0, 0, 0}});
    }

    void pinStatusChanged(SEPin* pin) override {
        if (pin->index != outFilePin) {
            return;
        }
        char name[400];
        fetchPinText(*this, outFilePin, name);
        if (noteFile != nullptr) {
            std::fclose(noteFile);
        }
#if VARGO_LOSES == VARGO_LOSES_FILE
        noteFile = std::fopen(name, "wb");
#else
        noteFile = std::fopen(name, "ab");
#endif
    }

    void midiIn(int32_t, MidiMessageWord message, uint16_t) override {
        if (!recording_ || noteFile == nullptr || (message & 0xF0) != 0x90) {
            return;
        }
        std::fputc((message >> 8) & 0xFF, noteFile);
    }

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept {
        Module* self = static_cast<Module*>(module);
        self->recording_ = self->rec_ != nullptr && static_cast<double>(self->rec_[offset]) > 0.2;
    }

    float* rec_ = nullptr;
    int32_t outFileText_ = 0;
    bool recording_ = false;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}

void fillModuleInfo(SEModuleInfo* info) noexcept {
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", "VARGO_REC_1");
    AboutTextBuilder about;
    about.frameLine();
    about.line(" *  a recorder broken for a test      ");
    about.frameLine();
    pointModuleInfoAtIdentity(info);
}
