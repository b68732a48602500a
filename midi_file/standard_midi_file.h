// Standard MIDI Files: one bounds-checked reader and one writer.
//
// Files given to the reader come from anywhere, so every length and count in
// them is checked against the bytes actually there before it is used; a
// malformed or truncated file is refused with a message saying what is wrong
// and at which byte. Meta events other than tempo changes and
// system-exclusive events are skipped by their stated lengths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "midi_message.h"

namespace vargo::smf {

// How a file's ticks map to time: either ticks per quarter note (metrical,
// with the tempo map) or timecode frames.
struct TimeDivision {
    uint16_t ticksPerQuarter = 0;  // metrical; 0 for timecode
    int framesPerSecond = 0;       // timecode: 24, 25, 29 (meaning 29.97) or 30; 0 when metrical
    int ticksPerFrame = 0;         // timecode
    uint16_t headerWord = 0;       // as the header gives it, to write files of the same resolution
};

struct TimedMessage {
    uint64_t tick = 0;  // from the start of the file
    ChannelMessage message;
    int track = 0;  // the track it came from, counted from 0; writers ignore it
};

struct TempoChange {
    uint64_t tick = 0;
    uint32_t microsecondsPerQuarter = 0;
    int track = 0;  // the track it came from, counted from 0; writers ignore it
};

// A whole file as the command-line host needs it.
struct Song {
    int format = 0;  // 0 or 1
    int trackCount = 0;
    TimeDivision division;
    // The channel messages of every track in time order; messages at the
    // same tick keep the order of their tracks, then of the file.
    std::vector<TimedMessage> messages;
    std::vector<TempoChange> tempoChanges;  // in time order
    // Each track chunk byte for byte, "MTrk" and length included, so that
    // the song can be written out again unchanged.
    std::vector<std::string> trackChunks;
    // Each track's name, from its first track name event; empty for none.
    std::vector<std::string> trackNames;
    uint64_t endTick = 0;  // where the longest track ends
};

// Parses a whole file. Answers false and describes the fault in `error`
// when the bytes are not a Standard MIDI File of format 0 or 1.
bool readSong(const std::string& bytes, Song& song, std::string& error);

// Seconds from the start of the song to each of its messages, in their
// order: the tempo map applies to metrical files, 120 beats per minute until
// the first tempo change.
std::vector<double> messageSeconds(const Song& song);

// The song's ticks in seconds and back: through the tempo map for metrical
// files, 120 beats per minute until the first tempo change, or through the
// timecode.
class TempoMap {
public:
    explicit TempoMap(const Song& song);
    double secondsAt(uint64_t tick) const;
    // The tick nearest to a time of 0 seconds or more.
    uint64_t tickAt(double seconds) const;

private:
    struct Segment {
        uint64_t tick;        // where it starts
        double units;         // time from the start of the song to `tick`
        double unitsPerTick;  // from `tick` on
    };
    std::vector<Segment> segments_;  // in time order, the first at tick 0
    double unitsPerSecond_ = 1.0;
};

// One track to write: the whole of a format 0 file, or a track added to a
// song.
struct TrackToWrite {
    uint16_t ticksPerQuarter = 480;  // in a format 0 file's header
    // Written as a tempo event at tick 0; a track added to a song leaves the
    // tempo map to the song's own tracks.
    std::optional<uint32_t> microsecondsPerQuarter = 500000;
    std::string name;                    // written as a track name event when not empty
    std::vector<TimedMessage> messages;  // in time order
    std::vector<TempoChange> tempoChanges;  // in time order, each before the messages of its tick
    uint64_t endTick = 0;                // End of Track; not before the last message
};

// Largest gap between two events that a file can express.
constexpr uint64_t maxDeltaTicks = 0x0FFFFFFF;

// The bytes of a format 0 file. Throws std::length_error when two
// consecutive events lie more than maxDeltaTicks apart.
std::string writeSong(const TrackToWrite& track);

// The bytes of a format 1 file of the song's resolution: every track chunk
// of the song unchanged, then `added`. Throws std::length_error as writeSong
// does, or when the song already holds as many tracks as a file can count.
std::string writeSongWithTrack(const Song& song, const TrackToWrite& added);

// The song's tracks a file written with an added track leaves out or
// replaces, counted from 0.
struct TrackLayout {
    std::vector<int> dropped;
    std::optional<int> replaced;  // the added track takes its place; appended when empty
};

// As writeSongWithTrack, without the dropped tracks and with `added` in the
// place of the replaced one.
std::string writeSongWithTrack(const Song& song, const TrackToWrite& added, const TrackLayout& layout);

// The bytes of a format 1 file of the song's resolution holding `tracks`,
// written anew (a song cut short, for instance). Throws as writeSong does.
std::string writeTracks(const Song& song, const std::vector<const TrackToWrite*>& tracks);

}  // namespace vargo::smf
