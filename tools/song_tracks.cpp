/*
 * Sums up the messages of a song per track, prints a table row for each track, and tells whether a
 * message belongs to a chosen part. printTracks fills the TrackFacts in a single pass over the
 * messages, and small helpers then turn each record into cells, with "-" where there is nothing to
 * show. Tracks and channels count from 0 in the song but from 1 in SongPart and in the printed
 * text, so each crossing between them shifts by one.
 */
#include "song_tracks.h"

#include <algorithm>
#include <map>
#include <vector>

#include "note_names.h"

#include "quoted_text.h"
#include "text_table.h"
#include "tool_error.h"

namespace vargo {
namespace {

constexpr int drumChannel = 9;

struct TrackFacts {
    std::set<int> channels;  // 0 to 15
    size_t noteOns = 0;
    size_t drumNoteOns = 0;
    std::vector<int> programs;  // of its program changes outside the drum channel, each once, in order
    // Both limits start just outside 0 to 127, so the first note sets both, and a `highest` still
    // below 0 marks a track without melodic notes.
    int lowest = 128;           // of its note-ons outside the drum channel
    int highest = -1;
};

// General MIDI names the instrument a program change chooses; a track
// without one sounds as the synth's first program, the piano.
std::string programsShown(const TrackFacts& track) {
    // Equal counts mean no melodic note: 0 and 0 is a track without notes, 10 and 10 one of drums
    // alone, whose program changes are then not shown.
    if (track.noteOns == track.drumNoteOns) {
        return track.noteOns == 0 ? "-" : "drums";
    }
    if (track.programs.empty()) {
        return "none: a piano";
    }
    std::string text;
    for (const int program : track.programs) {
        text += (text.empty() ? "" : ", ") + programName(program);
    }
    return text;
}

std::string pitchRange(const TrackFacts& track) {
    if (track.highest < 0) {
        return "-";
    }
    return track.lowest == track.highest ? noteName(track.lowest)
                                         : noteName(track.lowest) + " to " + noteName(track.highest);
}

std::string nameShown(const std::string& name) {
    for (const char c : name) {
        // A single byte outside printable ASCII has the whole name quoted. The cast makes a byte
        // such as 0xC3 compare as 195 even where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return host::quotedText(name);
        }
    }
    return name.empty() ? "-" : name;
}

std::string channelList(const std::set<int>& channels) {
    std::string text;
    for (const int channel : channels) {
        text += (text.empty() ? "" : " ") + std::to_string(channel + 1);
    }
    return text.empty() ? "-" : text;
}

bool isSounding(const ChannelMessage& message) { return message.isNoteOn() && message.data2 > 0; }

}  // namespace

// A choice left unset lets everything through, and two that are set must both match: track 2 with
// channel 3 takes messages of track index 1 and channel index 2.
bool SongPart::holds(const smf::TimedMessage& timed) const {
    return (!track || timed.track == *track - 1) && (!channel || timed.message.channel() == *channel - 1);
}

std::string SongPart::where(const smf::Song& song) const {
    std::string text;
    if (track) {
        // The index is not checked here, so the track number must have passed checkPartOf or a
        // like test first.
        const std::string& name = song.trackNames[static_cast<size_t>(*track - 1)];
        text += "track " + std::to_string(*track) + (name.empty() ? "" : " (" + nameShown(name) + ")");
    }
    if (channel) {
        text += (track ? " on channel " : "channel ") + std::to_string(*channel);
    }
    return text;
}

void checkPartOf(const smf::Song& song, const std::string& songPath, const SongPart& part) {
    if (part.track && (*part.track < 1 || *part.track > song.trackCount)) {
        throw ToolError("--track", std::to_string(*part.track) + " is outside the range 1 to " +
                                       std::to_string(song.trackCount) + " of the tracks of " + songPath +
                                       " (--list-tracks lists them)");
    }
}

void printTracks(const smf::Song& song, const std::string& songPath, std::ostream& out) {
    std::vector<TrackFacts> facts(song.trackNames.size());
    for (const smf::TimedMessage& timed : song.messages) {
        TrackFacts& track = facts[static_cast<size_t>(timed.track)];
        const ChannelMessage& message = timed.message;
        const bool drums = message.channel() == drumChannel;
        // Any message marks its channel, so a track can show channels though it has no notes.
        track.channels.insert(message.channel());
        if (isSounding(message)) {
            ++track.noteOns;
            track.drumNoteOns += drums ? 1 : 0;
            if (!drums) {
                track.lowest = std::min(track.lowest, static_cast<int>(message.data1));
                track.highest = std::max(track.highest, static_cast<int>(message.data1));
            }
        } else if (message.kind() == 0xC && !drums &&
                   std::find(track.programs.begin(), track.programs.end(), message.data1) == track.programs.end()) {
            track.programs.push_back(message.data1);
        }
    }
    out << songPath << ": " << song.trackCount << (song.trackCount == 1 ? " track" : " tracks")
        << "; drums are the note-ons on channel 10; programs as General MIDI names them\n";
    TextTable table({"track", "name", "channels", "program", "pitches", "note-ons", "drums"});
    for (size_t i = 0; i < facts.size(); ++i) {
        const TrackFacts& track = facts[i];
        const size_t melodic = track.noteOns - track.drumNoteOns;
        // With 12 note-ons, 4 of them drums, 8 are melodic and the cell reads "some".
        const std::string drums = track.drumNoteOns == 0 ? "no" : melodic == 0 ? "yes" : "some";
        table.addRow({std::to_string(i + 1), nameShown(song.trackNames[i]), channelList(track.channels),
                      programsShown(track), pitchRange(track), std::to_string(track.noteOns), drums});
    }
    table.print(out, "  ");
}

}  // namespace vargo
