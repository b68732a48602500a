#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "closing_note_offs.h"
#include "play_report.h"
#include "song_output.h"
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
    // Only a hold by another program is refused at once. Any other error waits until further down,
    // so that a MIDI file or a path that is too long is reported as such first.
    refuseHeldNoteFile(path, error);
    const std::string bytes = readWholeFile(path);
    refuseMidiFileAsNotes(path, bytes);
    // One byte is one note, so the file's size is the number of notes.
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
    int optionAbovePin = 0;  // what the option counts above the pin's value: 1 for channels
};

// Each value given must lie in the range the player declares for its pin.
std::vector<std::pair<std::string, int16_t>> checkedPinValues(const LoadedModule& player,
                                                              const PlayOptions& options) {
    const PinValue values[] = {
        {"--channel", player_pins::name(player_pins::channel), options.channel, 1},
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
            const std::string pinRange = std::to_string(limits.minimum) + " to " + std::to_string(limits.maximum);
            throw ToolError(value.option,
                            value.optionAbovePin == 0
                                ? std::to_string(*value.value) + " is outside the range " + pinRange +
                                      " of the player's \"" + value.pin + "\" pin"
                                : std::to_string(*value.value + value.optionAbovePin) + " is outside the channels " +
                                      std::to_string(limits.minimum + value.optionAbovePin) + " to " +
                                      std::to_string(limits.maximum + value.optionAbovePin) + " of the player's \"" +
                                      value.pin + "\" pin (pin values " + pinRange + ")");
        }
        checked.emplace_back(value.pin, static_cast<int16_t>(*value.value));
    }
    return checked;
}

// The player's track: in a file of its own at the even beat's tempo, or
// with the song the kicks came from, whose tracks hold the tempo map. The
// track is given its header fields in place, not copied: a long play holds
// millions of messages.
std::string midiFileBytes(PlayRun& played, const PlayOptions& options) {
    const KickPlan& plan = played.plan;
    smf::TrackToWrite& track = played.listing.track;
    if (!plan.song) {
        try {
            track.ticksPerQuarter = plan.ticksPerQuarter;
            track.microsecondsPerQuarter = static_cast<uint32_t>(std::llround(60e6 / options.beatsPerMinute));
            return smf::writeSong(track);
        } catch (const std::length_error& tooLong) {
            throw ToolError(options.output, tooLong.what());
        }
    }
    track.name = played.playerName;
    return songFileBytes(*plan.song, played.layout, track, played.channel, played.songEndTick, options.output);
}

// A pin's value as the run used it: given, or the pin's default.
std::string pinValueUsed(const LoadedModule& player, const char* pin, const std::optional<int>& given) {
    // The default is text from the module. Callers that need a number pass the result through
    // atoi, which gives 0 for text that does not start with one.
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
    // An example with 8 notes, step_from 2 and step_to 5: kicks 0 to 5 play notes 0 to 5, so
    // loopEnd is 5 and back is 2. Kick 6 is the first jump, and the loop of 4 notes (2 to 5) makes
    // kick 10 the next. The answer is (6, 4).
    const int lastNote = static_cast<int>(noteCount) - 1;
    // A step_to of 0 or past the file's last note means the last note: with 8 notes, 0 and 20 both
    // give 7.
    const int loopEnd = stepTo == 0 || stepTo > lastNote ? lastNote : stepTo;
    // A step_from at or beyond the loop's end falls back to the first note: step_from 5 with
    // loopEnd 5 gives back 0 and a jump every 6 kicks.
    const int back = stepFrom > 0 && stepFrom < loopEnd ? stepFrom : 0;
    return std::make_pair(int64_t{loopEnd} + 1, int64_t{loopEnd} - back + 1);
}

PianoRoll rollOf(const PlayRun& played, const PlayOptions& options, const LoadedModule& player) {
    const Listing& listing = played.listing;
    const PlayerRun& run = played.run;
    const KickPlan& plan = played.plan;
    PianoRoll roll;
    roll.title = options.noteFile + " played by " + played.playerName + plan.description;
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
    const auto jumps = loopJumpKicks(played.noteCount, stepFrom, stepTo, options.loop);
    if (jumps) {
        for (int64_t kick = jumps->first; kick < run.kicksSent; kick += jumps->second) {
            roll.loopJumps.push_back(roll.kicks[static_cast<size_t>(kick)]);
        }
        const int64_t back = jumps->first - jumps->second;
        roll.loopJumpLabel = back > 0 ? "step_from " + std::to_string(back) : "the first note";
    }
    return roll;
}

// The channel --channel auto chooses: the lowest the song leaves free.
int freeChannel(const PlayRun& played, const PlayOptions& options) {
    const std::optional<int> channel =
        lowestFreeChannel(played.plan.song ? channelsOf(played.keptSong()) : std::set<int>{});
    if (!channel) {
        throw ToolError("--channel", "auto: " + options.kicksFrom +
                                         " plays on every channel but 10; choose one with --channel C");
    }
    return *channel;
}

// Inputs and outputs are distinct files, and the note file one the player
// can load. Answers its number of notes.
size_t checkFiles(const PlayOptions& options) {
    std::vector<NamedFile> inputs = {{"the note file", options.noteFile}, {"the player module", options.player}};
    if (!options.kicksFrom.empty()) {
        inputs.push_back({"the song", options.kicksFrom});
    }
    std::vector<NamedFile> outputs = {{"the MIDI file", options.output}};
    if (!options.picture.empty()) {
        outputs.push_back({"the picture", options.picture});
    }
    refuseOutputsThatAreInputs(inputs, outputs);
    return checkNoteFile(options.noteFile);
}

// The channel pin: given, the lowest free one for auto, or in the place of
// a replaced track, that track's channel.
void chooseChannel(PlayOptions& options, PlayRun& played) {
    if (options.autoChannel) {
        options.channel = freeChannel(played, options);
    } else if (!options.channel && played.layout.replaced) {
        options.channel = firstNoteChannel(*played.plan.song, *played.layout.replaced);
        played.channelOfReplacedTrack = options.channel.has_value();
    }
}

PlayerSettings settingsOf(const PlayOptions& options, const KickPlan& plan, const LoadedModule& player) {
    PlayerSettings settings;
    settings.noteFile = moduleFileName(options.noteFile);
    settings.sampleRate = options.sampleRate;
    settings.blockLength = options.blockLength;
    settings.kicks = &plan.schedule;
    settings.endSample = plan.endSample;
    settings.endsWhenSilent = plan.endsWhenSilent;
    settings.enumPins = checkedPinValues(player, options);
    return settings;
}

// The song's messages, 32 bytes a kick of a beat, serve the channel
// warning and the tracks cut at --kicks or in place of a replaced one; the
// song's own tracks are written from its bytes. A long beat played whole
// beside them needs the room, so they go when nothing will read them.
void releaseSongMessagesUnused(PlayRun& played, const PlayOptions& options, bool songOnPlayersChannel) {
    if (played.plan.song && !songOnPlayersChannel && !options.kicks && !played.songKept) {
        std::vector<smf::TimedMessage>().swap(played.plan.song->messages);
    }
}

// Runs the player, ends the notes still sounding unless --hold-last, and
// lists what it sent. With --kicks and a song, the song ends one beat after
// the last kick too.
void play(PlayRun& played, const PlayOptions& options, const LoadedModule& player) {
    const PlayerSettings settings = settingsOf(options, played.plan, player);
    played.channel = std::atoi(pinValueUsed(player, player_pins::name(player_pins::channel), options.channel).c_str());
    const bool songOnPlayersChannel = played.plan.song && playsOn(played.keptSong(), played.channel);
    releaseSongMessagesUnused(played, options, songOnPlayersChannel);
    played.run = runPlayer(player, settings);
    PlayerRun& run = played.run;
    if (run.messages.empty()) {
        refuseHeldNoteFile(options.noteFile, tryHolding(options.noteFile));
        throw ToolError(options.noteFile, "the player module sent nothing: it could not load the note file");
    }
    const KickPlan& plan = played.plan;
    if (plan.song && options.kicks && run.kicksSent == *options.kicks) {
        const int64_t end = plan.beatAfter(plan.schedule.pulseBlockStart(run.kicksSent - 1));
        played.songEndTick = plan.tickAt(end);
        run.endTime = static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max()));
    }
    played.closing = options.holdLast ? ClosingNoteOffs{} : endSoundingNotes(run, plan.beatAfter);
    // The bars serve the picture and the warning of a song on the player's
    // channel; a long play draws none and warns of nothing without them.
    played.listing = listMessages(run, plan, options.sampleRate, !options.picture.empty() || songOnPlayersChannel);
    // The listing holds every message now; a long play needs the room.
    std::vector<PlayedMessage>().swap(run.messages);
    played.playerName = nameInSentence(player.properties.name);
}

// The MIDI file and the picture, each written whole before either replaces
// what its name held.
void writeOutputs(PlayRun& played, const PlayOptions& options, const LoadedModule& player,
                  PendingOutput& midiFile, std::optional<PendingOutput>& picture) {
    midiFile.write(midiFileBytes(played, options));
    if (picture) {
        const PianoRoll roll = rollOf(played, options, player);
        played.pictureIsSummary = drawnAsSummary(roll);
        picture->write(pictureBytes(pianoRollSvg(roll), options.picture));
        picture->commit();
    }
    midiFile.commit();
}

}  // namespace

int runPlay(const PlayOptions& given, std::ostream& out, std::ostream& err) {
    PlayOptions options = given;
    PlayRun played;
    played.noteCount = checkFiles(options);
    played.plan = options.kicksFrom.empty() ? evenBeatPlan(options, played.noteCount) : songPlan(options);
    if (played.plan.song) {
        played.layout = trackLayoutOf(*played.plan.song, options);
        played.songKept = songKept(*played.plan.song, played.layout);
    }
    chooseChannel(options, played);
    const LoadedModule player = loadModule(options.player);
    PendingOutput midiFile(options.output);
    std::optional<PendingOutput> picture;
    if (!options.picture.empty()) {
        checkPictureFormat(options.picture);
        picture.emplace(options.picture);
    }
    play(played, options, player);
    writeOutputs(played, options, player, midiFile, picture);
    reportPlay(played, options, out, err);
    return 0;
}

}  // namespace vargo
