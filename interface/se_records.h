// Records and function types of the module interface.
//
// The host and a module library are built apart and meet only through what is
// declared here. All records are plain structs whose layout is the host's; the
// static asserts beside each one pin it, for the interface's own 32-bit
// targets and for the 64-bit builds that widen every address field.
//
// Threading: a module starts no threads and takes no locks. The host MUST NOT
// make overlapping calls into one library's instances; every call below runs
// on whichever thread the host makes it from.
#pragma once

#include "se_abi.h"
#include "se_codes.h"

struct SEHostBlock;
struct SEHostEvent;
struct SEModuleInfo;

// A MIDI short message: status + 256 * first data byte + 65536 * second data
// byte, so the status sits in bits 0-7 and the data bytes in bits 8-15, 16-23.
typedef int32_t MidiMessageWord;

// The MidiMessageWord of a status byte and its two data bytes.
constexpr MidiMessageWord midiWord(int32_t status, int32_t firstData, int32_t secondData) {
    return static_cast<MidiMessageWord>(static_cast<uint32_t>(status) + 256u * static_cast<uint32_t>(firstData) +
                                        65536u * static_cast<uint32_t>(secondData));
}

// Host side, called by the module. The first argument is the instance's block;
// arguments a request does not use are 0. A module MUST call it only from
// inside a call the host made into the module, and never after ModOpClose.
typedef SEPointerSized(SE_CALL* HostCallback)(SEHostBlock* block, int32_t opcode, int32_t index,
                                              int32_t value, void* pointer, float floatValue);

// Module side, called by the host with the block it received from makeModule.
// Carries out one ModOp request and answers its result.
typedef SEPointerSized(SE_CALL* DispatcherEntry)(SEHostBlock* block, int32_t opcode, int32_t index,
                                                 int32_t value, void* pointer, float floatValue);

// Module side, the per-block audio work. Called by the host once per block on
// its audio thread with the block's module field and the offset of the
// block's first sample in every audio pin buffer. Real-time: it MUST NOT
// allocate, lock or touch a file.
typedef void(SE_CALL* ProcessFunction)(void* module, int32_t offset);

// Module side, called by the host with the block's module field for a pin
// change, a MIDI message or an operation call.
typedef void(SE_CALL* EventEntry)(void* module, SEHostEvent* event);

// The operation that an EventCall names, called with the instance.
typedef void(SE_CALL* EventOperation)(void* module);

// Exported entry 1: describes module `index` of the library in `info`.
// Answers 1 for index 0 and 0 otherwise.
typedef int32_t(SE_CALL* GetModulePropertiesFunction)(int32_t index, SEModuleInfo* info);

// Exported entry 2: creates an instance of module `index`; `value` MUST be 1.
// Answers the instance's block, or null when nothing was created.
typedef SEHostBlock*(SE_CALL* MakeModuleFunction)(int32_t index, int32_t value,
                                                  HostCallback callback, void* hostData);

// The instance's face towards the host. Lives inside the instance from
// makeModule until ModOpClose; cleared to zero before the fields are written.
struct SEHostBlock {
    int32_t magic;                    // SEHostBlockMagic
    int32_t version;                  // SEHostBlockVersion
    void* hostData;                   // the host's pointer from makeModule, never used by the module
    void* module;                     // the instance: first argument of processEntry and eventEntry
    int32_t reserved0;                // 0
    DispatcherEntry dispatcherEntry;  // the library's dispatcher
    ProcessFunction processEntry;     // the instance's current process function
    EventEntry eventEntry;            // the library's event entry
    int32_t reserved1[4];             // all 0
};

// The host's record that getModuleProperties fills. The module writes the
// three texts and interfaceVersion and nothing else.
struct SEModuleInfo {
    const char* name;          // module name, zero-terminated
    const char* id;            // module identifier; same address as name in both modules
    const char* about;         // about text
    int32_t hostWords[2];      // the host's own; never written by a module
    int32_t interfaceVersion;  // SEInterfaceVersion
};

// One declared pin, filled by the module for ModOpGetPinInfo and the frame.
// The caller MUST clear it to zero first: a field the pin does not need
// stays 0.
struct SEPinInfo {
    void* variable;            // the module's variable for the pin's value, or null
    int32_t direction;         // PinDir
    int32_t datatype;          // PinType
    const char* name;          // label shown to the user
    const char* defaultValue;  // default value as text, or null
    const char* extra;         // range, audio list or file extension, by datatype; or null
    int32_t flags;             // sum of PinFlag bits
    int32_t reserved;          // never written by a module, never read by the frame
};

// A declared pin that is not one of the host's pins: it gets no record and
// no host index. Every other declared pin takes the next host index.
inline bool isSkippedPin(const SEPinInfo& info) {
    return (info.flags & PinFlagNoRecord) != 0 && (info.flags & PinFlagKeepRecord) == 0;
}

// The record the host passes to the event entry.
struct SEHostEvent {
    int32_t firstWord;              // EventMidi: passed unchanged as midiIn's first argument
    int32_t type;                   // EventType
    int32_t value;                  // EventPinStatus: new status; EventMidi: MidiMessageWord
    uint16_t extraWord;             // EventMidi: midiIn's third argument, zero-extended
    SEPointerSized pinOrOperation;  // EventPinStatus: host pin index; EventCall: EventOperation
};

// The instance's current process function with three words passed along.
// The block's processEntry always equals `function`.
struct ProcessRecord {
    ProcessFunction function;  // called once per block
    int32_t words[3];          // passed along; both modules use 0, 0, 0
};

// The answer to ModOpGetProcessRecord. One per library, rewritten by every
// request: a host MUST read it before it asks again.
struct ProcessRecordAnswer {
    int32_t one;            // 1
    int32_t size;           // 16, the size of a 32-bit ProcessRecord
    ProcessRecord* record;  // the asking instance's ProcessRecord
    int32_t zero;           // 0
};

#if SE_ABI_32BIT
static_assert(sizeof(SEHostBlock) == 48, "SEHostBlock is 48 bytes");
static_assert(offsetof(SEHostBlock, magic) == 0 && offsetof(SEHostBlock, version) == 4 &&
                  offsetof(SEHostBlock, hostData) == 8 && offsetof(SEHostBlock, module) == 12 &&
                  offsetof(SEHostBlock, reserved0) == 16 &&
                  offsetof(SEHostBlock, dispatcherEntry) == 20 &&
                  offsetof(SEHostBlock, processEntry) == 24 &&
                  offsetof(SEHostBlock, eventEntry) == 28 && offsetof(SEHostBlock, reserved1) == 32,
              "SEHostBlock layout");
static_assert(offsetof(SEModuleInfo, name) == 0 && offsetof(SEModuleInfo, id) == 4 &&
                  offsetof(SEModuleInfo, about) == 8 &&
                  offsetof(SEModuleInfo, interfaceVersion) == 20,
              "SEModuleInfo layout");
static_assert(sizeof(SEPinInfo) == 32, "SEPinInfo is 32 bytes");
static_assert(offsetof(SEPinInfo, direction) == 4 && offsetof(SEPinInfo, datatype) == 8 &&
                  offsetof(SEPinInfo, name) == 12 && offsetof(SEPinInfo, defaultValue) == 16 &&
                  offsetof(SEPinInfo, extra) == 20 && offsetof(SEPinInfo, flags) == 24 &&
                  offsetof(SEPinInfo, reserved) == 28,
              "SEPinInfo layout");
static_assert(offsetof(SEHostEvent, firstWord) == 0 && offsetof(SEHostEvent, type) == 4 &&
                  offsetof(SEHostEvent, value) == 8 && offsetof(SEHostEvent, extraWord) == 12 &&
                  offsetof(SEHostEvent, pinOrOperation) == 16,
              "SEHostEvent layout");
static_assert(sizeof(ProcessRecord) == 16, "ProcessRecord is 16 bytes");
static_assert(sizeof(ProcessRecordAnswer) == 16 && offsetof(ProcessRecordAnswer, record) == 8,
              "ProcessRecordAnswer layout");
#else
static_assert(sizeof(void*) == 8, "the interface is 32-bit; wide builds are 64-bit only");
static_assert(offsetof(SEHostBlock, hostData) == 8 && offsetof(SEHostBlock, module) == 16 &&
                  offsetof(SEHostBlock, reserved0) == 24 &&
                  offsetof(SEHostBlock, dispatcherEntry) == 32 &&
                  offsetof(SEHostBlock, processEntry) == 40 &&
                  offsetof(SEHostBlock, eventEntry) == 48 && offsetof(SEHostBlock, reserved1) == 56 &&
                  sizeof(SEHostBlock) == 72,
              "SEHostBlock wide layout");
static_assert(offsetof(SEModuleInfo, hostWords) == 24 &&
                  offsetof(SEModuleInfo, interfaceVersion) == 32,
              "SEModuleInfo wide layout");
static_assert(offsetof(SEPinInfo, direction) == 8 && offsetof(SEPinInfo, name) == 16 &&
                  offsetof(SEPinInfo, flags) == 40 && sizeof(SEPinInfo) == 48,
              "SEPinInfo wide layout");
static_assert(offsetof(SEHostEvent, extraWord) == 12 && offsetof(SEHostEvent, pinOrOperation) == 16,
              "SEHostEvent wide layout");
static_assert(offsetof(ProcessRecord, words) == 8, "ProcessRecord wide layout");
static_assert(offsetof(ProcessRecordAnswer, record) == 8 && offsetof(ProcessRecordAnswer, zero) == 16,
              "ProcessRecordAnswer wide layout");
#endif
