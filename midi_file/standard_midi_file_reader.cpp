/*
 * Turns the bytes of a MIDI file into a Song and converts between its ticks and seconds. readSong
 * checks the header, then walks the chunks; each MTrk chunk gets a TrackParser of its own over a
 * Cursor limited to that chunk, so a faulty event cannot lead the parser into the next one. The
 * messages and tempo changes of the tracks are then merged by tick. Failures travel up as false,
 * with the text in the caller's error string. TempoMap works on the finished Song and needs its
 * tempo changes in tick order.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "standard_midi_file.h"

namespace vargo::smf {
namespace {

constexpr uint8_t metaStatus = 0xFF;
constexpr uint8_t sysExStatus = 0xF0;
constexpr uint8_t sysExContinuation = 0xF7;
constexpr uint8_t endOfTrackType = 0x2F;
constexpr uint8_t tempoType = 0x51;
constexpr uint8_t trackNameType = 0x03;

// The mask keeps the text at four characters, so it fits the buffer whatever value comes in.
std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// How a fault message names a chunk. vargo prints these messages on the
// user's terminal, so a tag that is not plain printable text, which could
// hold control characters or escape sequences, is shown byte by byte.
std::string chunkName(const std::string& tag) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    const bool printable = std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (printable) {
        return "the " + tag + " chunk";
    }
    std::string name = "the chunk tagged";
    for (const char c : tag) {
        name += " " + hexByte(static_cast<uint8_t>(c));
    }
    return name;
}

// Reads big-endian values from a window of the file, never past its end.
// Positions are offsets in the whole file, for the error messages.
class Cursor {
public:
    // Keeps a reference to the bytes, which must outlive the cursor. It needs begin <= end <=
    // bytes.size(), as remaining() subtracts unsigned values.
    Cursor(const std::string& bytes, size_t begin, size_t end) : bytes_(bytes), position_(begin), end_(end) {}

    size_t position() const { return position_; }
    size_t remaining() const { return end_ - position_; }
    bool atEnd() const { return position_ >= end_; }

    // Leaves the position alone, so the parser can tell a status byte from a data byte before it
    // consumes either.
    bool peek(uint8_t& value) const {
        if (atEnd()) {
            return false;
        }
        value = static_cast<uint8_t>(bytes_[position_]);
        return true;
    }
    bool read8(uint8_t& value) {
        if (!peek(value)) {
            return false;
        }
        ++position_;
        return true;
    }
    // Takes widths up to 4, which is what the result can hold. The length is checked before
    // anything is consumed, so a failed read changes neither position nor value. The bytes 01 E0
    // give (1 << 8) | 0xE0 = 480.
    bool readBigEndian(int width, uint32_t& value) {
        if (remaining() < static_cast<size_t>(width)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < width; ++i) {
            value = (value << 8) | static_cast<uint8_t>(bytes_[position_++]);
        }
        return true;
    }
    bool readTag(std::string& tag) {
        if (remaining() < 4) {
            return false;
        }
        tag = bytes_.substr(position_, 4);
        position_ += 4;
        return true;
    }
    bool skip(size_t count) {
        if (remaining() < count) {
            return false;
        }
        position_ += count;
        return true;
    }

private:
    const std::string& bytes_;
    size_t position_;
    size_t end_;
};

// What one track contributes before the merge. endTick is the tick of the last event parsed, which
// may lie well after the last message.
struct TrackMessages {
    std::string name;
    std::vector<TimedMessage> messages;
    std::vector<TempoChange> tempoChanges;
    uint64_t endTick = 0;
};

// Good for one call of parse: the tick and the running status carry over from event to event and
// are not reset.
class TrackParser {
public:
    TrackParser(Cursor cursor, int trackNumber) : cursor_(cursor), trackNumber_(trackNumber) {}

    bool parse(TrackMessages& track, std::string& error) {
        // A track that runs out of bytes without an end-of-track event is accepted, and bytes
        // behind such an event are ignored.
        while (!cursor_.atEnd()) {
            // Kept for fail(), which reports where the event starts, not where reading stopped.
            eventStart_ = cursor_.position();
            uint32_t delta = 0;
            if (!readVariableLength(delta, "delta time", error)) {
                return false;
            }
            tick_ += delta;
            uint8_t status = 0;
            if (!cursor_.peek(status)) {
                return fail("the track ends after a delta time, without its event", error);
            }
            // A data byte here means the event reuses the last channel status. In 90 3C 64 00 3E
            // 64 the second event has delta 0 and then 3E, so it is read as 90 3E 64. The byte was
            // only peeked at and is still there for readChannelMessage.
            if (status < 0x80) {
                if (runningStatus_ == 0) {
                    return fail("data byte " + hexByte(status) + " with no status byte before it", error);
                }
                status = runningStatus_;
            } else {
                cursor_.read8(status);
            }
            bool ended = false;
            if (status >= 0x80 && status <= 0xEF) {
                if (!readChannelMessage(status, track, error)) {
                    return false;
                }
            } else if (status == metaStatus) {
                if (!readMetaEvent(track, ended, error)) {
                    return false;
                }
            } else if (status == sysExStatus || status == sysExContinuation) {
                if (!skipSystemExclusive(error)) {
                    return false;
                }
            } else {
                // Reached by 0xF1 to 0xF6 and 0xF8 to 0xFE. Their lengths are not known here, so
                // parsing could not go on behind them.
                return fail("status byte " + hexByte(status) + " does not belong in a MIDI file", error);
            }
            if (ended) {
                break;
            }
        }
        track.endTick = tick_;
        return true;
    }

private:
    bool fail(const std::string& what, std::string& error) const {
        error = "track " + std::to_string(trackNumber_) + ", event at byte " + std::to_string(eventStart_) +
                ": " + what;
        return false;
    }

    // Each byte adds seven bits, highest first, and a set top bit says that another follows: 81 48
    // gives (1 << 7) | 0x48 = 200. Four bytes reach at most 0x0FFFFFFF, so the value cannot
    // overflow.
    bool readVariableLength(uint32_t& value, const char* what, std::string& error) {
        value = 0;
        for (int count = 0; count < 4; ++count) {
            uint8_t byte = 0;
            if (!cursor_.read8(byte)) {
                return fail(std::string("the track ends inside a ") + what, error);
            }
            value = (value << 7) | (byte & 0x7Fu);
            if ((byte & 0x80u) == 0) {
                return true;
            }
        }
        return fail(std::string(what) + " is longer than four bytes", error);
    }

    bool readChannelMessage(uint8_t status, TrackMessages& track, std::string& error) {
        runningStatus_ = status;
        ChannelMessage message;
        message.status = status;
        // Lets the loop fill data1 and then data2. There are two targets, so
        // channelMessageDataLength must not answer more than 2.
        uint8_t* data[2] = {&message.data1, &message.data2};
        for (int i = 0; i < channelMessageDataLength(status); ++i) {
            if (!cursor_.read8(*data[i])) {
                return fail("the track ends inside a " + channelMessageKindName(status >> 4) + " message", error);
            }
            if (*data[i] > 0x7F) {
                return fail("data byte expected in a " + channelMessageKindName(status >> 4) + " message, found " +
                                hexByte(*data[i]),
                            error);
            }
        }
        // Tracks count from 1 in the error texts but from 0 in the stored messages and tempo
        // changes.
        track.messages.push_back(TimedMessage{tick_, message, trackNumber_ - 1});
        return true;
    }

    // Meta and system-exclusive events leave the running status alone: the
    // format says they cancel it, but files that go on using it afterwards
    // are common and mean nothing else.
    bool readMetaEvent(TrackMessages& track, bool& ended, std::string& error) {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!cursor_.read8(type)) {
            return fail("the track ends inside a meta event", error);
        }
        if (!readVariableLength(length, "meta event length", error)) {
            return false;
        }
        // With this check passed, the reads and the skip below stay inside the track, which is why
        // their results are not looked at.
        if (cursor_.remaining() < length) {
            return fail("meta event of " + std::to_string(length) + " bytes runs past the end of the track", error);
        }
        if (type == tempoType) {
            uint32_t tempo = 0;
            if (length != 3) {
                return fail("tempo event of " + std::to_string(length) + " bytes instead of 3", error);
            }
            cursor_.readBigEndian(3, tempo);
            track.tempoChanges.push_back(TempoChange{tick_, tempo, trackNumber_ - 1});
            return true;
        }
        // The first name that is not empty wins. A later one falls through to the skip below like
        // any other meta event.
        if (type == trackNameType && track.name.empty()) {
            for (uint32_t i = 0; i < length; ++i) {
                uint8_t byte = 0;
                cursor_.read8(byte);
                track.name += static_cast<char>(byte);
            }
            return true;
        }
        cursor_.skip(length);
        // Set only after the skip, so the data of an end-of-track event that carries some is still
        // checked against the track's length.
        ended = type == endOfTrackType;
        return true;
    }

    // Both system-exclusive status bytes are followed by a length and that many bytes. They yield
    // no message, but remain in the raw copy of the chunk that readSong keeps.
    bool skipSystemExclusive(std::string& error) {
        uint32_t length = 0;
        if (!readVariableLength(length, "system-exclusive length", error)) {
            return false;
        }
        if (!cursor_.skip(length)) {
            return fail("system-exclusive event of " + std::to_string(length) +
                            " bytes runs past the end of the track",
                        error);
        }
        return true;
    }

    Cursor cursor_;
    int trackNumber_;
    // 64 bits wide, because sixteen deltas of the largest size nearly fill 32 bits already.
    uint64_t tick_ = 0;
    // 0 means that no channel message has been seen yet; real status bytes start at 0x80.
    uint8_t runningStatus_ = 0;
    size_t eventStart_ = 0;
};

// Exactly one of the two forms is filled in. TempoMap tells them apart by ticksPerQuarter, which
// must therefore stay 0 for timecode. The raw word is kept for writing the song out again.
bool readDivision(uint32_t word, TimeDivision& division, std::string& error) {
    division.headerWord = static_cast<uint16_t>(word);
    if ((word & 0x8000u) == 0) {
        if (word == 0) {
            error = "the header gives 0 ticks per quarter note";
            return false;
        }
        division.ticksPerQuarter = static_cast<uint16_t>(word);
        return true;
    }
    // The high byte holds the frame rate as a negative number in two's complement. 0xE728 gives
    // 256 - 231 = 25 frames per second with 0x28 = 40 ticks each, or 1000 ticks per second.
    const int frames = 256 - static_cast<int>(word >> 8);
    if (frames != 24 && frames != 25 && frames != 29 && frames != 30) {
        error = "the header gives " + std::to_string(frames) + " timecode frames per second";
        return false;
    }
    division.framesPerSecond = frames;
    division.ticksPerFrame = static_cast<int>(word & 0xFFu);
    if (division.ticksPerFrame == 0) {
        error = "the header gives 0 ticks per timecode frame";
        return false;
    }
    return true;
}

bool readHeader(Cursor& cursor, Song& song, std::string& error) {
    std::string tag;
    uint32_t length = 0;
    if (!cursor.readTag(tag) || tag != "MThd") {
        error = "not a Standard MIDI File: it does not begin with an MThd header";
        return false;
    }
    if (!cursor.readBigEndian(4, length) || length < 6) {
        error = "the header chunk is cut short";
        return false;
    }
    uint32_t format = 0;
    uint32_t tracks = 0;
    uint32_t division = 0;
    // Together with the minimum of 6 above, this guarantees that the three reads and the skip
    // below succeed.
    if (cursor.remaining() < length) {
        error = "the header chunk claims " + std::to_string(length) + " bytes, the file ends before";
        return false;
    }
    cursor.readBigEndian(2, format);
    cursor.readBigEndian(2, tracks);
    cursor.readBigEndian(2, division);
    // A header longer than 6 bytes is accepted and its extra bytes passed over, so the cursor
    // stands at the first chunk.
    cursor.skip(length - 6);
    if (format > 2) {
        error = "unknown MIDI file format " + std::to_string(format);
        return false;
    }
    if (format == 2) {
        error = "format 2 (independent sequences) is not supported; use format 0 or 1";
        return false;
    }
    if (tracks == 0) {
        error = "the header declares no tracks";
        return false;
    }
    if (format == 0 && tracks != 1) {
        error = "a format 0 file must hold one track, the header declares " + std::to_string(tracks);
        return false;
    }
    song.format = static_cast<int>(format);
    song.trackCount = static_cast<int>(tracks);
    return readDivision(division, song.division, error);
}

}  // namespace

// Replaces whatever the song held. After a failure it may be partly filled, with no merged
// messages, and should not be used.
bool readSong(const std::string& bytes, Song& song, std::string& error) {
    song = Song{};
    Cursor cursor(bytes, 0, bytes.size());
    if (!readHeader(cursor, song, error)) {
        return false;
    }
    std::vector<TimedMessage> messages;
    std::vector<TempoChange> tempoChanges;
    int tracksRead = 0;
    // Counts MTrk chunks only, so skipped chunks do not use up the declared number. Whatever
    // follows the last declared track is not looked at.
    while (tracksRead < song.trackCount) {
        std::string tag;
        uint32_t length = 0;
        if (!cursor.readTag(tag) || !cursor.readBigEndian(4, length)) {
            error = "the file ends after " + std::to_string(tracksRead) + " of the " +
                    std::to_string(song.trackCount) + " tracks its header declares";
            return false;
        }
        if (cursor.remaining() < length) {
            // The tag and the length, 8 bytes, are already consumed; going back over them gives
            // the start of the chunk.
            error = chunkName(tag) + " at byte " + std::to_string(cursor.position() - 8) + " claims " +
                    std::to_string(length) + " bytes, only " + std::to_string(cursor.remaining()) + " follow";
            return false;
        }
        const size_t begin = cursor.position();
        cursor.skip(length);
        if (tag != "MTrk") {
            continue;  // chunks of other kinds are skipped, as the format asks
        }
        ++tracksRead;
        // Stored with its 8-byte header, so that the writer can copy the track unchanged.
        // trackChunks and trackNames share the same index.
        song.trackChunks.push_back(bytes.substr(begin - 8, length + 8));
        TrackMessages track;
        TrackParser parser(Cursor(bytes, begin, begin + length), tracksRead);
        if (!parser.parse(track, error)) {
            return false;
        }
        song.endTick = std::max(song.endTick, track.endTick);
        song.trackNames.push_back(track.name);
        // Taking over the first filled list saves copying it, which for a song of one track means
        // all messages.
        if (messages.empty()) {
            messages = std::move(track.messages);
        } else {
            messages.insert(messages.end(), track.messages.begin(), track.messages.end());
        }
        tempoChanges.insert(tempoChanges.end(), track.tempoChanges.begin(), track.tempoChanges.end());
    }
    // A song of one track is in time order already; a stable sort would
    // leave it as it is, at the cost of a copy of every message.
    const auto earlier = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    if (!std::is_sorted(messages.begin(), messages.end(), earlier)) {
        std::stable_sort(messages.begin(), messages.end(), earlier);
    }
    // Stability matters: changes at one tick stay in track order, and TempoMap lets the last of
    // them hold.
    std::stable_sort(tempoChanges.begin(), tempoChanges.end(), earlier);
    song.messages = std::move(messages);
    song.tempoChanges = std::move(tempoChanges);
    return true;
}

// Time is counted in units that keep the sums exact for whole numbers:
// microseconds times ticks per quarter note for metrical files, ticks for
// timecode.
TempoMap::TempoMap(const Song& song) {
    const TimeDivision& division = song.division;
    // Timecode ticks have a fixed length, so one segment covers the whole song and tempo changes
    // are ignored.
    if (division.ticksPerQuarter == 0) {
        const double framesPerSecond = division.framesPerSecond == 29 ? 29.97 : division.framesPerSecond;
        unitsPerSecond_ = framesPerSecond * division.ticksPerFrame;
        segments_.push_back(Segment{0, 0.0, 1.0});
        return;
    }
    unitsPerSecond_ = 1e6 * division.ticksPerQuarter;
    // Until a tempo event says otherwise, a quarter note lasts 500000 microseconds. At 480 ticks
    // per quarter, 960 ticks make 960 * 500000 = 480000000 units, and divided by 480000000 units
    // per second that is 1 second.
    segments_.push_back(Segment{0, 0.0, 500000.0});
    for (const TempoChange& change : song.tempoChanges) {
        const Segment& last = segments_.back();
        // Each segment starts with the units summed up to its tick, so a lookup needs one segment
        // only. The unsigned subtraction relies on the changes being sorted.
        const Segment next{change.tick, last.units + static_cast<double>(change.tick - last.tick) * last.unitsPerTick,
                           static_cast<double>(change.microsecondsPerQuarter)};
        if (change.tick == last.tick) {
            segments_.back() = next;  // of several changes at one tick, the last holds
        } else {
            segments_.push_back(next);
        }
    }
}

// Finds the last segment that starts at or before the tick. The first one starts at tick 0, so
// there is always one to step back to.
double TempoMap::secondsAt(uint64_t tick) const {
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                        [](uint64_t value, const Segment& segment) { return value < segment.tick; });
    const Segment& segment = *(after - 1);
    return (segment.units + static_cast<double>(tick - segment.tick) * segment.unitsPerTick) / unitsPerSecond_;
}

// The inverse of secondsAt, rounded to the nearest tick. Negative times fall before the first
// segment and are held at tick 0.
uint64_t TempoMap::tickAt(double seconds) const {
    const double units = seconds * unitsPerSecond_;
    const auto after =
        std::upper_bound(segments_.begin(), segments_.end(), units,
                         [](double value, const Segment& segment) { return value < segment.units; });
    const Segment& segment = after == segments_.begin() ? segments_.front() : *(after - 1);
    if (segment.unitsPerTick == 0.0) {
        return segment.tick;  // a tempo of 0 stops the clock at its tick
    }
    const double ticks = std::max(0.0, (units - segment.units) / segment.unitsPerTick);
    return segment.tick + static_cast<uint64_t>(std::llround(ticks));
}

// The result runs parallel to song.messages: entry i is the time of message i.
std::vector<double> messageSeconds(const Song& song) {
    const TempoMap tempoMap(song);
    std::vector<double> seconds;
    seconds.reserve(song.messages.size());
    for (const TimedMessage& timed : song.messages) {
        seconds.push_back(tempoMap.secondsAt(timed.tick));
    }
    return seconds;
}

}  // namespace vargo::smf
