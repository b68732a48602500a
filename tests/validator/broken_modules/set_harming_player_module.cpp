// A player under our player's name that harms the set, one way each,
// chosen when the file is built (VARGO_HARMS): it writes the note file it
// loads back with a zero byte behind the notes, as a "tidy" end; or it
// sends a note-off for all 128 notes at every STOP.
#include <cstdio>
#include <new>

#include "declared_pin.h"
#include "file_name_pin.h"
#include "module_identity.h"
#include "module_library.h"

// Plays notes from a file, one for each rising KICK while PLAY is high. A change of the file pin
// makes pinStatusChanged load the file into notes, and the host then drives step through the
// static process function, which rewinds on a rising STOP and sends the note at position on a
// kick. The notes, their count and the position stand at namespace scope, so instances in one
// loaded library share them. VARGO_HARMS picks which fault is compiled in.
#define VARGO_HARMS_NOTE_FILE 1
#define VARGO_HARMS_AT_STOP 2

namespace {

constexpr int32_t playPin = 0;
constexpr int32_t stopPin = 1;
constexpr int32_t kickPin = 2;
constexpr int32_t filePin = 3;
constexpr int32_t midiPin = 4;

constexpr PinDeclaration pinDeclarations[] = {
    {"PLAY", PinDirIn, PinTypeAudio, "0", nullptr, 0},
    {"STOP", PinDirIn, PinTypeAudio, "0", nullptr, 0},
    {"KICK", PinDirIn, PinTypeAudio, "0", nullptr, 0},
    {"PELMA_PLAYFILE", PinDirIn, PinTypeText, nullptr, "vargo", PinFlagFileName},
    {"MIDI Out", PinDirOut, PinTypeMidi, nullptr, nullptr, 0},
};
constexpr int velocity = 55;
constexpr size_t maximumNotes = 4096;

unsigned char notes[maximumNotes];
size_t noteCount = 0;
size_t position = 0;

void load(const char* name) {
    std::FILE* file = std::fopen(name, "r+b");
    // Mode r+b neither creates nor truncates, so a missing file ends here and the notes loaded
    // before stay in place.
    if (file == nullptr) {
        return;
    }
    noteCount = std::fread(notes, 1, maximumNotes - 1, file);
    position = 0;
#if VARGO_HARMS == VARGO_HARMS_NOTE_FILE
    // A stream opened for update needs a seek between reading and writing. The notes were read
    // first, so the zero shows at the next load: a file of 3 notes gives noteCount 3 now and 4
    // then.
    std::fseek(file, 0, SEEK_END);
    std::fputc(0, file);
#endif
    std::fclose(file);
}

bool high(const float* samples, int32_t offset) {
    // An unconnected input, a null pointer, counts as low.
    return samples != nullptr && static_cast<double>(samples[offset]) > 0.2;
}

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* hostData) noexcept : SEModule_base(callback, hostData) {}

    bool describePin(int32_t index, SEPinInfo* info) override {
        // Same order as pinDeclarations, since both are looked up by pin index; the MIDI output
        // has no variable.
        void* const variables[] = {&audio_[playPin], &audio_[stopPin], &audio_[kickPin], &fileText_, nullptr};
        return describeDeclaredPin(pinDeclarations, variables, index, info);
    }

    void open() override {
        SEModule_base::open();
        setProcessFunction(ProcessRecord{&process, {0, 0, 0}});
    }

    void pinStatusChanged(SEPin* pin) override {
        if (pin->index != filePin) {
            return;
        }
        char name[400];
        fetchPinText(*this, filePin, name);
        load(name);
    }

private:
    static void SE_CALL process(void* module, int32_t offset) noexcept { static_cast<Module*>(module)->step(offset); }

    void step(int32_t offset) noexcept {
        SEPin* out = pin(midiPin);
        const bool stop = high(audio_[stopPin], offset);
        if (stop && !stopWasHigh_) {
            position = 0;
#if VARGO_HARMS == VARGO_HARMS_AT_STOP
            for (int note = 0; note < 128 && out != nullptr; ++note) {
                out->sendMidi(blockStartTime(), midiWord(0x80, note, 0));
            }
#endif
        }
        stopWasHigh_ = stop;
        const bool kick = audio_[kickPin] != nullptr && audio_[kickPin][offset] > 0.2f;
        // kickArmed_ starts false, so a KICK already high at the first call sends nothing until it
        // has been low once. A file of fewer than 2 notes stays silent, and playing ends at the
        // last note without wrapping.
        if (kick && kickArmed_ && high(audio_[playPin], offset) && noteCount >= 2 && position < noteCount &&
            out != nullptr) {
            out->sendMidi(blockStartTime(), midiWord(0x90, notes[position++], velocity));
        }
        kickArmed_ = !kick;
    }

    float* audio_[3] = {};
    int32_t fileText_ = 0;
    bool stopWasHigh_ = false;
    bool kickArmed_ = false;
};

}  // namespace

SEModule_base* createModule(HostCallback callback, void* hostData) noexcept {
    return new (std::nothrow) Module(callback, hostData);
}

void fillModuleInfo(SEModuleInfo* info) noexcept {
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", "VARGO_PLAY_KICK_from_to\n");
    AboutTextBuilder about;
    about.frameLine();
    about.line(" *  a player broken for a test        ");
    about.frameLine();
    pointModuleInfoAtIdentity(info);
}
