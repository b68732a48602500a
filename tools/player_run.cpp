/*
 * Runs a player module in a host instance block by block and collects the MIDI messages it sends.
 * Pins are looked up by name first, then the instance is opened and its fixed pins set. From there
 * each turn of the loop writes the KICK samples of one block, processes it, moves its messages
 * into the run, and judges whether a kick at the block's start was answered.
 */
#include "player_run.h"

#include <algorithm>

#include "host_instance.h"

namespace vargo {

PlayerRun runPlayer(const LoadedModule& player, const PlayerSettings& settings) {
    const std::string role = "player module";
    const int32_t playPin = player.hostIndexOf(player_pins::name(player_pins::play), PinTypeAudio, role);
    const int32_t stopPin = player.hostIndexOf(player_pins::name(player_pins::stop), PinTypeAudio, role);
    const int32_t kickPin = player.hostIndexOf(player_pins::name(player_pins::kick), PinTypeAudio, role);
    const int32_t filePin = player.hostIndexOf(player_pins::name(player_pins::playFile), PinTypeText, role);
    player.hostIndexOf(player_pins::name(player_pins::midiOut), PinTypeMidi, role);
    std::vector<std::pair<int32_t, int16_t>> enumValues;
    for (const auto& [name, value] : settings.enumPins) {
        enumValues.emplace_back(player.hostIndexOf(name, PinTypeEnum, role), value);
    }

    const KickSchedule& schedule = *settings.kicks;
    const int64_t endSample = settings.endSample;

    host::InstanceOptions options;
    options.bufferLength = settings.blockLength;
    options.blockLength = settings.blockLength;
    host::HostInstance instance(player.entries(), options);
    // Sample rate and block size go in before open, so that the module already has them when it
    // opens.
    instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, static_cast<float>(settings.sampleRate));
    instance.dispatch(ModOpSetBlockSize, 0, settings.blockLength);
    instance.open();
    for (const auto& [pin, value] : enumValues) {
        instance.setEnum(pin, value);
    }
    instance.setText(filePin, settings.noteFile);
    instance.setAudio(playPin, 1.0f);
    instance.setAudio(stopPin, 0.0f);

    PlayerRun run;
    run.endTime = static_cast<int32_t>(endSample);
    // Most kicks send a note-on and a note-off.
    run.messages.reserve(static_cast<size_t>(2 * schedule.kickCount() + 1));
    float* kick = instance.audio(kickPin);
    const int32_t length = settings.blockLength;
    std::fill(kick, kick + length, 0.0f);
    bool kickWasHigh = false;  // somewhere in the block before
    // There is no step here because process moves the clock on. With blocks of 64 and an end
    // sample of 1000, blocks start at -64, 0, 64 and so on up to 960; 1024 ends the loop.
    for (instance.clock = -length; instance.clock < endSample;) {
        const int32_t blockStart = instance.clock;
        const auto pulse = schedule.pulseWithin(blockStart, length);
        // The buffer keeps its samples between blocks, so it needs clearing only after a block
        // that held a pulse.
        if (kickWasHigh) {
            std::fill(kick, kick + length, 0.0f);
        }
        kickWasHigh = pulse.has_value();
        if (pulse) {
            // The pulse is in samples of the whole run with its last sample included: in a block
            // starting at 128, a pulse from 128 to 130 sets samples 0 to 2.
            std::fill(kick + (pulse->first - blockStart), kick + (pulse->second - blockStart) + 1, 1.0f);
        }
        instance.process(0);
        // Taken block by block, so that a long play holds its messages once.
        const bool sent = !instance.sentMidi.empty();
        for (const host::SentMidi& message : instance.sentMidi) {
            run.messages.push_back(PlayedMessage{message.time, message.message});
        }
        // Emptied for the next block, which is why `sent` is taken before.
        instance.sentMidi.clear();
        // The player looks at the block's first sample only.
        if (!pulse || pulse->first != blockStart) {
            continue;
        }
        if (!sent) {
            if (settings.endsWhenSilent) {
                // Leaving here skips the count below, so the kick that ended the run is in neither
                // kicksSent nor silentKicks.
                run.endTime = blockStart;
                break;
            }
            ++run.silentKicks;
        }
        ++run.kicksSent;
    }
    return run;
}

}  // namespace vargo
