// Records and function types of the module interface.
//
// The host and a module library are built apart and meet only through what is
// declared here. All records are plain structs whose layout is the host's; the
// static asserts beside each one pin it, for the interface's own 32-bit
// targets and for the 64-bit builds that widen every address field.
//
// Threads. A module starts no threads and takes no locks: the host MUST NOT
// make overlapping calls into one library's instances, and every call runs
// on whichever thread the host makes it from. Calls are of two kinds:
// - control calls: getModuleProperties, makeModule, every ModOp and the
//   events EventPinStatus and EventCall. A host makes them where waiting is
//   allowed; a module MAY allocate and open files in them.
// - real-time calls: the process function and EventMidi (midiIn), on the
//   host's audio thread. A module MUST NOT allocate or free memory, take a
//   lock, wait, do file or console I/O or start a thread in them, and SHOULD
//   do a bounded amount of work. (A write into a stream's buffer that reaches
//   the file only when the buffer is full SHOULD be avoided too.)
//
// Rules for every call. A module MUST:
// - leave the thread's floating-point controls (rounding, flush-to-zero,
//   denormals-are-zero, x87 precision, exception masks) as it found them;
// - keep to a stack of 16 KiB in real-time calls and 64 KiB in the others;
// - never write what the host lends it: input buffers, events, pin records
//   and texts stay as the host wrote them;
// - never keep the address of a record lent for one call (SEHostEvent,
//   SEPinInfo, a text buffer) past that call's return;
// - release at ModOpClose everything an instance took (heap, file handles),
//   so that instances opened and closed over and over never grow them.
// Given the same calls with the same values, a module SHOULD send the same
// MIDI at the same times and write the same bytes. A process call SHOULD take
// less than a tenth of a block of 64 samples at 48 kHz.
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

// Host side, called by the module. The first argument is the instance's own
// block; arguments a request does not use are 0. A module MUST call it only
// from inside a call the host made into that instance (never from a thread
// of its own), only with the requests that call may make (se_codes.h), and
// never after ModOpClose. May be null: the module then sends nothing.
typedef SEPointerSized(SE_CALL* HostCallback)(SEHostBlock* block, int32_t opcode, int32_t index,
                                              int32_t value, void* pointer, float floatValue);

// Module side, called by the host with the block it received from makeModule.
// Carries out one ModOp request and answers its result. A control call; the
// order of the opcodes is in se_codes.h.
typedef SEPointerSized(SE_CALL* DispatcherEntry)(SEHostBlock* block, int32_t opcode, int32_t index,
                                                 int32_t value, void* pointer, float floatValue);

// Module side, the per-block audio work. Called by the host once per block on
// its audio thread with the block's module field and the offset of the
// block's first sample in every audio pin buffer, between ModOpOpen and
// ModOpClose. A real-time call. It MUST work for every block size from 1
// sample up and every sample rate, and MUST NOT write into its input buffers.
typedef void(SE_CALL* ProcessFunction)(void* module, int32_t offset);

// Module side, called by the host with the block's module field for a pin
// change, a MIDI message or an operation call, between ModOpOpen and
// ModOpClose. EventMidi is a real-time call, the other types control calls.
// The event is lent for the call only.
typedef void(SE_CALL* EventEntry)(void* module, SEHostEvent* event);

// The operation that an EventCall names, called with the instance.
typedef void(SE_CALL* EventOperation)(void* module);

// Exported entry 1 (ordinal 1): describes module `index` of the library in
// `info`. Answers 1 for index 0 and 0 otherwise. A control call that needs
// no instance; MAY come at any time while the library is loaded. It MUST
// write only the fields of SEModuleInfo it fills (for another index, only
// interfaceVersion), and give the same texts every time.
typedef int32_t(SE_CALL* GetModulePropertiesFunction)(int32_t index, SEModuleInfo* info);

// Exported entry 2 (ordinal 2): creates a new instance of module `index` and
// answers its block. Any other index than 0, or a `value` other than 1, MUST
// create nothing and answer null. A control call; the first of an instance.
typedef SEHostBlock*(SE_CALL* MakeModuleFunction)(int32_t index, int32_t value,
                                                  HostCallback callback, void* hostData);

// The instance's face towards the host. Lives inside the instance from
// makeModule until ModOpClose; cleared to zero before the fields are written.
// Directly behind it the instance MUST keep the sample rate (a float, 44100
// until ModOpSetSampleRate) and then the block size (an int32_t, 1024 until
// ModOpSetBlockSize): the host reads both there.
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
    const char* name;          // module name, zero-terminated; MUST NOT be empty
    const char* id;            // module identifier; same address as name in both modules
    const char* about;         // about text
    int32_t hostWords[2];      // the host's own; never written by a module
    int32_t interfaceVersion;  // SEInterfaceVersion
};

// One declared pin, filled by the module for ModOpGetPinInfo and the frame.
// The caller MUST clear it to zero first: a field the pin does not need
// stays 0. A module MUST write within the record only, MUST describe each
// declared index the same way every time (before and after open, in any
// instance: the host builds its table from what it reads), and MUST answer 0
// and write nothing for every other index. Each described pin MUST have a
// name, a known datatype and direction, and a variable of its own or none.
struct SEPinInfo {
    void* variable;            // the module's variable for the pin's value, or null; shared with no other pin
    int32_t direction;         // PinDir
    int32_t datatype;          // PinType
    const char* name;          // label shown to the user; MUST NOT be empty
    const char* defaultValue;  // default value as text, or null; an enum's MUST lie in its range
    const char* extra;         // by datatype: "range A,B" (MUST for PinTypeEnum), audio list, file extension; or null
    int32_t flags;             // sum of PinFlag bits; PinFlagFileName on PinTypeText pins only
    int32_t reserved;          // MUST NOT be written by a module; never read by the frame
};

// A declared pin that is not one of the host's pins: it gets no record and
// no host index. Every other declared pin takes the next host index.
inline bool isSkippedPin(const SEPinInfo& info) {
    return (info.flags & PinFlagNoRecord) != 0 && (info.flags & PinFlagKeepRecord) == 0;
}

// The record the host passes to the event entry, lent for that call only: a
// module MUST NOT write it or read it after the call returns.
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
