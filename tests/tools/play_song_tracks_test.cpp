// What vargo play --kicks-from writes of the song: every track, or those
// --drop-track leaves, with the player's track after them or in the place
// of --replace-track's; cut one beat after the last kick with --kicks.
#include "command_fixture.h"

#include <algorithm>

namespace {

using vargo::smf::TimedMessage;

// Makes one MTrk chunk by writing a whole one-track file and cutting off its header: 4 bytes of
// MThd, 4 of length and 6 of data make 14. The end tick is first raised to that of the last
// message, which relies on the messages being in tick order.
std::string trackBytes(vargo::smf::TrackToWrite track) {
    track.endTick = std::max(track.endTick, track.messages.empty() ? 0 : track.messages.back().tick);
    return vargo::smf::writeSong(track).substr(14);
}

// 480 ticks per quarter note at 120 bpm, 60 bpm from tick 1920. Track 2
// plays the melody on channel 2 with program 5; track 3 the drums, a kick
// every beat and a crash cymbal that rings to tick 1900.
std::string threeTrackSong() {
    vargo::smf::TrackToWrite tempo;
    tempo.name = "Tempo";
    // The change at tick 1920 sets 1000000 microseconds per quarter note, which is 60 bpm. The
    // tempo at the start comes from the field left at its default here, so the song has two tempo
    // changes in all.
    tempo.tempoChanges = {{1920, 1000000, 0}};
    tempo.endTick = 1920;
    vargo::smf::TrackToWrite melody;
    melody.name = "Melody 1";
    // Without this the track would write a tempo of its own, and the tests that count the song's
    // tempo changes would find more than the two of the first track.
    melody.microsecondsPerQuarter = std::nullopt;
    melody.messages = {at(0, 0xC1, 5), at(0, 0x91, 72, 90), at(960, 0x81, 72, 0), at(960, 0x91, 74, 90),
                       at(3840, 0x81, 74, 0)};
    vargo::smf::TrackToWrite drums;
    drums.name = "Drums";
    drums.microsecondsPerQuarter = std::nullopt;
    drums.messages = {at(0, 0x99, 49, 100)};
    for (uint64_t beat = 0; beat < 6; ++beat) {
        // The kicks land at ticks 0, 480, 960, 1440, 1921 and 2400. The fifth is moved one tick,
        // past the tempo change at 1920.
        drums.messages.push_back(at(beat * 480 + (beat == 4 ? 1 : 0), 0x99, 36, 100));
    }
    // Index 0 is the crash and 1 to 4 are the kicks up to tick 1440, so position 5 puts the
    // release at 1900 before the kick at 1921 and keeps the messages in tick order.
    drums.messages.insert(drums.messages.begin() + 5, at(1900, 0x89, 49, 0));
    // The header says format 1, three tracks and 0x01E0, or 480, ticks per quarter note. The
    // length 14 is passed because the zero bytes would otherwise end the string. The order of the
    // chunks sets the track numbers the options use.
    return std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x03\x01\xE0", 14) + trackBytes(tempo) +
           trackBytes(melody) + trackBytes(drums);
}

struct Written {
    vargo::smf::Song song;
    // The index counts from 0 while the command's options count tracks from 1, so track(1) is what
    // --replace-track 2 names. The messages keep the order they have in the song.
    std::vector<TimedMessage> track(int index) const {
        std::vector<TimedMessage> messages;
        for (const TimedMessage& timed : song.messages) {
            if (timed.track == index) {
                messages.push_back(timed);
            }
        }
        return messages;
    }
};

class SongTracksTest : public CommandTest {
protected:
    // Writes the song and the notes afresh for each run, then puts the case's options after the
    // common ones. The result is in out.mid, which written() reads, so a test checks the status
    // between the two calls.
    tool_tests::ProgramRun play(std::vector<std::string> options) {
        writeFile("song.mid", threeTrackSong());
        writeFile("notes.vargo", "\x3C\x3E\x40");
        std::vector<std::string> arguments = {"play",     "notes.vargo", "--kicks-from", "song.mid",
                                              "-o",       "out.mid",     "--player",     playerPath(),
                                              "--next-noteoff", "2"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return tool_tests::runVargo(arguments);
    }
    Written written() {
        Written file;
        std::string error;
        // An ASSERT can't be used in a function that returns a value, so a failed read is reported
        // and the test goes on with whatever was read.
        EXPECT_TRUE(vargo::smf::readSong(fileBytes("out.mid"), file.song, error)) << error;
        return file;
    }
};

TEST_F(SongTracksTest, ThePlayersTrackTakesTheReplacedTracksPlaceNameProgramAndChannel) {
    const tool_tests::ProgramRun run = play({"--replace-track", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("out.mid: 2 tracks of song.mid and in the place of its track 2 (Melody 1) one of "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("--replace-track 2: the player plays on channel 2 (pin value 1), that of the notes of "
                           "track 2 (Melody 1)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "") << "the replaced melody no longer shares the player's channel";
    const Written file = written();
    // The count stays at three because the player's track takes a place instead of adding one.
    ASSERT_EQ(file.song.trackCount, 3);
    EXPECT_EQ(file.song.trackNames, std::vector<std::string>({"Tempo", "Melody 1", "Drums"}));
    const std::vector<TimedMessage> player = file.track(1);
    // Stops the test before the two indexed reads below could run past the end.
    ASSERT_GE(player.size(), 2u);
    EXPECT_EQ(player[0].tick, 0u);
    // The low four bits of a status byte hold the channel less one, so 0xC1 is a program change on
    // channel 2. It has a single data byte, hence the 0 for the second.
    EXPECT_EQ(player[0].message, (vargo::ChannelMessage{0xC1, 5, 0})) << "the replaced track's program";
    EXPECT_EQ(player[1].message, (vargo::ChannelMessage{0x91, 60, 55}));
    for (const TimedMessage& timed : player) {
        // The player's notes are 60, 62 and 64, so a 72 could come only from the melody.
        EXPECT_NE(timed.message.data1, 72) << "the replaced melody's notes are gone";
    }
}

TEST_F(SongTracksTest, ADroppedTrackIsLeftOutAndItsTempoChangesKept) {
    const tool_tests::ProgramRun run = play({"--drop-track", "1", "--drop-track", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("out.mid: 1 track of song.mid (tracks 1, 2 left out) and one more of "), std::string::npos)
        << run.out;
    const Written file = written();
    EXPECT_EQ(file.song.trackNames, std::vector<std::string>({"Drums", "VARGO_PLAY_KICK_from_to"}));
    // Track 1 held both tempo changes and is dropped, so they have to turn up in another track, or
    // the drums would play at the wrong speed.
    ASSERT_EQ(file.song.tempoChanges.size(), 2u) << "the song keeps its time in the player's track";
    EXPECT_EQ(file.song.tempoChanges[1].tick, 1920u);
    EXPECT_EQ(file.song.tempoChanges[1].microsecondsPerQuarter, 1000000u);
    for (const TimedMessage& timed : file.song.messages) {
        // channel() counts from 0, so 1 is the melody's channel 2. The player stays on channel 1,
        // which is 0 here.
        EXPECT_NE(timed.message.channel(), 1) << "no message of the melody";
    }
}

TEST_F(SongTracksTest, CountedKicksEndEveryTrackOneBeatAfterTheLastKick) {
    // The second kick's block starts just after tick 480: the file ends a
    // beat later, at about 960.
    const tool_tests::ProgramRun run = play({"--kicks", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The second kick at about tick 481 plus a beat of 480 gives 961, and at 120 bpm 960 ticks
    // last one second, so the end is at 1.001 s.
    EXPECT_NE(run.out.find("every track ends at 1.001 s, one beat after the last kick"), std::string::npos)
        << run.out;
    const Written file = written();
    const uint64_t end = file.song.endTick;
    // The range leaves room for the block in which the second kick falls, which needn't start
    // exactly on a tick.
    EXPECT_GE(end, 960u);
    EXPECT_LE(end, 962u);
    EXPECT_EQ(file.song.trackNames, std::vector<std::string>({"Tempo", "Melody 1", "Drums", "VARGO_PLAY_KICK_from_to"}));
    // The tempo at the start is left; the one at tick 1920 lies past the end.
    EXPECT_EQ(file.song.tempoChanges.size(), 1u) << "the tempo change after the cut is gone";
    for (const TimedMessage& timed : file.song.messages) {
        EXPECT_LE(timed.tick, end);
    }
    // What sounds at the cut is released there: the melody's second note,
    // the crash cymbal.
    const std::vector<TimedMessage> melody = file.track(1);
    EXPECT_EQ(melody.back().tick, end);
    // In the song this note runs from tick 960 to 3840, so its note-off has to be moved forward to
    // the cut.
    EXPECT_EQ(melody.back().message, (vargo::ChannelMessage{0x81, 74, 0}));
    const std::vector<TimedMessage> drums = file.track(2);
    // The crash's own release at tick 1900 is past the cut as well. The whole track is searched,
    // so the test doesn't depend on where among the messages at the end the release stands.
    const bool crashReleased = std::any_of(drums.begin(), drums.end(), [end](const TimedMessage& timed) {
        return timed.tick == end && timed.message == vargo::ChannelMessage{0x89, 49, 0};
    });
    EXPECT_TRUE(crashReleased);
}

TEST_F(SongTracksTest, TracksThatAreNotThereAreRefused) {
    writeSong("format0.mid", {at(0, 0x99, 36, 100), at(480, 0x99, 36, 100)});
    // The song has three tracks, so 4 and 0 are the nearest numbers outside the range on either
    // side. The other two cases use valid numbers that clash with another option or with
    // themselves.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--drop-track", "4"}, "--drop-track: 4 is outside the range 1 to 3 of the tracks of song.mid"},
        {{"--replace-track", "0"}, "--replace-track: 0 is outside the range 1 to 3"},
        {{"--replace-track", "2", "--drop-track", "2"}, "--drop-track: 2 is the track --replace-track replaces"},
        {{"--drop-track", "3", "--drop-track", "3"}, "--drop-track: 3 is named twice"},
    };
    for (const auto& [options, message] : cases) {
        const tool_tests::ProgramRun run = play(options);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // No run in this test is meant to write out.mid, so its absence shows that the options are
        // refused before any output is made.
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.mid")));
    }
    // Calls the program directly because play() takes its kicks from song.mid. Track 1 does exist
    // in this file, so it is the format that causes the refusal, not the range.
    const tool_tests::ProgramRun format0 =
        tool_tests::runVargo({"play", "notes.vargo", "--kicks-from", "format0.mid", "-o", "out.mid", "--player",
                              playerPath(), "--drop-track", "1"});
    EXPECT_NE(format0.err.find("--drop-track: format0.mid is a format 0 file: its one track holds the whole song"),
              std::string::npos)
        << format0.err;
}

}  // namespace
