// The Standard MIDI File reader and writer, above all the reader's refusal
// of files that are cut short or malformed.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "standard_midi_file.h"

namespace {

using vargo::ChannelMessage;
using namespace vargo::smf;

// Emits the lowest `width` bytes of the value, highest first: bigEndian(480, 2) gives 0x01 0xE0.
// Bits above the width are dropped silently. `shift` has to be signed, because the loop ends when
// it falls below zero.
std::string bigEndian(uint32_t value, int width) {
    std::string bytes;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFFu);
    }
    return bytes;
}

// Gives 14 bytes: tag, length 6 and three 16-bit fields. A division with its top bit set means
// timecode instead of ticks per quarter note: in 0xE728 the upper byte is -25 as a signed number,
// for 25 frames, and 0x28 is 40 ticks per frame.
std::string header(uint32_t format, uint32_t tracks, uint32_t division = 480) {
    return "MThd" + bigEndian(6, 4) + bigEndian(format, 2) + bigEndian(tracks, 2) + bigEndian(division, 2);
}

// The length counts the body without the tag and the length field. It is right by construction, so
// tests that need a false length join the parts by hand.
std::string chunk(const std::string& tag, const std::string& body) { return tag + bigEndian(static_cast<uint32_t>(body.size()), 4) + body; }

std::string track(const std::string& events) { return chunk("MTrk", events); }

// Delta time 0 followed by the end-of-track meta event. The length of 4 is passed because the
// bytes begin with a zero, at which a plain C string would end.
const std::string endOfTrack("\x00\xFF\x2F\x00", 4);

Song read(const std::string& bytes) {
    Song song;
    std::string error;
    // A failed read is reported but does not stop the test, since a function that returns a value
    // cannot use ASSERT. The caller then goes on with whatever the reader left in the song.
    EXPECT_TRUE(readSong(bytes, song, error)) << error;
    return song;
}

// Reduces a song to what the order tests compare. `data1` is the note number for note-ons and
// note-offs alike, so a note's end shows up as a second entry with the same number.
std::vector<std::pair<uint64_t, int>> ticksAndNotes(const Song& song) {
    std::vector<std::pair<uint64_t, int>> result;
    for (const TimedMessage& timed : song.messages) {
        result.emplace_back(timed.tick, timed.message.data1);
    }
    return result;
}

TEST(StandardMidiFile, WrittenFilesReadBackAsWritten) {
    TrackToWrite written;
    written.ticksPerQuarter = 96;
    written.microsecondsPerQuarter = 400000;
    // The gaps between these ticks sit at the edges of the variable-length delta encoding: 127 is
    // the last to fit one byte, 128 the first to need two, 16384 the first to need three, and the
    // last gap is exactly maxDeltaTicks, since 16384 + 255 is 16639. The program change among them
    // has one data byte and the other messages two.
    written.messages = {{0, {0x90, 60, 100}}, {0, {0xC3, 5, 0}}, {127, {0x80, 60, 64}},
                        {128 + 127, {0xE1, 0, 64}}, {16384 + 255, {0x9F, 127, 1}}, {maxDeltaTicks + 16639, {0x8F, 127, 0}}};
    written.endTick = maxDeltaTicks + 16639 + 10;
    const Song song = read(writeSong(written));
    EXPECT_EQ(song.format, 0);
    EXPECT_EQ(song.trackCount, 1);
    EXPECT_EQ(song.division.ticksPerQuarter, 96);
    ASSERT_EQ(song.tempoChanges.size(), 1u);
    EXPECT_EQ(song.tempoChanges[0].microsecondsPerQuarter, 400000u);
    // The loop below indexes both lists by the written count, so a differing size has to stop the
    // test here.
    ASSERT_EQ(song.messages.size(), written.messages.size());
    for (size_t i = 0; i < written.messages.size(); ++i) {
        EXPECT_EQ(song.messages[i].tick, written.messages[i].tick) << i;
        EXPECT_EQ(song.messages[i].message, written.messages[i].message) << i;
    }
}

TEST(StandardMidiFile, WriterRefusesGapsAFileCannotExpress) {
    TrackToWrite written;
    // The gap before the first message counts from tick 0, so one message is enough to go one tick
    // over the limit.
    written.messages = {{maxDeltaTicks + 1, {0x90, 60, 100}}};
    EXPECT_THROW(writeSong(written), std::length_error);
}

TEST(StandardMidiFile, RunningStatusCarriesAcrossMetaAndSystemExclusiveEvents) {
    // Deltas 0, 16, 5 and 1 place the notes at ticks 0, 16, 21 and 22. The last three leave out
    // their status byte and rely on the first 0x90, across the text event and the system-exclusive
    // event. "abc" is a separate literal because its letters are hex digits and would otherwise
    // join the escape before them.
    const std::string events = std::string("\x00\x90\x3C\x64", 4) + std::string("\x10\x3C\x00", 3) +
                               std::string("\x00\xFF\x01\x03" "abc", 7) + std::string("\x05\x3E\x50", 3) +
                               std::string("\x00\xF0\x02\x7E\xF7", 5) + std::string("\x01\x40\x00", 3) + endOfTrack;
    const Song song = read(header(0, 1) + track(events));
    const std::vector<std::pair<uint64_t, int>> expected = {{0, 60}, {16, 60}, {21, 62}, {22, 64}};
    EXPECT_EQ(ticksAndNotes(song), expected);
    // A note-on with velocity 0 is kept as it stands in the file and not turned into a note-off.
    EXPECT_EQ(song.messages[1].message, (ChannelMessage{0x90, 60, 0}));
}

TEST(StandardMidiFile, TracksAreMergedInTimeOrderKeepingTrackOrderAtEqualTicks) {
    // 0x64 is 100 and 0x32 is 50, so the first track has notes 1 and 2 at ticks 0 and 100, the
    // second has notes 3 and 4 at 50 and 100. At tick 100 both have a note, and the one from the
    // earlier track must come first.
    const std::string first = std::string("\x00\x90\x01\x40" "\x64\x90\x02\x40", 8) + endOfTrack;
    const std::string second = std::string("\x32\x90\x03\x40" "\x32\x90\x04\x40", 8) + endOfTrack;
    const std::string unknownChunk = chunk("XFIR", "ignored");
    // The header declares two tracks although three chunks follow it: a chunk with an unknown tag
    // is skipped and does not count as a track.
    const Song song = read(header(1, 2) + track(first) + unknownChunk + track(second));
    const std::vector<std::pair<uint64_t, int>> expected = {{0, 1}, {50, 3}, {100, 2}, {100, 4}};
    EXPECT_EQ(ticksAndNotes(song), expected);
}

TEST(StandardMidiFile, ATrackMayEndWithoutEndOfTrackAndNothingAfterItCounts) {
    const Song withoutEnd = read(header(0, 1) + track(std::string("\x00\x90\x3C\x64", 4)));
    EXPECT_EQ(withoutEnd.messages.size(), 1u);
    // The trailing bytes lie inside the chunk's stated length, so the chunk is well formed;
    // reading its events stops at the end-of-track event.
    const Song withTrailingBytes = read(header(0, 1) + track(endOfTrack + "garbage"));
    EXPECT_TRUE(withTrailingBytes.messages.empty());
}

TEST(StandardMidiFile, SecondsFollowTheTempoMapOrTheTimecode) {
    // Notes at 0, 480 and 960, the tempo going from 500000 to 250000 at 480.
    const std::string events = std::string("\x00\x90\x3C\x40" "\x83\x60\xFF\x51\x03\x03\xD0\x90" "\x00\x3E\x40"
                                           "\x83\x60\x40\x40", 19) +
                               endOfTrack;
    // 0x83 0x60 is 3 * 128 + 96, or 480 ticks. No tempo event comes before the first quarter note,
    // so it runs at the default of 500000 microseconds and lasts 0.5 s; the next one, at 250000,
    // adds 0.25 s.
    const Song metrical = read(header(0, 1, 480) + track(events));
    EXPECT_EQ(messageSeconds(metrical), (std::vector<double>{0.0, 0.5, 0.75}));
    // 0x87 0x68 is 7 * 128 + 104, or 1000 ticks. At 25 * 40 ticks per second this is one second,
    // with no tempo involved.
    const std::string frames = std::string("\x87\x68\x90\x3C\x40", 5) + endOfTrack;  // at tick 1000
    const Song timecode = read(header(0, 1, 0xE728) + track(frames));               // 25 frames of 40 ticks
    EXPECT_EQ(messageSeconds(timecode), (std::vector<double>{1.0}));
}

// One faulty file. `error` is a fragment that the reader's message must contain, so the wording
// around it may change without touching the table.
struct MalformedFile {
    const char* name;
    std::string bytes;
    const char* error;
};

const std::vector<MalformedFile>& malformedFiles() {
    // The claims of 4294967295 bytes must be compared with what remains without wrapping or
    // turning negative. The faulty timecode division 0xE928 has -23 in its upper byte, hence 23
    // frames. The system-exclusive length 0x8F 0xFF 0xFF 0x7F carries seven bits in each byte: 15
    // * 2097152 + 2097151 is 33554431. The unprintable tag is found at byte 14 because the header
    // takes up bytes 0 to 13.
    static const std::vector<MalformedFile> files = {
        {"Empty", "", "does not begin with an MThd header"},
        {"OtherFormat", "RIFF\x04\x00\x00\x00WAVE", "does not begin with an MThd header"},
        {"ShortHeaderChunk", "MThd" + bigEndian(4, 4) + bigEndian(0, 4), "header chunk is cut short"},
        {"HeaderCutShort", "MThd" + bigEndian(6, 4) + bigEndian(0, 2), "claims 6 bytes"},
        {"HeaderClaimsTooMuch", "MThd" + bigEndian(0xFFFFFFFFu, 4) + std::string(6, '\0'), "claims 4294967295 bytes"},
        {"UnknownFormat", header(3, 1) + track(endOfTrack), "unknown MIDI file format 3"},
        {"FormatTwo", header(2, 1) + track(endOfTrack), "format 2"},
        {"NoTracks", header(1, 0), "declares no tracks"},
        {"FormatZeroWithTwoTracks", header(0, 2) + track(endOfTrack) + track(endOfTrack), "must hold one track"},
        {"ZeroTicksPerQuarter", header(0, 1, 0) + track(endOfTrack), "0 ticks per quarter note"},
        {"UnknownTimecode", header(0, 1, 0xE928) + track(endOfTrack), "23 timecode frames"},
        {"ZeroTicksPerFrame", header(0, 1, 0xE700) + track(endOfTrack), "0 ticks per timecode frame"},
        {"MissingTrack", header(1, 2) + track(endOfTrack), "ends after 1 of the 2 tracks"},
        {"TrackClaimsTooMuch", header(0, 1) + "MTrk" + bigEndian(0xFFFFFFFFu, 4) + endOfTrack, "claims 4294967295"},
        // A tag that would clear the terminal vargo prints the fault on.
        {"UnprintableChunkTag", header(0, 1) + "\x1B[2J" + bigEndian(100, 4),
         "the chunk tagged 0x1B 0x5B 0x32 0x4A at byte 14 claims 100 bytes"},
        {"DeltaLongerThanFourBytes", header(0, 1) + track("\x81\x81\x81\x81\x01\x90\x3C\x40"), "longer than four bytes"},
        {"TrackEndsInsideDelta", header(0, 1) + track("\x81"), "ends inside a delta time"},
        {"TrackEndsAfterDelta", header(0, 1) + track(std::string("\x00", 1)), "without its event"},
        {"DataWithoutStatus", header(0, 1) + track(std::string("\x00\x3C\x40", 3)), "no status byte before it"},
        {"NoteOnCutShort", header(0, 1) + track(std::string("\x00\x90\x3C", 3)), "ends inside a note-on message"},
        {"StatusInsideMessage", header(0, 1) + track(std::string("\x00\x90\x3C\x90", 4)), "data byte expected"},
        {"MetaRunsPastTrack", header(0, 1) + track(std::string("\x00\xFF\x01\x7F" "ab", 6)), "meta event of 127 bytes"},
        {"MetaCutShort", header(0, 1) + track(std::string("\x00\xFF", 2)), "ends inside a meta event"},
        {"SysExRunsPastTrack", header(0, 1) + track(std::string("\x00\xF0\x8F\xFF\xFF\x7F\x7E", 7)),
         "system-exclusive event of 33554431 bytes"},
        {"ShortTempo", header(0, 1) + track(std::string("\x00\xFF\x51\x02\x07\xA1", 6)), "tempo event of 2 bytes"},
        {"SystemCommonStatus", header(0, 1) + track(std::string("\x00\xF1\x10", 3)), "status byte 0xF1"},
    };
    // The table is built on the first call and kept until the program ends, so the reference stays
    // valid.
    return files;
}

// Faults are printed on the user's terminal, whatever bytes the file holds.
bool printable(const std::string& text) {
    // Both ends of the range count as printable. Tabs, line ends and bytes above 0x7E do not,
    // whether char is signed or not. Empty text passes, so this check alone does not show that a
    // message was given.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

TEST(StandardMidiFile, MalformedFilesAreRefusedWithTheirFault) {
    for (const MalformedFile& file : malformedFiles()) {
        Song song;
        std::string error;
        EXPECT_FALSE(readSong(file.bytes, song, error)) << file.name;
        // An empty message fails here, since no fragment can be found in it.
        EXPECT_NE(error.find(file.error), std::string::npos) << file.name << ": " << error;
        EXPECT_TRUE(printable(error)) << file.name << ": " << error;
    }
}

TEST(StandardMidiFile, EveryCutOfAValidFileIsRefused) {
    // Each chunk states its length and the header asks for two tracks, so a cut anywhere leaves
    // either a chunk shorter than its claim or too few tracks. A mere missing end-of-track event
    // would not be enough, as the reader accepts that when the chunk length agrees.
    const std::string whole = header(1, 2) +
                              track(std::string("\x00\xFF\x51\x03\x07\xA1\x20" "\x00\x90\x3C\x40" "\x60\x3C\x00", 14) +
                                    endOfTrack) +
                              track(std::string("\x00\xF0\x01\xF7" "\x10\xB0\x07\x64", 8) + endOfTrack);
    // Shows that the uncut bytes are accepted. Otherwise the loop below would also pass for a file
    // refused for some other reason.
    read(whole);
    for (size_t length = 0; length < whole.size(); ++length) {
        Song song;
        std::string error;
        EXPECT_FALSE(readSong(whole.substr(0, length), song, error)) << "cut at " << length;
        EXPECT_FALSE(error.empty()) << "cut at " << length;
    }
}

TEST(StandardMidiFile, ATrackAddedToASongLeavesItsTracksByteForByte) {
    // Two tracks, running status, a system-exclusive event and an unknown
    // chunk between them, at 96 ticks per quarter note.
    const std::string first = track(std::string("\x00\xFF\x51\x03\x07\xA1\x20" "\x00\x99\x24\x64" "\x60\x24\x00", 14) +
                                    std::string("\x81\x00\xFF\x2F\x00", 5));
    const std::string second = track(std::string("\x00\xF0\x01\xF7" "\x30\x90\x3C\x40", 8) + endOfTrack);
    const Song song = read(header(1, 2, 96) + first + chunk("XFIR", "ignored") + second);
    // The chunks are kept whole, with tag and length. The unknown chunk between them is not among
    // them.
    EXPECT_EQ(song.trackChunks, (std::vector<std::string>{first, second}));
    // The song ends with its longest track. The first track's last message is at 96 and its
    // end-of-track event comes 128 ticks later (0x81 0x00); the second track ends at 48.
    EXPECT_EQ(song.endTick, 96u + 128u);

    TrackToWrite added;
    // Without a tempo the added track carries no tempo event, which would otherwise become a
    // second entry in the merged tempo map.
    added.microsecondsPerQuarter = std::nullopt;
    added.name = "player";
    added.messages = {{24, {0x90, 67, 55}}, {72, {0x80, 67, 55}}};
    added.endTick = 100;
    const std::string written = writeSongWithTrack(song, added);
    // Only the track count in the header differs, 3 instead of 2.
    EXPECT_EQ(written.substr(0, 14), header(1, 3, 96));
    // The song's own tracks follow the 14 header bytes directly, so the new track goes to the end
    // and the unknown chunk is left out.
    EXPECT_EQ(written.substr(14, first.size() + second.size()), first + second);
    const Song again = read(written);
    EXPECT_EQ(again.trackCount, 3);
    EXPECT_EQ(again.division.ticksPerQuarter, 96);
    ASSERT_EQ(again.tempoChanges.size(), 1u) << "the added track leaves the tempo map to the song";
    // The added track ends at 100, before the song's own end at 224, and so does not move it.
    EXPECT_EQ(again.endTick, 224u);
    const std::vector<std::pair<uint64_t, int>> expected = {{0, 36}, {24, 67}, {48, 60}, {72, 67}, {96, 36}};
    EXPECT_EQ(ticksAndNotes(again), expected);
    // The track name is meta event 3, with its length of 6 before the text.
    EXPECT_NE(written.find("\xFF\x03\x06player"), std::string::npos);

    const Song timecode = read(header(0, 1, 0xE728) + track(endOfTrack));
    // Bytes 12 and 13 are the header's division field. They must carry the timecode through
    // unchanged and not the added track's ticks per quarter note.
    EXPECT_EQ(writeSongWithTrack(timecode, added).substr(12, 2), "\xE7\x28") << "the song's resolution is kept";
}

TEST(StandardMidiFile, TheTempoMapTurnsTicksIntoSecondsAndBack) {
    // 120 bpm to tick 480, then 240 bpm, then two changes at tick 960 of
    // which the second (60 bpm) holds.
    const std::string events = std::string("\x83\x60\xFF\x51\x03\x03\xD0\x90" "\x83\x60\xFF\x51\x03\x07\xA1\x20"
                                           "\x00\xFF\x51\x03\x0F\x42\x40", 23) +
                               endOfTrack;
    const Song song = read(header(0, 1, 480) + track(events));
    const TempoMap tempoMap(song);
    // The points cover both changes, a place between them and the open stretch after the last.
    // Tick 720 is 0.5 + 240 * 0.25 / 480, or 0.625 s. Tick 4800 lies 3840 ticks past the last
    // change, eight quarter notes of one second each, which gives 0.75 + 8.
    const std::pair<uint64_t, double> points[] = {{0, 0.0}, {240, 0.25}, {480, 0.5}, {720, 0.625},
                                                  {960, 0.75}, {1440, 1.75}, {4800, 8.75}};
    for (const auto& [tick, seconds] : points) {
        EXPECT_DOUBLE_EQ(tempoMap.secondsAt(tick), seconds) << tick;
        EXPECT_EQ(tempoMap.tickAt(seconds), tick) << seconds;
    }
    // Past tick 480 a tick lasts 0.25 / 480, or 1/1920 s. Four tenths of a tick must round down to
    // 480, and six tenths, below, up to 481.
    EXPECT_EQ(tempoMap.tickAt(0.5 + 1.0 / 1920.0 * 0.4), 480u) << "to the nearest tick";
    EXPECT_EQ(tempoMap.tickAt(0.5 + 1.0 / 1920.0 * 0.6), 481u) << "to the nearest tick";

    const Song timecode = read(header(0, 1, 0xE728) + track(endOfTrack));  // 25 frames of 40 ticks
    // 25 frames of 40 ticks make 1000 ticks per second, so tick 1500 is at 1.5 s.
    EXPECT_DOUBLE_EQ(TempoMap(timecode).secondsAt(1500), 1.5);
    EXPECT_EQ(TempoMap(timecode).tickAt(1.5), 1500u);
}

}  // namespace
