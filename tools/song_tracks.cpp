/*
 * Sums up a song track by track and decides which messages belong to a chosen part of it.
 * printTracks gathers channels and note counts in one pass over the messages, then turns the facts
 * of each track into a table row. A SongPart counts tracks and channels from 1, as the user does,
 * while the messages count from 0, hence the subtractions of 1. checkPartOf has to come before
 * where, which looks the track's name up without a bounds test.
 */
#include "song_tracks.h"

#include <map>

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
};

std::string nameShown(const std::string& name) {
    for (const char c : name) {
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

// A note-on of velocity 0 is MIDI's other way to end a note, so it is not counted.
bool isSounding(const ChannelMessage& message) { return message.isNoteOn() && message.data2 > 0; }

}  // namespace

bool SongPart::holds(const smf::TimedMessage& timed) const {
    // An unset choice matches everything, so a part with neither set holds the whole song; track 2
    // matches messages whose track is 1.
    return (!track || timed.track == *track - 1) && (!channel || timed.message.channel() == *channel - 1);
}

std::string SongPart::where(const smf::Song& song) const {
    std::string text;
    if (track) {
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
        // Done for every message, so a track with only controller changes still lists its channel.
        track.channels.insert(timed.message.channel());
        if (isSounding(timed.message)) {
            ++track.noteOns;
            track.drumNoteOns += timed.message.channel() == drumChannel ? 1 : 0;
        }
    }
    out << songPath << ": " << song.trackCount << (song.trackCount == 1 ? " track" : " tracks")
        << "; drums are the note-ons on channel 10\n";
    TextTable table({"track", "name", "channels", "note-ons", "drums"});
    for (size_t i = 0; i < facts.size(); ++i) {
        const TrackFacts& track = facts[i];
        const size_t melodic = track.noteOns - track.drumNoteOns;
        // Of 12 note-ons, 12 on the drum channel leave melodic at 0 and give "yes"; 5 leave 7 and
        // give "some".
        const std::string drums = track.drumNoteOns == 0 ? "no" : melodic == 0 ? "yes" : "some";
        table.addRow({std::to_string(i + 1), nameShown(song.trackNames[i]), channelList(track.channels),
                      std::to_string(track.noteOns), drums});
    }
    table.print(out, "  ");
}

}  // namespace vargo
