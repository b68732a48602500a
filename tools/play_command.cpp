#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "closing_note_offs.h"
#include "commands.h"
#include "distinct_files.h"
#include "file_bytes.h"
#include "file_name.h"
#include "pin_declaration.h"
#include "held_file.h"
#include "kick_plan.h"
#include "loaded_module.h"
#include "midi_message.h"
#include "note_file_kind.h"
#include "note_names.h"
#include "pin_description.h"
#include "piano_roll.h"
#include "picture_format.h"
#include "played_listing.h"
#include "player_run.h"
#include "song_channels.h"
#include "standard_midi_file.h"
#include "text_table.h"
#include "tool_error.h"

namespace vargo {

using host::EnumRange;
namespace {

// Throws ToolError when a recorder (or any other opener) holds the note
// file, which the player then cannot load.
void refuseHeldNoteFile(const std::string& path, int error) {
    if (error != 0 && isHeldByAnother(error, path)) {
        throw ToolError(path, std::string(heldByAnotherReason) + "; the player cannot load it until it lets go");
    }
}

// The note file as the player will meet it: it opens note files for
// reading and writing, for its own use, and plays only sequences of two
// notes or more.
size_t checkNoteFile(const std::string& path) {
    if (path == standardInputName) {
        throw ToolError(path, "the player opens its note file by name, so it plays no standard input; save the "
                              "notes into a file and play that");
    }
    // Opening a named pipe would wait for a writer.
    requireRegularFile(path);
    // Then the hold, as a held file cannot even be read on some systems.
    const int error = tryHolding(path);
    refuseHeldNoteFile(path, error);
    const std::string bytes = readWholeFile(path);
    refuseMidiFileAsNotes(path, bytes);
    const size_t notes = bytes.size();
    if (path.size() >= moduleTextCapacity) {
        throw ToolError(path, "the path is too long: the player takes file names of up to " +
                                  std::to_string(moduleTextCapacity - 1) + " bytes");
    }
    if (error != 0) {
        throw ToolError(path, "the player opens note files for reading and writing, and this one cannot be: " +
                                  std::generic_category().message(error));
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
        {"--channel", player_pins::name(player_pins::channel), options.channel},
        {"--velocity", player_pins::name(player_pins::velocity), options.velocity},
        {"--step-from", player_pins::name(player_pins::stepFrom), options.stepFrom},
        {"--step-to", player_pins::name(player_pins::stepTo), options.stepTo},
        {"--loop", player_pins::name(player_pins::loopIt), options.loop ? 1 : 0},
        {"--next-noteoff", player_pins::name(player_pins::nextNoteOff), options.nextNoteOff},
    };
    std::vector<std::pair<std::string, int16_t>> checked;
    for (const PinValue& value : values) {
        player.hostIndexOf(value.pin, PinTypeEnum, "player module");
        if (!value.value) {
            continue;
        }
        const std::optional<host::EnumRange> range = player.pinNamed(value.pin).range;
        const host::EnumRange limits = range ? *range : host::EnumRange{-32768, 32767};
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

// The player's track: in a file of its own at the even beat's tempo, or
// added to the song the kicks came from, whose tracks hold the tempo map.
// The track is given its header fields in place, not copied: a long play
// holds millions of messages.
std::string midiFileBytes(const KickPlan& plan, const PlayOptions& options, smf::TrackToWrite& track,
                          const std::string& playerName) {
    try {
        if (!plan.song) {
            track.ticksPerQuarter = plan.ticksPerQuarter;
            track.microsecondsPerQuarter = static_cast<uint32_t>(std::llround(60e6 / options.beatsPerMinute));
            return smf::writeSong(track);
        }
        track.microsecondsPerQuarter = std::nullopt;
        track.name = playerName;
        return smf::writeSongWithTrack(*plan.song, track);
    } catch (const std::length_error& tooLong) {
        throw ToolError(options.output, tooLong.what());
    }
}

std::string resolution(const KickPlan& plan) {
    if (plan.ticksPerQuarter != 0) {
        return std::to_string(plan.ticksPerQuarter) + " ticks per quarter note";
    }
    const smf::TimeDivision& division = plan.song->division;
    return std::to_string(division.ticksPerFrame) + " ticks per frame of " +
           (division.framesPerSecond == 29 ? std::string("29.97") : std::to_string(division.framesPerSecond)) +
           " frames per second";
}

// A pin's value as the run used it: given, or the pin's default.
std::string pinValueUsed(const LoadedModule& player, const char* pin, const std::optional<int>& given) {
    return given ? std::to_string(*given) : player.pinNamed(pin).defaultValue;
}

// The kicks at which a loop goes back, by the loop rule the player follows
// (the guide's loop table, which its tests play, shows it): once it has
// played the loop's last note, step_to or the file's last, the next kick
// plays step_from when that lies inside the loop, the first note otherwise.
// Answers the first such kick and the kicks between two of them; nothing
// without a loop.
std::optional<std::pair<int64_t, int64_t>> loopJumpKicks(size_t noteCount, int stepFrom, int stepTo, bool loop) {
    if (!loop || noteCount < 2) {
        return std::nullopt;
    }
    const int lastNote = static_cast<int>(noteCount) - 1;
    const int loopEnd = stepTo == 0 || stepTo > lastNote ? lastNote : stepTo;
    const int back = stepFrom > 0 && stepFrom < loopEnd ? stepFrom : 0;
    return std::make_pair(int64_t{loopEnd} + 1, int64_t{loopEnd} - back + 1);
}

PianoRoll rollOf(const Listing& listing, const PlayerRun& run, const KickPlan& plan, const PlayOptions& options,
                 const LoadedModule& player, const std::string& playerName, size_t noteCount) {
    PianoRoll roll;
    roll.title = options.noteFile + " played by " + playerName + plan.description;
    const std::string steps = "step_from " + pinValueUsed(player, player_pins::name(player_pins::stepFrom), options.stepFrom) +
                              ", step_to " + pinValueUsed(player, player_pins::name(player_pins::stepTo), options.stepTo);
    roll.notes.push_back(options.loop ? "loop on (loopit 1): the player loops with " + steps
                                      : "loop off (loopit 0): the sequence plays once; " + steps);
    roll.notes.push_back(counted(run.kicksSent, " kick", " kicks") + ", " +
                         counted(static_cast<int64_t>(listing.bars.size()), " note", " notes") +
                         ", next noteoff " + pinValueUsed(player, player_pins::name(player_pins::nextNoteOff), options.nextNoteOff));
    roll.length = run.endTime / options.sampleRate;
    roll.bars = listing.bars;
    for (int64_t kick = 0; kick < run.kicksSent; ++kick) {
        roll.kicks.push_back(static_cast<double>(plan.schedule.pulseBlockStart(kick)) / options.sampleRate);
    }
    const int stepFrom = std::atoi(pinValueUsed(player, player_pins::name(player_pins::stepFrom), options.stepFrom).c_str());
    const int stepTo = std::atoi(pinValueUsed(player, player_pins::name(player_pins::stepTo), options.stepTo).c_str());
    const auto jumps = loopJumpKicks(noteCount, stepFrom, stepTo, options.loop);
    if (jumps) {
        for (int64_t kick = jumps->first; kick < run.kicksSent; kick += jumps->second) {
            roll.loopJumps.push_back(roll.kicks[static_cast<size_t>(kick)]);
        }
        const int64_t back = jumps->first - jumps->second;
        roll.loopJumpLabel = back > 0 ? "step_from " + std::to_string(back) : "the first note";
    }
    return roll;
}

}  // namespace

namespace {

// The channel --channel auto chooses: the lowest the song leaves free.
int freeChannel(const KickPlan& plan, const PlayOptions& options) {
    const std::optional<int> channel = lowestFreeChannel(plan.song ? channelsOf(*plan.song) : std::set<int>{});
    if (!channel) {
        throw ToolError("--channel", "auto: " + options.kicksFrom +
                                         " plays on every channel but 10; choose one with --channel C");
    }
    return *channel;
}

}  // namespace

int runPlay(const PlayOptions& given, std::ostream& out, std::ostream& err) {
    PlayOptions options = given;
    std::vector<NamedFile> inputs = {{"the note file", options.noteFile}, {"the player module", options.player}};
    if (!options.kicksFrom.empty()) {
        inputs.push_back({"the song", options.kicksFrom});
    }
    std::vector<NamedFile> outputs = {{"the MIDI file", options.output}};
    if (!options.picture.empty()) {
        outputs.push_back({"the picture", options.picture});
    }
    refuseOutputsThatAreInputs(inputs, outputs);
    const size_t noteCount = checkNoteFile(options.noteFile);
    const KickPlan plan = options.kicksFrom.empty() ? evenBeatPlan(options, noteCount) : songPlan(options);
    if (options.autoChannel) {
        options.channel = freeChannel(plan, options);
    }
    const LoadedModule player = loadModule(options.player);
    PlayerSettings settings;
    settings.noteFile = moduleFileName(options.noteFile);
    settings.sampleRate = options.sampleRate;
    settings.blockLength = options.blockLength;
    settings.kicks = &plan.schedule;
    settings.endSample = plan.endSample;
    settings.endsWhenSilent = plan.endsWhenSilent;
    settings.enumPins = checkedPinValues(player, options);
    PendingOutput midiFile(options.output);
    std::optional<PendingOutput> picture;
    if (!options.picture.empty()) {
        checkPictureFormat(options.picture);
        picture.emplace(options.picture);
    }

    PlayerRun run = runPlayer(player, settings);
    if (run.messages.empty()) {
        refuseHeldNoteFile(options.noteFile, tryHolding(options.noteFile));
        throw ToolError(options.noteFile, "the player module sent nothing: it could not load the note file");
    }
    const ClosingNoteOffs closing = options.holdLast ? ClosingNoteOffs{} : endSoundingNotes(run, plan.beatAfter);
    Listing listing = listMessages(run, plan, options.sampleRate);
    // The listing holds every message now; a long play needs the room.
    std::vector<PlayedMessage>().swap(run.messages);
    const std::string playerName = nameInSentence(player.properties.name);
    midiFile.write(midiFileBytes(plan, options, listing.track, playerName));
    bool summary = false;
    if (picture) {
        const PianoRoll roll = rollOf(listing, run, plan, options, player, playerName, noteCount);
        summary = drawnAsSummary(roll);
        picture->write(pictureBytes(pianoRollSvg(roll), options.picture));
        picture->commit();
    }
    midiFile.commit();

    out << options.noteFile << ": " << noteCount << " notes played by " << playerName << plan.description
        << ", " << fixedPoint(options.sampleRate, 0) << " Hz, blocks of " << options.blockLength << " samples\n";
    listing.print(out, "  ");
    out << options.output << ": ";
    if (plan.song) {
        out << counted(plan.song->trackCount, " track", " tracks") << " of " << options.kicksFrom
            << " and one more of ";
    }
    out << listing.track.messages.size() << " messages from " << counted(run.kicksSent, " kick", " kicks") << ", "
        << resolution(plan) << (plan.endsWhenSilent ? "; the sequence played out" : "") << '\n';
    if (plan.schedule.mergedKicks() > 0) {
        out << counted(plan.schedule.mergedKicks(), " kick", " kicks")
            << " merged into the kick before: within two blocks of it, the player cannot see a new kick "
               "(KICK must be low at a block start in between)\n";
    }
    if (plan.song && run.silentKicks > 0) {
        out << counted(run.silentKicks, " kick", " kicks")
            << " found the sequence played out and sent nothing (--loop repeats it)\n";
    }
    if (picture) {
        out << options.picture << ": a piano roll of "
            << counted(static_cast<int64_t>(listing.bars.size()), " note", " notes") << " and "
            << counted(run.kicksSent, " kick", " kicks")
            << (summary ? ", drawn as a summary: too long to draw note by note in a picture that opens anywhere" : "")
            << '\n';
    }
    if (listing.leftOut > 0) {
        out << listing.leftOut
            << " words the player sent are not MIDI messages (note bytes of 128 or more) and are left out of the "
               "file\n";
    }
    if (closing.count > 0) {
        out << "vargo ended " << counted(static_cast<int64_t>(closing.count), " note", " notes")
            << " still sounding at " << fixedPoint(closing.time / options.sampleRate, 3)
            << " s, one beat after the last kick that played (--hold-last leaves "
            << (closing.count == 1 ? "it" : "them") << " sounding, as the player does)\n";
    }
    if (options.autoChannel) {
        out << "--channel auto: the player plays on channel " << *options.channel + 1 << " (pin value "
            << *options.channel << ")"
            << (plan.song ? ", the lowest channel " + options.kicksFrom + " leaves free" : std::string()) << '\n';
    }
    if (plan.song) {
        const std::string collision = channelCollision(
            *plan.song, options.kicksFrom, std::atoi(pinValueUsed(player, player_pins::name(player_pins::channel), options.channel).c_str()),
            listing.bars);
        if (!collision.empty()) {
            err << "warning: " << collision << '\n';
        }
    }
    if (listing.stillSounding > 0) {
        out << listing.stillSounding
            << (listing.stillSounding == 1 ? " note is" : " notes are")
            << " still sounding at the end: the player sends each note-off with a later kick\n";
    }
    return 0;
}

}  // namespace vargo
