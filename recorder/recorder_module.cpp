#include "recorder_module.h"

#include "diagnostics_log.h"
#include "gate_thresholds.h"
#include "module_identity.h"
#include "recording_state.h"

namespace {

enum RecorderPin : int32_t { MidiInPin = 0, RecPin = 1, OutFilePin = 2, DiagnosePin = 3 };

constexpr int32_t noteOnKind = 9;

}  // namespace

Module::~Module() { recording::closeNoteFile(); }

bool Module::describePin(int32_t index, SEPinInfo* info) {
    switch (index) {
    case MidiInPin:
        info->name = "MIDI In";
        info->direction = PinDirIn;
        info->datatype = PinTypeMidi;
        return true;
    case RecPin:
        info->name = "REC";
        info->direction = PinDirIn;
        info->datatype = PinTypeAudio;
        info->defaultValue = "0";
        info->extra = "10,0,10,0";
        info->variable = &recIn;
        return true;
    case OutFilePin:
        info->name = "OUTFILE";
        info->direction = PinDirIn;
        info->datatype = PinTypeText;
        info->extra = "vargo";
        info->flags = PinFlagFileName;
        info->variable = &outFileValue;
        return true;
    case DiagnosePin:
        info->name = "on D: DIAGNOSE.TXT";
        info->direction = PinDirSetting;
        info->datatype = PinTypeBool;
        info->defaultValue = "false";
        info->variable = &diagnoseOn;
        return true;
    default:
        return false;
    }
}

void Module::open() {
    SEModule_base::open();
    setProcessFunction(ProcessRecord{&recorderProcess, {0, 0, 0}});
}

void SE_CALL Module::recorderProcess(void* module, int32_t offset) noexcept {
    const Module* self = static_cast<const Module*>(module);
    const bool high = self != nullptr && self->recIn != nullptr && gateIsHigh(self->recIn[offset]);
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
    recording::appendNote(static_cast<int>((word >> 8) & 0xFFu));
}

void Module::pinStatusChanged(SEPin*) {
    const SEPin* outFile = pin(OutFilePin);
    if (outFile == nullptr || outFile->status != PinStatusUpdated) {
        return;
    }
    hostCall(HostOpGetPinText, OutFilePin, static_cast<int32_t>(fixedTextSize), recording::outFileText, 0.0f);
    terminateFixedText(recording::outFileText);
    if (diagnoseOn != 0) {
        writeDiagnosticsLine("%s %s\n", nameBuffer, recording::outFileText);
    }
    copyFixedText(recording::outFilePath, recording::outFileText);
    recording::closeNoteFile();
    recording::openNoteFile(recording::outFilePath);
}
