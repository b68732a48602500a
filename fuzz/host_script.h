// Reads a fuzzer input as a script of host actions against one or more
// module libraries and carries it out through the test host.
//
// The script attacks everything the interface leaves to the host's whim:
// instances made, opened and closed in any order, several at once; every
// dispatcher opcode with any arguments; ModOpGetPinInfo at any index;
// pin-status events with any index and status; events of any type; MIDI
// words of any value; pin values across and beyond their ranges, raw boolean
// bytes; samples that are NaN, infinite, denormal or at a threshold; pin
// texts of any bytes and length, with and without a terminating zero; note
// files of any bytes and size that appear, vanish, turn into folders or FIFOs
// or are held by another opener. It keeps what the interface says a host must do:
// process offsets lie inside the pin buffers, audio buffers are in place
// before the first block, pointers handed over are valid or null, and an
// EventCall names a real operation.
//
// Besides the sanitizers it checks the promises the interface makes to
// every host, and aborts with a message when one is broken.
#pragma once

#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "host_instance.h"
#include "libraries_under_test.h"
#include "scratch_files.h"

class HostScript {
public:
    HostScript(std::vector<LibraryUnderTest> libraries, ScratchFiles& files);

    void run(const uint8_t* data, size_t size);

private:
    struct Slot {
        std::unique_ptr<host::HostInstance> instance;
        std::vector<host::PinDescription> pins;  // as declared when last opened
        host::InstanceOptions options;
    };
    struct Library {
        LibraryUnderTest module;
        std::vector<Slot> slots;
    };

    Library& library(FuzzInput& input);
    Slot& slot(FuzzInput& input, Library*& owner);
    int32_t pinIndex(FuzzInput& input, const Library& library);
    bool isPinOf(const Slot& slot, int32_t hostIndex, int32_t datatype) const;

    void create(FuzzInput& input);
    void open(Slot& slot);
    void close(Library& library, Slot& slot);
    void describePin(FuzzInput& input);
    void dispatch(FuzzInput& input);
    void pinStatus(FuzzInput& input);
    void setText(FuzzInput& input);
    void setEnum(FuzzInput& input);
    void setBoolByte(FuzzInput& input);
    void setSample(FuzzInput& input);
    void process(FuzzInput& input);
    void pulse(FuzzInput& input);
    void midi(FuzzInput& input);
    void otherEvent(FuzzInput& input);
    void properties(FuzzInput& input);
    void makeModuleRaw(FuzzInput& input);
    void fileAction(FuzzInput& input);

    // What a module sent must come through its MIDI output, and only when
    // the host gave it a pin table with that record.
    void checkSentMidi(const Library& library, Slot& slot);

    std::vector<Library> libraries_;
    ScratchFiles& files_;
};
