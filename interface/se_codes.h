// Numeric codes of the module interface. Every family has its own prefix; the
// values are fixed by the host and must never change.
#pragma once

#include <cstdint>

// Dispatcher opcodes: the host's requests to an instance, sent through the
// block's dispatcherEntry. Every other opcode, negative ones included, MUST be
// answered with 0 and change nothing.
//
// Call order of one instance: makeModule first; ModOpOpen before the first
// process call and the first event, since only open builds the pin table;
// ModOpClose last. ModOpSetSampleRate and ModOpSetBlockSize MAY come at any
// time in between, or never: a module MUST NOT rely on either having come.
// ModOpGetPinInfo, ModOpNotify, ModOpPassThrough and ModOpGetProcessRecord
// MAY come at any time in between, before and after open.
//
// Thread: every opcode is a control call (se_records.h), made from whichever
// thread the host likes, never overlapping another call into the library.
enum ModOp : int32_t {
    ModOpOpen = 0,              // build the pin table, install the process function; answers 0
    ModOpClose = 1,             // close and destroy the instance; answers 1; nothing of it may be used after
    ModOpSetSampleRate = 2,     // float argument: the sample rate; only stored; answers 0
    ModOpSetBlockSize = 3,      // value argument: the block size; only stored; answers 0
    ModOpGetPinInfo = 6,        // index (declared, not host), pointer to SEPinInfo; answers 1 when the pin exists
    ModOpNotify = 8,            // index; answers 0
    ModOpPassThrough = 12,      // index, value, pointer; answers 0
    ModOpGetProcessRecord = 13, // answers the address of the library's process-record answer
};

// Host-callback opcodes: the module's requests to the host. Arguments not
// named are 0 and the float is always 0.0. The comment names the calls in
// which a module MAY send each request: a host cannot serve it elsewhere.
enum HostOp : int32_t {
    // Any call into the instance. Answers a time value for the current block.
    HostOpGetBlockStartTime = 3,
    // The process function and events only. index: a MIDI output pin (PinDirOut,
    // PinTypeMidi); value: MidiMessageWord; pointer slot: the time, which from
    // the process function MUST lie in the current block (from its start time
    // to the next block's). Answer ignored.
    HostOpSendMidi = 4,
    // ModOpOpen only. index: an audio pin without a module variable; answers
    // its sample buffer address.
    HostOpGetPinBuffer = 7,
    // ModOpOpen only. Answers the number of pins the host holds for the instance.
    HostOpGetPinCount = 14,
    // ModOpOpen and events only, never the process function. index: a text
    // pin; value: the buffer's capacity; pointer: the buffer, which the host
    // fills with the zero-terminated text. Answer ignored.
    HostOpGetPinText = 16,
    // Any call into the instance. processEntry holds a new function; answer ignored.
    HostOpProcessFunctionChanged = 22,
};

// Pin datatypes. The comment names the type of the module variable, or of the
// frame's storage cell when the module keeps none.
enum PinType : int32_t {
    PinTypeEnum = 0,   // int16_t, value chosen from the range in the pin's extra text
    PinTypeText = 1,   // no storage; the module fetches the text with HostOpGetPinText
    PinTypeMidi = 2,   // no storage; a stream of MIDI messages
    PinTypeBool = 4,   // uint8_t, 0 is false
    PinTypeAudio = 5,  // float*, the address of the pin's block of samples
    PinTypeFloat = 6,  // float
    PinTypeInt = 8,    // int32_t
};

// Pin directions. The frame never looks at them.
enum PinDir : int32_t {
    PinDirIn = 0,       // the host delivers values to the module
    PinDirOut = 1,      // the module produces values
    PinDirSetting = 3,  // a setting of the module
};

// Bits of SEPinInfo::flags.
enum PinFlag : int32_t {
    PinFlagAutoDuplicate = 8,  // last declared pin: extra host pins become further copies of it
    PinFlagFileName = 16,      // text pin holding a file name; extra holds the extension
    PinFlagNoRecord = 0x400,   // declared pin that is not one of the host's pins
    PinFlagKeepRecord = 0x8000,  // cancels PinFlagNoRecord
};

// Pin status values delivered with EventPinStatus.
enum PinStatus : int32_t {
    PinStatusUpdated = 1,  // one-shot: the value just changed; reset to 0 after the notice
};

// SEHostEvent::type values. Every other type is ignored. A host sends events
// only between ModOpOpen and ModOpClose.
enum EventType : int32_t {
    EventPinStatus = 0,  // status and host pin index; a control call: the module MAY load files in it
    EventMidi = 2,       // a MidiMessageWord, handed to midiIn; a real-time call
    EventCall = 21,      // address of an operation to call on the instance; a control call
};

// The block's magic word: the characters S, E, P, L from the most significant
// byte down, so memory holds 4C 50 45 53.
constexpr int32_t SEHostBlockMagic = 0x5345504c;
constexpr int32_t SEHostBlockVersion = 1;

// Interface version reported by getModuleProperties.
constexpr int32_t SEInterfaceVersion = 2230;
