// The recorder module: while REC is high, appends the note number of every
// incoming note-on to the note file named by OUTFILE.
//
// The REC gate and the note file belong to the library, not the instance:
// every recorder in a process shares one gate and writes into one file,
// which stays open while any recorder remains.
#pragma once

#include "realtime.h"
#include "se_module_base.h"

class Module : public SEModule_base {
public:
    Module(HostCallback callback, void* hostData);
    // The last recorder to go closes the note file; any other leaves it
    // open for the rest, with every note so far in it.
    ~Module() override;

    void pinStatusChanged(SEPin* pin) override;
    void open() override;
    bool describePin(int32_t index, SEPinInfo* info) override;
    // May run on the host's audio thread: allocates nothing and opens
    // nothing; a recorded note's one buffered write is its only I/O.
    void midiIn(int32_t firstWord, MidiMessageWord message, uint16_t extraWord) VARGO_NONBLOCKING override;

    // The process function: samples REC once per block into the shared gate.
    static void SE_CALL recorderProcess(void* module, int32_t offset) noexcept VARGO_NONBLOCKING;

private:
    // Pin variables, written by the host.
    float* recIn = nullptr;            // REC's sample buffer
    SEPointerSized outFileValue = 0;   // OUTFILE's slot; its text is fetched from the host instead
    uint8_t diagnoseOn = 0;            // the diagnostics switch
};
