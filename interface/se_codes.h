// Numeric codes of the module interface. Every family has its own prefix; the
// values are fixed by the host and must never change.
#pragma once

#include <cstdint>

// Dispatcher opcodes: the host's requests to an instance, sent through the
// block's dispatcherEntry. Every other opcode, negative ones included, MUST be
// answered with 0 and change nothing.
enum ModOp : int32_t {
    ModOpOpen = 0,              // build the pin table, install the process function; answers 0
    ModOpClose = 1,             // close and destroy the instance; answers 1
    ModOpSetSampleRate = 2,     // float argument: the sample rate; answers 0
    ModOpSetBlockSize = 3,      // value argument: the block size; answers 0
    ModOpGetPinInfo = 6,        // index, pointer to SEPinInfo; answers 1 when the pin exists
    ModOpNotify = 8,            // index; answers 0
    ModOpPassThrough = 12,      // index, value, pointer; answers 0
    ModOpGetProcessRecord = 13, // answers the address of the library's process-record answer
};

// Host-callback opcodes: the module's requests to the host. Arguments not
// named are 0 and the float is always 0.0.
enum HostOp : int32_t {
    HostOpGetBlockStartTime = 3,        // answers a time value for the current block
    HostOpSendMidi = 4,                 // index: MIDI output pin, value: MidiMessageWord, pointer slot: time
    HostOpGetPinBuffer = 7,             // index: audio pin; answers its sample buffer address
    HostOpGetPinCount = 14,             // answers the number of pins the host holds for the instance
    HostOpGetPinText = 16,              // index: text pin, value: capacity, pointer: buffer to fill
    HostOpProcessFunctionChanged = 22,  // processEntry holds a new function; answer ignored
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

// SEHostEvent::type values. Every other type is ignored.
enum EventType : int32_t {
    EventPinStatus = 0,  // status and host pin index
    EventMidi = 2,       // a MidiMessageWord
    EventCall = 21,      // address of an operation to call on the instance
};

// The block's magic word: the characters S, E, P, L from the most significant
// byte down, so memory holds 4C 50 45 53.
constexpr int32_t SEHostBlockMagic = 0x5345504c;
constexpr int32_t SEHostBlockVersion = 1;

// Interface version reported by getModuleProperties.
constexpr int32_t SEInterfaceVersion = 2230;
