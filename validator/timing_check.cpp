// What the process function costs, per call, while the module does its
// work: a block that takes too long drops out of the host's audio. The
// scenario runs three times on fresh instances and each block counts with its
// fastest run, so that another program taking the processor away for a
// moment is not blamed on the module, while a block that is slow every time
// is.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "checks.h"
#include "pin_description.h"

namespace validator {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t blockLength = 64;
constexpr float sampleRate = 48000.0f;
// A tenth of a 64-sample block at 48 kHz, in microseconds.
constexpr double limitMicroseconds = 1e6 * blockLength / sampleRate / 10.0;
constexpr int warmUpBlocks = 256;
constexpr int timedBlocks = 4096;
constexpr int repetitions = 3;
const char* const noteFileName = "timing.vargo";

void writeNoteFile() {
    std::ofstream file(noteFileName, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 64; ++i) {
        file.put(static_cast<char>(48 + (i * 7) % 36));
    }
}

// The stimulus of block `block`: every audio input a square wave of its own
// period, so that gates rise and fall often and at different times.
void feedBlock(host::HostInstance& instance, const std::vector<const host::PinDescription*>& audioInputs, int block) {
    for (size_t i = 0; i < audioInputs.size(); ++i) {
        const int period = 2 + static_cast<int>(i);
        instance.setAudio(audioInputs[i]->hostIndex, (block / period) % 2 == 0 ? 1.0f : 0.0f);
    }
}

std::string microseconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

CheckOutcome checkTiming(CheckContext& context) {
    const std::vector<host::PinDescription>& pins = context.pins();
    const auto audioInputs = host::hostPinsOf(pins, PinTypeAudio, host::PinFlow::In);
    const auto textPins = host::hostPinsOf(pins, PinTypeText, host::PinFlow::Any);
    const bool takesMidi = !host::hostPinsOf(pins, PinTypeMidi, host::PinFlow::In).empty();
    writeNoteFile();
    Trail& trail = context.trail();
    std::vector<double> fastest(timedBlocks, 1e30);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        host::InstanceOptions options;
        options.bufferLength = blockLength;
        options.blockLength = blockLength;
        trail.note("makeModule and ModOpOpen");
        host::HostInstance instance(context.entries(), options);
        instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, sampleRate);
        instance.dispatch(ModOpSetBlockSize, 0, blockLength);
        instance.open();
        for (const host::PinDescription* pin : textPins) {
            trail.note("the note file's name on a text pin");
            instance.setText(pin->hostIndex, noteFileName);
        }
        for (int block = -warmUpBlocks; block < timedBlocks; ++block) {
            feedBlock(instance, audioInputs, block);
            const int counted = block + warmUpBlocks;
            if (takesMidi && counted % 3 == 0) {
                trail.note("MIDI note-on between blocks");
                instance.midi(midiWord(0x90, 36 + counted % 48, 100));
            }
            trail.note(block < 0 ? "process, warming up" : "process, timed");
            const Clock::time_point start = Clock::now();
            instance.process(0);
            const double took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (block >= 0) {
                double& kept = fastest[static_cast<size_t>(block)];
                kept = std::min(kept, took);
            }
            instance.sentMidi.clear();
        }
        trail.note("ModOpClose");
    }
    std::vector<double> sorted = fastest;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double worst = sorted.back();
    const std::string summary = "median " + microseconds(median) + " us, worst " + microseconds(worst) +
                                " us per process call over " + std::to_string(timedBlocks) + " blocks";
    const std::string limit = "a tenth of a " + std::to_string(blockLength) + "-sample block at 48 kHz is " +
                              microseconds(limitMicroseconds) + " us";
    if (worst > limitMicroseconds) {
        return warn(summary + ", more than " + limit);
    }
    return pass(summary, {limit});
}

}  // namespace validator
