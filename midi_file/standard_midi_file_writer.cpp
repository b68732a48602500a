/*
 * Builds MIDI files in memory from tracks to write, alone or together with the chunks of a song
 * read before. The public functions first add up the expected size and reserve it, then append the
 * header and the chunks in order. The header's track count must match the chunks that follow, so
 * it is settled before any of them is written. Values too large for the format raise
 * std::length_error.
 */
#include <algorithm>
#include <stdexcept>

#include "standard_midi_file.h"

namespace vargo::smf {
namespace {

void appendBigEndian(std::string& out, uint32_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFFu);
    }
}

// The groups come out lowest first and are written in reverse, with the top bit set on all but the
// last: 200 becomes 81 48. The limit must not exceed 0x0FFFFFFF, as there is room for four groups.
// Zero still writes one byte.
void appendVariableLength(std::string& out, uint64_t value) {
    if (value > maxDeltaTicks) {
        throw std::length_error("events lie further apart than a MIDI file can express");
    }
    char groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<char>(value & 0x7Fu);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out += static_cast<char>(groups[--count] | 0x80);
    }
    out += groups[0];
}

size_t variableLengthSize(uint64_t value) {
    size_t size = 1;
    for (value >>= 7; value != 0; value >>= 7) {
        ++size;
    }
    return size;
}

// The division is the raw header word, so timecode songs pass through unchanged.
void appendHeader(std::string& file, int format, size_t tracks, uint16_t division) {
    if (tracks > 0xFFFF) {
        throw std::length_error("a MIDI file holds at most 65535 tracks");
    }
    file += "MThd";
    appendBigEndian(file, 6, 4);
    appendBigEndian(file, static_cast<uint32_t>(format), 2);
    appendBigEndian(file, static_cast<uint32_t>(tracks), 2);
    appendBigEndian(file, division, 2);
}

// About the bytes of the track's chunk, header and all, to size a file
// once: a string that grows or is reserved again may take twice the room.
size_t chunkBytes(const TrackToWrite& track) {
    size_t bytes = 8 + track.name.size() + 32 + 8 * track.tempoChanges.size();
    // Only an estimate: tempo changes between messages split the deltas differently when the track
    // is written.
    uint64_t previous = 0;
    for (const TimedMessage& timed : track.messages) {
        bytes += variableLengthSize(timed.tick - previous) + 1 + channelMessageDataLength(timed.message.status);
        previous = timed.tick;
    }
    return bytes;
}

// Appends the track's chunk to `file`: the events straight behind the
// chunk's header, whose length is filled in at the end, since a track may
// hold millions of messages.
void appendTrackChunk(std::string& file, const TrackToWrite& track) {
    // An offset and not a pointer, since the string may move its storage as it grows.
    const size_t header = file.size();
    file += "MTrk";
    appendBigEndian(file, 0, 4);
    std::string& events = file;
    if (!track.name.empty()) {
        appendVariableLength(events, 0);
        events += "\xFF\x03";
        appendVariableLength(events, track.name.size());
        events += track.name;
    }
    if (track.microsecondsPerQuarter) {
        appendVariableLength(events, 0);
        events += "\xFF\x51\x03";
        appendBigEndian(events, *track.microsecondsPerQuarter, 3);
    }

    uint64_t tick = 0;
    auto tempo = track.tempoChanges.begin();
    // Writes the tempo changes due up to the given tick, so one at the same tick as a message
    // comes before it. Both lists must be sorted by tick: going back would wrap the unsigned
    // delta, which appendVariableLength then refuses.
    const auto appendTemposUntil = [&](uint64_t until) {
        for (; tempo != track.tempoChanges.end() && tempo->tick <= until; ++tempo) {
            appendVariableLength(events, tempo->tick - tick);
            tick = tempo->tick;
            events += "\xFF\x51\x03";
            appendBigEndian(events, tempo->microsecondsPerQuarter, 3);
        }
    };
    for (const TimedMessage& timed : track.messages) {
        appendTemposUntil(timed.tick);
        appendVariableLength(events, timed.tick - tick);
        tick = timed.tick;
        events += static_cast<char>(timed.message.status);
        events += static_cast<char>(timed.message.data1);
        if (channelMessageDataLength(timed.message.status) == 2) {
            events += static_cast<char>(timed.message.data2);
        }
    }
    // Tempo changes after endTick are left out. If the last event lies beyond endTick, the track
    // ends right at that event.
    appendTemposUntil(track.endTick);
    appendVariableLength(events, track.endTick > tick ? track.endTick - tick : 0);
    events += "\xFF\x2F";
    // Added on its own, because appending a C string stops at its first zero byte.
    events += '\0';

    std::string length;
    // The 8 bytes of tag and length do not count towards the length of the chunk.
    appendBigEndian(length, static_cast<uint32_t>(file.size() - header - 8), 4);
    file.replace(header + 4, 4, length);
}

}  // namespace

std::string writeSong(const TrackToWrite& track) {
    std::string file;
    file.reserve(14 + chunkBytes(track));
    appendHeader(file, 0, 1, track.ticksPerQuarter);
    appendTrackChunk(file, track);
    return file;
}

std::string writeSongWithTrack(const Song& song, const TrackToWrite& added) {
    return writeSongWithTrack(song, added, TrackLayout{});
}

// With three chunks, replaced = 1 and dropped = {2}, the count is 2 and the file holds chunk 0 and
// then the added track. Replacing wins over dropping. With nothing replaced, the added track goes
// last. Kept chunks are copied as they are, so the song's division applies to the added ticks too.
std::string writeSongWithTrack(const Song& song, const TrackToWrite& added, const TrackLayout& layout) {
    const auto kept = [&](int track) {
        return layout.replaced != track &&
               std::find(layout.dropped.begin(), layout.dropped.end(), track) == layout.dropped.end();
    };
    size_t count = layout.replaced ? 0 : 1;
    size_t songBytes = 0;
    for (size_t i = 0; i < song.trackChunks.size(); ++i) {
        if (kept(static_cast<int>(i)) || layout.replaced == static_cast<int>(i)) {
            ++count;
        }
        songBytes += kept(static_cast<int>(i)) ? song.trackChunks[i].size() : 0;
    }
    std::string file;
    file.reserve(14 + songBytes + chunkBytes(added));
    appendHeader(file, 1, count, song.division.headerWord);
    for (size_t i = 0; i < song.trackChunks.size(); ++i) {
        if (layout.replaced == static_cast<int>(i)) {
            appendTrackChunk(file, added);
        } else if (kept(static_cast<int>(i))) {
            file += song.trackChunks[i];
        }
    }
    if (!layout.replaced) {
        appendTrackChunk(file, added);
    }
    return file;
}

// Takes only the division from the song, none of its tracks. The pointers must not be null.
std::string writeTracks(const Song& song, const std::vector<const TrackToWrite*>& tracks) {
    size_t bytes = 14;
    for (const TrackToWrite* track : tracks) {
        bytes += chunkBytes(*track);
    }
    std::string file;
    file.reserve(bytes);
    appendHeader(file, 1, tracks.size(), song.division.headerWord);
    for (const TrackToWrite* track : tracks) {
        appendTrackChunk(file, *track);
    }
    return file;
}

}  // namespace vargo::smf
