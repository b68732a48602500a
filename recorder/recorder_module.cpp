/*
 * Turns note-ons into bytes of the shared note file. The process function samples REC into the
 * shared gate, and midiIn appends a note only while that gate is 1 and the file opened without
 * error. A change of OUTFILE swaps the file, and the count of live recorders decides when it is
 * closed.
 */
#include "recorder_module.h"

#include "declared_pin.h"
#include "diagnostics_log.h"
#include "gate_thresholds.h"
#include "module_identity.h"
#include "recorder_pins.h"
#include "recording_state.h"

namespace {

constexpr int32_t noteOnKind = 9;

}  // namespace

Module::Module(HostCallback callback, void* hostData) : SEModule_base(callback, hostData) {
    ++recording::liveRecorders;
}

Module::~Module() {
    if (--recording::liveRecorders == 0) {
        recording::closeNoteFile();
    } else if (recording::noteOpenError == 0) {
        // Other recorders still write here, so the buffered notes are put into the file without
        // closing it.
        recording::flushNoteFile();
    }
}

bool Module::describePin(int32_t index, SEPinInfo* info) {
    void* const variables[recorder_pins::count] = {nullptr, &recIn, &outFileValue, &diagnoseOn};
    return describeDeclaredPin(recorder_pins::declarations, variables, index, info);
}

void Module::open() {
    SEModule_base::open();
    setProcessFunction(ProcessRecord{&recorderProcess, {0, 0, 0}});
}

void SE_CALL Module::recorderProcess(void* module, int32_t offset) noexcept {
    const Module* self = static_cast<const Module*>(module);
    const bool high = self != nullptr && self->recIn != nullptr && gateIsHigh(self->recIn[offset]);
    // Each instance overwrites the one gate, so the last one processed decides; an unconnected REC
    // counts as low.
    recording::recGate = high ? 1 : 0;
}

void Module::midiIn(int32_t, MidiMessageWord message, uint16_t) {
    if (recording::noteOpenError != 0 || recording::recGate != 1) {
        return;
    }
    const uint32_t word = static_cast<uint32_t>(message);
    if (((word & 0xF0u) >> 4) != noteOnKind) {
        return;
    }
    // For 0x403C90 the low byte gives kind 9 and the next byte is the note, 0x3C = 60.
    recording::appendNote(static_cast<int>((word >> 8) & 0xFFu));
}

void Module::pinStatusChanged(SEPin*) {
    const SEPin* outFile = pin(recorder_pins::outFile);
    if (outFile == nullptr || outFile->status != PinStatusUpdated) {
        return;
    }
    hostCall(HostOpGetPinText, recorder_pins::outFile, static_cast<int32_t>(fixedTextSize), recording::outFileText, 0.0f);
    terminateFixedText(recording::outFileText);
    if (diagnoseOn != 0) {
        writeDiagnosticsLine("%s %s\n", nameBuffer, recording::outFileText);
    }
    copyFixedText(recording::outFilePath, recording::outFileText);
    // The file is held exclusively, so it must be released before the open, which may name the
    // same path again.
    recording::closeNoteFile();
    recording::openNoteFile(recording::outFilePath);
}
