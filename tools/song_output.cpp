/*
 * Turns the track choices of a play into a layout, then the song, that layout and the player's
 * track into the bytes of a MIDI file. The user's track numbers are checked and shifted to count
 * from 0 in one place, and the other functions index with the layout as it comes. Without an end
 * tick the song goes to the writer as it stands; with one, each kept track is first rebuilt and
 * cut. Either way, tempo changes of left-out tracks move to the player's track.
 */
#include "song_output.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "song_tracks.h"
#include "text_table.h"
#include "tool_error.h"

namespace vargo {
namespace {

// Status bytes with the channel bits zero: or-ing in a channel index gives the full byte, 0xC0 | 9
// being 0xC9, and a shift right by 4 gives the value kind() is compared with.
constexpr uint8_t programChange = 0xC0;
constexpr uint8_t controlChange = 0xB0;
constexpr uint8_t sustainPedal = 64;

bool isLeftOut(const smf::TrackLayout& layout, int track) {
    return layout.replaced == track || std::find(layout.dropped.begin(), layout.dropped.end(), track) !=
                                           layout.dropped.end();
}

// Maps a number counted from 1 to a track index, so trackCount becomes trackCount - 1. Format 0 is
// refused before the range check, since track 1 would pass that and take away the whole song.
int checkedTrack(const smf::Song& song, const PlayOptions& options, const char* option, int track) {
    if (song.format == 0) {
        throw ToolError(option, options.kicksFrom +
                                    " is a format 0 file: its one track holds the whole song, drums included");
    }
    if (track < 1 || track > song.trackCount) {
        throw ToolError(option, std::to_string(track) + " is outside the range 1 to " +
                                    std::to_string(song.trackCount) + " of the tracks of " + options.kicksFrom +
                                    " (vargo record --list-tracks lists them)");
    }
    return track - 1;
}

// The track cut at `endTick`: what sounds there is released there.
smf::TrackToWrite cutTrack(const smf::Song& song, int track, uint64_t endTick) {
    smf::TrackToWrite cut;
    cut.microsecondsPerQuarter = std::nullopt;
    cut.name = song.trackNames[static_cast<size_t>(track)];
    for (const smf::TempoChange& tempo : song.tempoChanges) {
        if (tempo.track == track && tempo.tick < endTick) {
            cut.tempoChanges.push_back(tempo);
        }
    }
    // A count rather than a flag, because a note may be struck again before its release: two
    // note-ons of note 60 on channel index 2 leave {0x82, 60} at 2, and two note-offs are added at
    // the end.
    std::map<std::pair<int, int>, int> sounding;  // notes on by status of the note-off and note number
    std::set<int> pedalDown;                      // channels
    for (const smf::TimedMessage& timed : song.messages) {
        if (timed.track != track || timed.tick >= endTick) {
            continue;
        }
        cut.messages.push_back(timed);
        const ChannelMessage& message = timed.message;
        // Indexing also adds entries for messages that are no notes; an entry left at 0 writes
        // nothing below.
        int& on = sounding[{0x80 | message.channel(), message.data1}];
        if (message.isNoteOn() && message.data2 > 0) {
            ++on;
        } else if ((message.isNoteOn() || message.isNoteOff()) && on > 0) {
            // A note-on of velocity 0 is a release too, and `on > 0` keeps a stray release from
            // taking the count below zero.
            --on;
        } else if (message.kind() == (controlChange >> 4) && message.data1 == sustainPedal) {
            if (message.data2 >= 64) {
                pedalDown.insert(message.channel());
            } else {
                pedalDown.erase(message.channel());
            }
        }
    }
    for (const auto& [key, count] : sounding) {
        for (int i = 0; i < count; ++i) {
            cut.messages.push_back({endTick, ChannelMessage{static_cast<uint8_t>(key.first),
                                                            static_cast<uint8_t>(key.second), 0}});
        }
    }
    for (const int channel : pedalDown) {
        cut.messages.push_back({endTick, ChannelMessage{static_cast<uint8_t>(controlChange | channel), sustainPedal, 0}});
    }
    cut.endTick = endTick;
    return cut;
}

}  // namespace

smf::TrackLayout trackLayoutOf(const smf::Song& song, const PlayOptions& options) {
    smf::TrackLayout layout;
    if (options.replaceTrack) {
        layout.replaced = checkedTrack(song, options, "--replace-track", *options.replaceTrack);
    }
    // The replaced track is already in the layout here, so one test catches both a drop of that
    // track and a number given twice: for 3 and 3 again, the second finds index 2 in `dropped`.
    for (const int given : options.dropTracks) {
        const int track = checkedTrack(song, options, "--drop-track", given);
        if (isLeftOut(layout, track)) {
            throw ToolError("--drop-track", std::to_string(given) +
                                                (layout.replaced == track ? " is the track --replace-track replaces"
                                                                          : " is named twice"));
        }
        layout.dropped.push_back(track);
    }
    return layout;
}

std::optional<smf::Song> songKept(const smf::Song& song, const smf::TrackLayout& layout) {
    if (!layout.replaced && layout.dropped.empty()) {
        return std::nullopt;
    }
    // The track count, the names and the messages' track indices stay as they were, so an index
    // from the layout still means the same track in the copy.
    smf::Song kept;
    kept.format = song.format;
    kept.trackCount = song.trackCount;
    kept.division = song.division;
    kept.tempoChanges = song.tempoChanges;
    kept.trackNames = song.trackNames;
    kept.endTick = song.endTick;
    for (const smf::TimedMessage& timed : song.messages) {
        if (!isLeftOut(layout, timed.track)) {
            kept.messages.push_back(timed);
        }
    }
    return kept;
}

std::optional<int> firstNoteChannel(const smf::Song& song, int track) {
    for (const smf::TimedMessage& timed : song.messages) {
        if (timed.track == track && timed.message.isNoteOn() && timed.message.data2 > 0) {
            return timed.message.channel();
        }
    }
    return std::nullopt;
}

std::string songFileBytes(const smf::Song& song, const smf::TrackLayout& layout, smf::TrackToWrite& player,
                          int channel, std::optional<uint64_t> endTick, const std::string& output) {
    player.microsecondsPerQuarter = std::nullopt;
    // These are appended to the caller's `player`, so a track passed in a second time would hold
    // them twice.
    for (const smf::TempoChange& tempo : song.tempoChanges) {
        if (isLeftOut(layout, tempo.track) && (!endTick || tempo.tick < *endTick)) {
            player.tempoChanges.push_back(tempo);
        }
    }
    if (layout.replaced) {
        const size_t replaced = static_cast<size_t>(*layout.replaced);
        if (!song.trackNames[replaced].empty()) {
            player.name = song.trackNames[replaced];
        }
    }
    if (endTick) {
        // The end only moves later: a player's track that already runs past endTick keeps its own
        // end.
        player.endTick = std::max(player.endTick, *endTick);
    }
    // The replaced track's program opens the player's track. Put in front of
    // the messages, it would shift those the listing times, so the track
    // written with it is a copy.
    std::optional<smf::TrackToWrite> withProgram;
    // The first program change counts wherever it lies, and the copy has it at tick 0: 0xC3 with
    // program 33 becomes 0xC0 with 33 for a player on channel index 0. With no replaced track the
    // empty optional equals no track number, and no copy is made.
    for (const smf::TimedMessage& timed : song.messages) {
        if (timed.track == layout.replaced && timed.message.kind() == (programChange >> 4)) {
            withProgram = player;
            const ChannelMessage program{static_cast<uint8_t>(programChange | channel), timed.message.data1, 0};
            withProgram->messages.insert(withProgram->messages.begin(), smf::TimedMessage{0, program});
            break;
        }
    }
    const smf::TrackToWrite& written = withProgram ? *withProgram : player;
    try {
        if (!endTick) {
            return smf::writeSongWithTrack(song, written, layout);
        }
        std::vector<smf::TrackToWrite> cut;
        // `tracks` points into `cut`, so `cut` must not reallocate while it grows; a slot for each
        // track of the song is enough.
        cut.reserve(static_cast<size_t>(song.trackCount));
        std::vector<const smf::TrackToWrite*> tracks;
        for (int track = 0; track < song.trackCount; ++track) {
            if (layout.replaced == track) {
                tracks.push_back(&written);
            } else if (!isLeftOut(layout, track)) {
                cut.push_back(cutTrack(song, track, *endTick));
                tracks.push_back(&cut.back());
            }
        }
        if (!layout.replaced) {
            tracks.push_back(&written);
        }
        return smf::writeTracks(song, tracks);
    } catch (const std::length_error& tooLong) {
        throw ToolError(output, tooLong.what());
    }
}

std::string songTracksWritten(const smf::Song& song, const smf::TrackLayout& layout, const std::string& songPath) {
    // The sum needs a layout as trackLayoutOf makes it, with no track dropped twice or both
    // dropped and replaced: 9 tracks with one dropped and one replaced leave 7.
    const int kept = song.trackCount - static_cast<int>(layout.dropped.size()) - (layout.replaced ? 1 : 0);
    std::string text = counted(kept, " track", " tracks") + " of " + songPath;
    if (!layout.dropped.empty()) {
        std::vector<int> dropped = layout.dropped;
        std::sort(dropped.begin(), dropped.end());
        std::string numbers;
        for (const int track : dropped) {
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(track + 1);
        }
        text += (dropped.size() == 1 ? " (track " : " (tracks ") + numbers + " left out)";
    }
    if (layout.replaced) {
        return text + " and in the place of its " + SongPart{*layout.replaced + 1, std::nullopt}.where(song) + " one";
    }
    return text + " and one more";
}

}  // namespace vargo
