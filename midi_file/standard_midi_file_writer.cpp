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

std::string trackChunk(const TrackToWrite& track) {
    std::string events;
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
    appendTemposUntil(track.endTick);
    appendVariableLength(events, track.endTick > tick ? track.endTick - tick : 0);
    events += "\xFF\x2F";
    events += '\0';

    std::string chunk = "MTrk";
    appendBigEndian(chunk, static_cast<uint32_t>(events.size()), 4);
    return chunk + events;
}

}  // namespace

std::string writeSong(const TrackToWrite& track) {
    std::string file;
    appendHeader(file, 0, 1, track.ticksPerQuarter);
    return file + trackChunk(track);
}

std::string writeSongWithTrack(const Song& song, const TrackToWrite& added) {
    return writeSongWithTrack(song, added, TrackLayout{});
}

std::string writeSongWithTrack(const Song& song, const TrackToWrite& added, const TrackLayout& layout) {
    std::string tracks;
    size_t count = 0;
    for (size_t i = 0; i < song.trackChunks.size(); ++i) {
        const int track = static_cast<int>(i);
        if (layout.replaced == track) {
            tracks += trackChunk(added);
            ++count;
        } else if (std::find(layout.dropped.begin(), layout.dropped.end(), track) == layout.dropped.end()) {
            tracks += song.trackChunks[i];
            ++count;
        }
    }
    if (!layout.replaced) {
        tracks += trackChunk(added);
        ++count;
    }
    std::string file;
    appendHeader(file, 1, count, song.division.headerWord);
    return file + tracks;
}

std::string writeTracks(const Song& song, const std::vector<TrackToWrite>& tracks) {
    std::string file;
    appendHeader(file, 1, tracks.size(), song.division.headerWord);
    for (const TrackToWrite& track : tracks) {
        file += trackChunk(track);
    }
    return file;
}

}  // namespace vargo::smf
