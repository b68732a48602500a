/*
 * Plays a timed feed into one recorder instance, moving the block clock forward until each message
 * falls into the next block. The feed must be in time order, as the clock never goes back.
 */
#include "recorder_run.h"

#include "host_instance.h"

namespace vargo {

void runRecorder(const LoadedModule& recorder, const std::string& noteFile, const std::vector<TimedWord>& feed,
                 int32_t blockLength) {
    const std::string role = "recorder module";
    recorder.hostIndexOf(recorder_pins::name(recorder_pins::midiIn), PinTypeMidi, role);
    const int32_t recPin = recorder.hostIndexOf(recorder_pins::name(recorder_pins::rec), PinTypeAudio, role);
    const int32_t outFilePin = recorder.hostIndexOf(recorder_pins::name(recorder_pins::outFile), PinTypeText, role);

    host::InstanceOptions options;
    options.bufferLength = blockLength;
    options.blockLength = blockLength;
    host::HostInstance instance(recorder.entries(), options);
    instance.dispatch(ModOpSetBlockSize, 0, blockLength);
    instance.open();
    instance.setText(outFilePin, noteFile);
    instance.setAudio(recPin, 1.0f);
    // The lead-in block ends at time 0, where the song starts.
    instance.clock = -blockLength;
    instance.process(0);
    for (const TimedWord& message : feed) {
        // With blocks of 64, a message at sample 130 waits until the clock is at 128. The sum is
        // made in 64 bits so that it cannot overflow.
        while (message.sample >= static_cast<int64_t>(instance.clock) + blockLength) {
            instance.process(0);
        }
        instance.midi(message.word);
    }
    // Runs the block that the last messages fall in.
    instance.process(0);
    instance.close();
}

}  // namespace vargo
