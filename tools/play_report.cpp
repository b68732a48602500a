/*
 * Tells the user what a finished play did: the listing and the MIDI file's line first, then a line
 * for each special case that occurred. It only reads the PlayRun and must come after play and
 * writeOutputs, which fill it; the messages of the run itself are gone by then, so the counts come
 * from the listing. Everything goes to `out` but the warning of a shared channel, which goes to
 * `err`.
 */
#include "play_report.h"

#include "song_channels.h"
#include "song_output.h"
#include "song_tracks.h"
#include "text_table.h"

namespace vargo {
namespace {

// A ticksPerQuarter of 0 marks a song timed in frames, so a plan with 0 here must have a song.
std::string resolution(const KickPlan& plan) {
    if (plan.ticksPerQuarter != 0) {
        return std::to_string(plan.ticksPerQuarter) + " ticks per quarter note";
    }
    // MIDI files write the 29.97 frame rate as 29, the one rate whose stored number differs from
    // the real one.
    const smf::TimeDivision& division = plan.song->division;
    return std::to_string(division.ticksPerFrame) + " ticks per frame of " +
           (division.framesPerSecond == 29 ? std::string("29.97") : std::to_string(division.framesPerSecond)) +
           " frames per second";
}

// The MIDI file's line: what it holds and of how many kicks.
void reportMidiFile(const PlayRun& played, const PlayOptions& options, std::ostream& out) {
    const KickPlan& plan = played.plan;
    out << options.output << ": ";
    if (plan.song) {
        out << songTracksWritten(*plan.song, played.layout, options.kicksFrom) << " of ";
    }
    // This counts the messages of the player's track alone, not those of the song's tracks named
    // before it.
    out << played.listing.track.messages.size() << " messages from "
        << counted(played.run.kicksSent, " kick", " kicks") << ", " << resolution(plan)
        << (plan.endsWhenSilent ? "; the sequence played out" : "") << '\n';
    // Set only when a song was cut at --kicks and all those kicks were sent. play() moved endTime
    // to the same moment, so 96000 samples at 48000 Hz report the cut at 2 s.
    if (played.songEndTick) {
        out << "every track ends at " << fixedPoint(played.run.endTime / options.sampleRate, 3)
            << " s, one beat after the last kick; the song's notes sounding there are released\n";
    }
}

// How the player's channel was chosen, when vargo chose it.
void reportChannel(const PlayRun& played, const PlayOptions& options, std::ostream& out) {
    const std::string channel =
        "channel " + std::to_string(played.channel + 1) + " (pin value " + std::to_string(played.channel) + ")";
    // The same order as in chooseChannel, where auto comes first. A channel given as a number, or
    // left to the pin's default, gets no line.
    if (options.autoChannel) {
        out << "--channel auto: the player plays on " << channel
            << (played.plan.song ? ", the lowest channel " + options.kicksFrom + " leaves free" : std::string())
            << '\n';
    } else if (played.channelOfReplacedTrack) {
        // Track numbers are kept from 0 and shown from 1. channelOfReplacedTrack is set only where
        // a replaced track, and so a song, exists, which is why both are read without a test.
        out << "--replace-track " << *played.layout.replaced + 1 << ": the player plays on " << channel
            << ", that of the notes of "
            << SongPart{*played.layout.replaced + 1, std::nullopt}.where(*played.plan.song) << '\n';
    }
}

}  // namespace

void reportPlay(const PlayRun& played, const PlayOptions& options, std::ostream& out, std::ostream& err) {
    const KickPlan& plan = played.plan;
    const PlayerRun& run = played.run;
    const Listing& listing = played.listing;
    out << options.noteFile << ": " << played.noteCount << " notes played by " << played.playerName
        << plan.description << ", " << fixedPoint(options.sampleRate, 0) << " Hz, blocks of " << options.blockLength
        << " samples\n";
    listing.print(out, "  ");
    reportMidiFile(played, options, out);
    // With kicks due in blocks 10 and 11, KICK is high at both block starts, so the player sees
    // one kick.
    if (plan.schedule.mergedKicks() > 0) {
        out << counted(plan.schedule.mergedKicks(), " kick", " kicks")
            << " merged into the kick before: within two blocks of it, the player cannot see a new kick "
               "(KICK must be low at a block start in between)\n";
    }
    if (plan.song && run.silentKicks > 0) {
        out << counted(run.silentKicks, " kick", " kicks")
            << " found the sequence played out and sent nothing (--loop repeats it)\n";
    }
    // The listing has bars whenever a picture is asked for, so the note count here is the full
    // one.
    if (!options.picture.empty()) {
        out << options.picture << ": a piano roll of "
            << counted(static_cast<int64_t>(listing.bars.size()), " note", " notes") << " and "
            << counted(run.kicksSent, " kick", " kicks")
            << (played.pictureIsSummary
                    ? ", drawn as a summary: too long to draw note by note in a picture that opens anywhere"
                    : "")
            << '\n';
    }
    // A MIDI data byte has its top bit clear; 128 or more would be read as a status byte and break
    // the track.
    if (listing.leftOut > 0) {
        out << listing.leftOut
            << " words the player sent are not MIDI messages (note bytes of 128 or more) and are left out of the "
               "file\n";
    }
    // The count is 0 with --hold-last, which skips the closing note-offs.
    if (played.closing.count > 0) {
        out << "vargo ended " << counted(static_cast<int64_t>(played.closing.count), " note", " notes")
            << " still sounding at " << fixedPoint(played.closing.time / options.sampleRate, 3)
            << " s, one beat after the last kick that played (--hold-last leaves "
            << (played.closing.count == 1 ? "it" : "them") << " sounding, as the player does)\n";
    }
    reportChannel(played, options, out);
    if (plan.song) {
        // When the song plays on the player's channel, play() keeps both the song's messages and
        // the player's bars, which this comparison needs. An empty answer means there is nothing
        // to warn of; a warning leaves the exit status at 0.
        const std::string collision = channelCollision(played.keptSong(), options.kicksFrom, played.channel, listing.bars);
        if (!collision.empty()) {
            err << "warning: " << collision << '\n';
        }
    }
    // play() ends sounding notes before it makes the listing, so this counts what was left after
    // that.
    if (listing.stillSounding > 0) {
        out << listing.stillSounding << (listing.stillSounding == 1 ? " note is" : " notes are")
            << " still sounding at the end: the player sends each note-off with a later kick\n";
    }
}

}  // namespace vargo
