#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "commands.h"
#include "file_bytes.h"
#include "fixed_text.h"
#include "kick_schedule.h"
#include "loaded_module.h"
#include "midi_message.h"
#include "note_names.h"
#include "pin_facts.h"
#include "player_run.h"
#include "standard_midi_file.h"
#include "text_table.h"
#include "tool_error.h"

namespace vargo {

using validator::EnumRange;
using validator::parseEnumRange;
namespace {

constexpr uint16_t ticksPerQuarter = 480;

std::string fixed(double value, int decimals) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(decimals);
    text << value;
    return text.str();
}

// The note file as the player will meet it: it opens note files for
// reading and writing and plays only sequences of two notes or more.
size_t checkNoteFile(const std::string& path) {
    const size_t notes = readWholeFile(path).size();
    if (path.size() >= fixedTextSize) {
        throw ToolError(path, "the path is too long: the player takes file names of up to " +
                                  std::to_string(fixedTextSize - 1) + " bytes");
    }
    errno = 0;
    if (!std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)) {
        throw ToolError(path, "the player opens note files for reading and writing, and this one cannot be: " +
                                  std::generic_category().message(errno));
    }
    if (notes < 2) {
        throw ToolError(path, "holds " + std::to_string(notes) + (notes == 1 ? " note" : " notes") +
                                  "; the player plays only sequences of two notes or more");
    }
    return notes;
}

struct PinValue {
    const char* option;
    const char* pin;
    std::optional<int> value;
};

// Each value given must lie in the range the player declares for its pin.
std::vector<std::pair<std::string, int16_t>> checkedPinValues(const LoadedModule& player,
                                                              const PlayOptions& options) {
    const PinValue values[] = {
        {"--channel", player_pins::channel, options.channel},
        {"--velocity", player_pins::velocity, options.velocity},
        {"--step-from", player_pins::stepFrom, options.stepFrom},
        {"--step-to", player_pins::stepTo, options.stepTo},
        {"--loop", player_pins::loopIt, options.loop ? 1 : 0},
        {"--next-noteoff", player_pins::nextNoteOff, options.nextNoteOff},
    };
    std::vector<std::pair<std::string, int16_t>> checked;
    for (const PinValue& value : values) {
        player.hostIndexOf(value.pin, PinTypeEnum, "player module");
        if (!value.value) {
            continue;
        }
        const std::optional<EnumRange> range = parseEnumRange(player.pinNamed(value.pin).extra);
        const EnumRange limits = range ? *range : EnumRange{-32768, 32767};
        if (*value.value < limits.minimum || *value.value > limits.maximum) {
            throw ToolError(value.option, std::to_string(*value.value) + " is outside the range " +
                                              std::to_string(limits.minimum) + " to " +
                                              std::to_string(limits.maximum) + " of the player's \"" + value.pin +
                                              "\" pin");
        }
        checked.emplace_back(value.pin, static_cast<int16_t>(*value.value));
    }
    return checked;
}

PlayerSettings settingsFor(const PlayOptions& options, size_t noteCount) {
    if (options.loop && !options.kicks) {
        throw ToolError("--loop", "a looping sequence never plays out; say how long to play with --kicks");
    }
    PlayerSettings settings;
    settings.noteFile = options.noteFile;
    settings.sampleRate = options.sampleRate;
    settings.blockLength = options.blockLength;
    settings.beatsPerMinute = options.beatsPerMinute;
    settings.kicks = options.kicks;
    settings.maxKicks = static_cast<int64_t>(noteCount) + 1;
    const KickSchedule schedule(settings.sampleRate, settings.beatsPerMinute, settings.blockLength, 0);
    if (!schedule.kicksAreSeparate()) {
        throw ToolError("--bpm", fixed(options.beatsPerMinute, 1) + " beats per minute at " +
                                     fixed(options.sampleRate, 0) + " Hz leave less than two blocks of " +
                                     std::to_string(options.blockLength) +
                                     " samples between kicks, so the player would not see each one");
    }
    const int64_t kicks = settings.kicks ? *settings.kicks : settings.maxKicks;
    const double lastSample = static_cast<double>(kicks + 1) * schedule.samplesPerBeat() + options.blockLength;
    if (lastSample >= static_cast<double>(std::numeric_limits<int32_t>::max()) ||
        static_cast<double>(kicks + 1) * ticksPerQuarter > static_cast<double>(smf::maxDeltaTicks)) {
        throw ToolError(settings.kicks ? "--kicks" : options.noteFile,
                        "playing " + std::to_string(kicks) +
                            " kicks lasts longer than the host's 32-bit sample clock or a MIDI file can count");
    }
    return settings;
}

uint64_t tickAt(int32_t sample, const PlayOptions& options) {
    const double beats = static_cast<double>(sample) * options.beatsPerMinute / (60.0 * options.sampleRate);
    return static_cast<uint64_t>(std::llround(beats * ticksPerQuarter));
}

struct Listing {
    TextTable table{{"time (s)", "tick", "kind", "channel", "name", "note", "velocity"}};
    smf::TrackToWrite track;
    size_t leftOut = 0;
    size_t stillSounding = 0;
};

Listing listMessages(const PlayerRun& run, const PlayOptions& options) {
    Listing listing;
    listing.track.ticksPerQuarter = ticksPerQuarter;
    listing.track.microsecondsPerQuarter = static_cast<uint32_t>(std::llround(60e6 / options.beatsPerMinute));
    listing.track.endTick = tickAt(run.endTime, options);
    std::map<int, int> sounding;  // by channel * 128 + note
    for (const PlayedMessage& played : run.messages) {
        const std::string time = fixed(played.time / options.sampleRate, 3);
        const uint64_t tick = tickAt(played.time, options);
        const std::optional<ChannelMessage> message = channelMessageFromWord(played.word);
        if (!message) {
            char word[16];
            std::snprintf(word, sizeof word, "0x%08x", static_cast<unsigned>(played.word));
            listing.table.addRow({time, std::to_string(tick), std::string("not MIDI: ") + word, "-", "-", "-", "-"});
            ++listing.leftOut;
            continue;
        }
        const bool isNote = message->isNoteOn() || message->isNoteOff();
        listing.table.addRow({time, std::to_string(tick), channelMessageKindName(message->kind()),
                              std::to_string(message->channel() + 1), isNote ? noteName(message->data1) : "-",
                              isNote ? std::to_string(message->data1) : "-",
                              isNote ? std::to_string(message->data2) : "-"});
        listing.track.messages.push_back(smf::TimedMessage{tick, *message});
        const int key = message->channel() * 128 + message->data1;
        if (message->isNoteOn() && message->data2 > 0) {
            ++sounding[key];
        } else if (isNote && sounding[key] > 0) {
            --sounding[key];
        }
    }
    for (const auto& entry : sounding) {
        listing.stillSounding += static_cast<size_t>(entry.second);
    }
    return listing;
}

}  // namespace

int runPlay(const PlayOptions& options, std::ostream& out) {
    const size_t noteCount = checkNoteFile(options.noteFile);
    PlayerSettings settings = settingsFor(options, noteCount);
    const LoadedModule player = loadModule(options.player);
    settings.enumPins = checkedPinValues(player, options);

    const PlayerRun run = runPlayer(player, settings);
    if (run.messages.empty()) {
        throw ToolError(options.noteFile, "the player module sent nothing: it could not load the note file");
    }
    const Listing listing = listMessages(run, options);
    try {
        replaceFile(options.output, smf::writeSong(listing.track));
    } catch (const std::length_error& tooLong) {
        throw ToolError(options.output, tooLong.what());
    }

    out << options.noteFile << ": " << noteCount << " notes played by " << nameInSentence(player.properties.name)
        << " at " << fixed(options.beatsPerMinute, 1) << " bpm, " << fixed(options.sampleRate, 0)
        << " Hz, blocks of " << options.blockLength << " samples\n";
    listing.table.print(out, "  ");
    out << options.output << ": " << listing.track.messages.size() << " messages from " << run.kicksSent
        << " kicks, " << ticksPerQuarter << " ticks per quarter note"
        << (options.kicks ? "" : "; the sequence played out") << '\n';
    if (listing.leftOut > 0) {
        out << listing.leftOut
            << " words the player sent are not MIDI messages (note bytes of 128 or more) and are left out of the "
               "file\n";
    }
    if (listing.stillSounding > 0) {
        out << listing.stillSounding
            << (listing.stillSounding == 1 ? " note is" : " notes are")
            << " still sounding at the end: the player sends each note-off with a later kick\n";
    }
    return 0;
}

}  // namespace vargo
