/*
 * Records a song's note-ons by driving the recorder module, and replaces the note file only once
 * the result has been checked. runRecord reads the song, lets feedFromSong turn the chosen part
 * into timed words, and has the recorder append to a temporary file that starts with the notes to
 * keep. It then compares what was added with the number of note-ons fed, and commits. Whatever
 * fails before the commit leaves as a ToolError.
 */
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "commands.h"
#include "distinct_files.h"
#include "file_bytes.h"
#include "file_name.h"
#include "pin_declaration.h"
#include "loaded_module.h"
#include "note_file_kind.h"
#include "recorder_run.h"
#include "song_file.h"
#include "song_tracks.h"
#include "standard_midi_file.h"
#include "text_table.h"
#include "tool_error.h"

namespace vargo {
namespace {

constexpr double recordingSampleRate = 44100.0;
// The recorder takes every message delivered between blocks, in order, and
// its note file holds no times: the block length changes nothing recorded.
// Blocks of 1024 samples, as many hosts use, keep a song of hours from
// costing millions of process calls.
constexpr int32_t recordingBlockLength = 1024;

// What goes to the recorder, with the number of notes it is expected to add; runRecord holds the
// result against noteOns.
struct Feed {
    std::vector<TimedWord> words;
    size_t noteOns = 0;
    size_t silentNoteOns = 0;  // note-ons of velocity 0 that reach the recorder as note-ons
};

Feed feedFromSong(const smf::Song& song, const std::string& songPath, const SongPart& part,
                  bool zeroVelocityAsNoteOff) {
    // The host's block clock counts samples in 32 bits.
    const double lastSample = static_cast<double>(std::numeric_limits<int32_t>::max() - 4 * recordingBlockLength);
    const smf::TempoMap tempoMap(song);
    Feed feed;
    feed.words.reserve(song.messages.size());
    for (size_t i = 0; i < song.messages.size(); ++i) {
        if (!part.holds(song.messages[i])) {
            continue;
        }
        ChannelMessage message = song.messages[i].message;
        // Only the status byte changes, from 0x93 to 0x83 on the fourth channel for instance. It
        // changes before the counting below, so such a message is not expected as a note.
        if (message.isNoteOn() && message.data2 == 0 && zeroVelocityAsNoteOff) {
            message.status = static_cast<uint8_t>(0x80 | message.channel());
        }
        // Rounded to the nearest sample: a message at 0.5 s falls on sample 22050.
        const double sample = std::round(tempoMap.secondsAt(song.messages[i].tick) * recordingSampleRate);
        // Written as a negation so that a time that is not a number is refused too. The limit is
        // 2147483647 - 4096 = 2147479551 samples, which the message gives as 13 hours; the four
        // blocks held back leave the clock room to run on past the last message.
        if (!(sample <= lastSample)) {
            throw ToolError(songPath, "lasts longer than the 32-bit sample clock of a recording counts (" +
                                          std::to_string(static_cast<int>(lastSample / recordingSampleRate / 3600)) +
                                          " hours)");
        }
        feed.words.push_back(TimedWord{static_cast<int32_t>(sample), toMessageWord(message)});
        if (message.isNoteOn()) {
            ++feed.noteOns;
            feed.silentNoteOns += message.data2 == 0 ? 1 : 0;
        }
    }
    return feed;
}

}  // namespace

int runRecord(const RecordOptions& options, std::ostream& out, std::ostream& err) {
    // Listing needs neither an output nor the recorder, so it comes before the checks on them.
    if (options.listTracks) {
        printTracks(readSongFile(options.song), options.song, out);
        return 0;
    }
    if (options.output.empty()) {
        throw ToolError("--output", "is needed to record (or --list-tracks to see the song's tracks)");
    }
    // Comes before the song is read and before an output is opened, so that a mix-up of names
    // costs nothing.
    refuseOutputsThatAreInputs({{"the song", options.song}, {"the recorder module", options.recorder}},
                               {{"the note file", options.output}});
    const smf::Song song = readSongFile(options.song);
    const SongPart part{options.track, options.channel};
    checkPartOf(song, options.song, part);
    const Feed feed = feedFromSong(song, options.song, part, options.zeroVelocityAsNoteOff);
    // Only a chosen track or channel without note-ons is refused here; a whole song without any
    // goes on and records 0 notes.
    if (feed.noteOns == 0 && (part.track || part.channel)) {
        throw ToolError(options.song, "has no note-ons to record in " + part.where(song) +
                                          " (--list-tracks shows where its notes are)");
    }
    const LoadedModule recorder = loadModule(options.recorder);
    std::error_code ignored;
    // With the error code, a path that does not exist yet answers false and throws nothing.
    if (std::filesystem::is_directory(filePath(options.output), ignored)) {
        throw ToolError(options.output, "is a folder, not a file");
    }

    // Held from here until the new notes are in place, so that no recorder
    // writes notes into a file that the rename would take away.
    PendingOutput pending(options.output);
    if (pending.writesThrough()) {
        throw ToolError(options.output, "is a device or named pipe, not a note file: the recorder appends notes to a "
                                        "file that keeps them");
    }
    const std::string held = pending.targetContent();
    // Checked with --replace as well, so that a MIDI file named as the output by mistake is not
    // replaced by a take.
    const std::string kind = midiFileKind(held);
    if (!kind.empty()) {
        throw ToolError(options.output, "is " + kind +
                                            ", not a note file; record appends notes to a note file and leaves this "
                                            "one as it is: give the take a name of its own, such as take.vargo");
    }
    // The recorder appends to a copy of the file, or to an empty file that
    // replaces it.
    const std::string before = options.replace ? std::string() : held;
    if (!held.empty()) {
        // A note takes one byte in a note file, so sizes in bytes serve as counts of notes here
        // and below.
        out << options.output << " already holds " << counted(held.size(), " note", " notes")
            << (options.replace ? ": the take replaces them\n"
                                : ": the take goes after them (--replace records it into a new file that takes "
                                  "this one's place)\n");
    }
    pending.write(before);
    const std::string take = moduleFileName(pending.temporaryPath());
    // The temporary file's name is what the recorder gets, so that one is measured. One byte of
    // the capacity is left over, hence the strict limit.
    if (take.size() >= moduleTextCapacity) {
        throw ToolError(options.output, "the path is too long: the recorder takes file names of up to " +
                                            std::to_string(moduleTextCapacity - 1) + " bytes");
    }
    runRecorder(recorder, take, feed.words, recordingBlockLength);
    const std::string after = readWholeFile(pending.temporaryPath());
    // Guards the unsigned subtraction: 10 bytes before and 14 after make 4 notes, while 8 after
    // count as 0 and not as a huge number.
    const size_t recorded = after.size() >= before.size() ? after.size() - before.size() : 0;
    // The count alone would miss a recorder that changed the earlier notes, so the old content
    // must also still be the start of the file. A file that became shorter fails this comparison
    // even when no note-ons were fed.
    if (recorded != feed.noteOns || after.compare(0, before.size(), before) != 0) {
        throw ToolError(options.output, "the recorder module recorded " + std::to_string(recorded) + " of the " +
                                            std::to_string(feed.noteOns) + " note-ons; the file is left as it was");
    }
    // The first step that touches the named file; the throws above all leave before it.
    pending.commit();

    const std::string where = part.where(song);
    out << options.song << (where.empty() ? "" : ", " + where) << ": "
        << counted(feed.words.size(), " channel message", " channel messages") << " with "
        << counted(feed.noteOns, " note-on", " note-ons") << " fed to " << nameInSentence(recorder.properties.name)
        << '\n';
    // With --replace `before` is empty, so the total is the take alone: 4 notes recorded after 10
    // make 14 in the file, or 4 when replacing.
    out << options.output << ": " << counted(recorded, " note", " notes") << " recorded, "
        << counted(before.size() + recorded, " note", " notes") << " in the file\n";
    // Stays 0 with --zero-velocity-as-note-off, since those messages were then no longer note-ons
    // when counted.
    if (feed.silentNoteOns > 0) {
        err << "warning: " << options.song << ": " << feed.silentNoteOns
            << " note-ons of velocity 0 were recorded as notes; files that write note releases that way need "
               "--zero-velocity-as-note-off\n";
    }
    return 0;
}

}  // namespace vargo
