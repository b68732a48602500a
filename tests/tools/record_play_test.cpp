// vargo record and vargo play, driving the real module files.
#include "command_fixture.h"

namespace {

using tool_tests::runVargo;
using vargo::smf::TimedMessage;

// Note-ons on several channels between note-offs, controllers, program
// changes and pitch bends, with two note-ons of velocity 0.
std::vector<TimedMessage> busySong() {
    // Seven messages have a note-on status, for the notes 60, 64, 64, 67, 67, 10 and 26. The
    // second 64 and the second 67 have velocity 0, which MIDI treats as a note-off. The note-on of
    // 67 with velocity 1 is the quietest that still counts as a note.
    return {at(0, 0xC0, 5),        at(0, 0x90, 60, 90),   at(0, 0xB0, 7, 100),  at(240, 0x80, 60, 64),
            at(240, 0x93, 64, 70), at(480, 0x93, 64, 0),  at(480, 0xE3, 0, 64), at(480, 0x9F, 67, 1),
            at(960, 0x9F, 67, 0),  at(960, 0x91, 10, 50), at(1440, 0x81, 10, 0), at(1440, 0x90, 26, 127)};
}

TEST_F(CommandTest, RecordWritesTheNoteNumberOfEveryNoteOnInTimeOrder) {
    struct Case {
        std::vector<std::string> extra;
        std::string notes;
        // Whether the error output should mention --zero-velocity-as-note-off, which it does when
        // note-ons of velocity 0 were recorded as notes.
        bool warns;
    };
    const Case cases[] = {
        {{}, std::string("\x3C\x40\x40\x43\x43\x0A\x1A", 7), true},
        {{"--zero-velocity-as-note-off"}, std::string("\x3C\x40\x43\x0A\x1A", 5), false},
    };
    writeSong("song.mid", busySong());
    for (const Case& test : cases) {
        // Recording appends to a file that is already there, so the first case's notes would
        // otherwise stand before those of the second.
        std::filesystem::remove(folder.file("notes.vargo"));
        std::vector<std::string> arguments = {"record", "song.mid", "-o", "notes.vargo", "--recorder", recorderPath()};
        arguments.insert(arguments.end(), test.extra.begin(), test.extra.end());
        const tool_tests::ProgramRun run = runVargo(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fileBytes("notes.vargo"), test.notes);
        EXPECT_NE(run.out.find(std::to_string(test.notes.size()) + " notes recorded"), std::string::npos) << run.out;
        // Compares two truth values, so the test fails both when the warning is missing and when
        // it appears though the option was given.
        EXPECT_EQ(run.err.find("--zero-velocity-as-note-off") != std::string::npos, test.warns) << run.err;
    }
}

TEST_F(CommandTest, RecordReadsEveryTrackOfAFormatOneFileAndAppendsLikeTheRecorder) {
    // Format 1, two tracks, 480 ticks per quarter note. The lengths passed to these strings keep
    // their zero bytes, at the first of which a plain literal would end.
    const std::string header("MThd\x00\x00\x00\x06\x00\x01\x00\x02\x01\xE0", 14);
    // Track 1 uses running status; track 2 falls between its notes.
    const std::string first("MTrk\x00\x00\x00\x0C\x00\x90\x3C\x40\x83\x60\x3E\x40\x00\xFF\x2F\x00", 20);
    // The delta time 0x81 0x70 is 1 * 128 + 112 = 240 ticks, between the first track's notes at 0
    // and 480 (0x83 0x60 is 3 * 128 + 96). The chunk length 0x0D counts the 13 bytes after it and
    // has to change with them.
    const std::string second("MTrk\x00\x00\x00\x0D\x81\x70\x91\x41\x40\x00\x81\x41\x00\x00\xFF\x2F\x00", 21);
    writeFile("song.mid", header + first + second);
    writeFile("notes.vargo", "AB");
    const tool_tests::ProgramRun run =
        runVargo({"record", "song.mid", "-o", "notes.vargo", "--recorder", recorderPath()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The bytes already in the file stay in front. The notes follow by time and not by track: 0x3C
    // at tick 0, 0x41 at 240 from the second track, 0x3E at 480. Together with the two old bytes
    // they make the five notes reported.
    EXPECT_EQ(fileBytes("notes.vargo"), "AB\x3C\x41\x3E");
    EXPECT_NE(run.out.find("5 notes in the file"), std::string::npos) << run.out;
    // Nothing but the input and the recording may be left in the folder after the run.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"notes.vargo", "song.mid"}));
}

// One run of the player: the options added to the common ones and the complete list of messages
// the written file must hold, in file order.
struct PlayCase {
    const char* name;
    std::vector<std::string> options;
    // Expected messages as tick, status, note; every velocity is `velocity`.
    std::vector<std::array<int, 3>> messages;
    int velocity;
};

// At 480 ticks a beat, kick n falls on tick 480 * n, counted from 0. With --next-noteoff 2 a note
// ends at the following kick, with 1 at its own. The loop case has no such option, so its notes
// sound until one beat after the last kick, 6 * 480 = 2880, and end there by rising note number.
// Its steps run 0, 1, 2, 1, 2, 1: step 0 plays once, then the range from 1 to 2 repeats, which
// gives 60, 62, 64, 62, 64, 62.
const PlayCase playCases[] = {
    {"NoteOffsOneKickLater",
     {"--next-noteoff", "2"},
     {{0, 0x90, 60}, {480, 0x90, 62}, {480, 0x80, 60}, {960, 0x90, 64}, {960, 0x80, 62}, {1440, 0x90, 65},
      {1440, 0x80, 64}, {1920, 0x80, 65}},
     55},
    {"HeldLastAsThePlayerLeftIt",
     {"--next-noteoff", "2", "--hold-last"},
     {{0, 0x90, 60}, {480, 0x90, 62}, {480, 0x80, 60}, {960, 0x90, 64}, {960, 0x80, 62}, {1440, 0x90, 65},
      {1440, 0x80, 64}},
     55},
    {"NoteOffsRightAfterTheirNotes",
     {"--next-noteoff", "1", "--channel", "4", "--velocity", "100", "--kicks", "2"},
     {{0, 0x93, 60}, {0, 0x83, 60}, {480, 0x93, 62}, {480, 0x83, 62}},
     100},
    {"LoopWithinTheStepRange",
     {"--loop", "--step-from", "1", "--step-to", "2", "--kicks", "6"},
     {{0, 0x90, 60}, {480, 0x90, 62}, {960, 0x90, 64}, {1440, 0x90, 62}, {1920, 0x90, 64}, {2400, 0x90, 62},
      {2880, 0x80, 60}, {2880, 0x80, 62}, {2880, 0x80, 62}, {2880, 0x80, 62}, {2880, 0x80, 64},
      {2880, 0x80, 64}},
     55},
};

TEST_F(CommandTest, PlayWritesEveryMessageThePlayerSendsAtTheTimeOfItsBlock) {
    writeFile("notes.vargo", "\x3C\x3E\x40\x41");
    for (const PlayCase& test : playCases) {
        // 24000 samples per beat are whole blocks, so every kick falls on its beat.
        std::vector<std::string> arguments = {"play", "notes.vargo", "-o", "out.mid", "--player", playerPath(),
                                              "--sample-rate", "48000"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        const tool_tests::ProgramRun run = runVargo(arguments);
        ASSERT_EQ(run.status, 0) << test.name << ": " << run.err;
        const std::vector<TimedMessage> written = readSong("out.mid");
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(written.size(), test.messages.size()) << test.name << "\n" << run.out;
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].tick, static_cast<uint64_t>(test.messages[i][0])) << test.name << " " << i;
            EXPECT_EQ(written[i].message.status, test.messages[i][1]) << test.name << " " << i;
            EXPECT_EQ(written[i].message.data1, test.messages[i][2]) << test.name << " " << i;
            // Holds for the note-offs too: they carry the velocity of the note-ons.
            EXPECT_EQ(written[i].message.data2, test.velocity) << test.name << " " << i;
        }
        // Four lines of the output are not message rows. Two more appear depending on the case,
        // one for notes ended by vargo and one for notes left sounding, so each is counted when
        // its text is found.
        EXPECT_EQ(tool_tests::lineCount(run.out), static_cast<int>(test.messages.size()) + 4 +
                                                      (run.out.find("vargo ended") != std::string::npos ? 1 : 0) +
                                                      (run.out.find("still sounding at the end") != std::string::npos ? 1 : 0))
            << run.out;
    }
}

// No --next-noteoff is given, so both notes are still sounding when the sequence ends and vargo
// has to end them itself.
TEST_F(CommandTest, PlayListsTimeKindChannelNoteAndVelocity) {
    writeFile("notes.vargo", "\x3C\x45");
    const tool_tests::ProgramRun run =
        runVargo({"play", "notes.vargo", "-o", "out.mid", "--player", playerPath(), "--channel", "10"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The kind column is as wide as note-off, its longest cell here, so the spaces in these
    // strings change with the messages listed.
    EXPECT_NE(run.out.find("time (s)  tick  kind      channel  name  note  velocity"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0.000     0     note-on   10       C4    60    55"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("note-on   10       A4    69    55"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the sequence played out"), std::string::npos) << run.out;
    // The second kick's block begins just after tick 480, and one beat more puts the end at about
    // tick 961, or 1.001 s at 120 bpm.
    EXPECT_NE(run.out.find("vargo ended 2 notes still sounding at 1.001 s, one beat after the last kick that played"), std::string::npos) << run.out;
}

// A track chunk as a format 0 file holds it; without a tempo unless given.
std::string trackChunk(const std::vector<TimedMessage>& messages, std::optional<uint32_t> tempo = std::nullopt) {
    vargo::smf::TrackToWrite track;
    // With no value the chunk carries no tempo, so it can be joined to a song whose tempo map is
    // in another track without adding to it.
    track.microsecondsPerQuarter = tempo;
    track.messages = messages;
    // Takes the last message as the latest, so the messages must be given in tick order. An empty
    // track ends at tick 0.
    track.endTick = messages.empty() ? 0 : messages.back().tick;
    // Drops the 14 bytes of the file header and keeps the track chunk.
    return vargo::smf::writeSong(track).substr(14);
}

// Three tracks at 480 ticks per quarter note: the tempo falls from 120 to
// 60 bpm at tick 960, so tick 1440 lies at 2 seconds. Drums on channel 10
// (status 0x99) kick at ticks 0, 480 and 1440; the note-on of velocity 0 at
// 240 ends a note, the one at 481 falls within two blocks of the kick
// before, the hi-hat (42) and the bass drum on channel 1 are no kicks.
const std::string drumSongHeader("MThd\x00\x00\x00\x06\x00\x01\x00\x03\x01\xE0", 14);
// 0x07A120 is 500000 microseconds per quarter note, or 120 bpm, and 0x0F4240 is 1000000, or 60
// bpm. The delta time 0x87 0x40 is 7 * 128 + 64 = 960 ticks. The chunk length 0x13 covers the 7 +
// 8 bytes of the two tempo events and the 4 of the end of track.
const std::string tempoTrack("MTrk\x00\x00\x00\x13" "\x00\xFF\x51\x03\x07\xA1\x20" "\x87\x40\xFF\x51\x03\x0F\x42\x40"
                             "\x00\xFF\x2F\x00", 27);
// Both 35 and 36 count as kicks. That makes four, at ticks 0, 480, 481 and 1440, of which the one
// at 481 is merged into the one before, so the player gets three.
const std::string drumTrack = trackChunk({at(0, 0x99, 36, 100), at(0, 0x99, 42, 80), at(240, 0x99, 36, 0),
                                          at(480, 0x99, 35, 100), at(481, 0x99, 36, 90), at(960, 0x89, 35, 0),
                                          at(1440, 0x99, 36, 100)});
// Has the same note number as a kick but on channel 1, so it steps the player only when
// --kick-channel 1 asks for it.
const std::string bassTrack = trackChunk({at(768, 0x90, 36, 100), at(900, 0x80, 36, 0)});

TEST_F(CommandTest, RecordTakesOneTrackOrOneChannelAndListsTheTracks) {
    vargo::smf::TrackToWrite bass;
    bass.name = "Bass";
    bass.messages = {at(0, 0xC1, 33), at(0, 0x91, 40, 100), at(240, 0x81, 40, 0), at(480, 0x91, 41, 100)};
    bass.endTick = 480;
    vargo::smf::TrackToWrite drums;
    drums.name = "Drums";
    // Mixes two channels on purpose: 36 and 38 are on channel 10, 50 is on channel 2. The last
    // message is a note-on of velocity 0.
    drums.messages = {at(0, 0x99, 36, 100), at(120, 0x91, 50, 90), at(240, 0x99, 38, 100), at(360, 0x99, 38, 0)};
    drums.endTick = 480;
    // The first track holds a tempo and no notes, which gives the listing an empty row and the
    // recorder a track with nothing to record.
    writeFile("song.mid", std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x03\x01\xE0", 14) +
                              trackChunk({}, 500000) + vargo::smf::writeSong(bass).substr(14) +
                              vargo::smf::writeSong(drums).substr(14));
    const tool_tests::ProgramRun listed = runVargo({"record", "song.mid", "--list-tracks"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The Drums row counts three note-ons, 36, 50 and 38, and leaves out the one of velocity 0.
    // Its pitches show D3 alone, note 50, because the drum notes on channel 10 are not listed as
    // pitches. Some of its note-ons are drums and some not, hence the last column.
    EXPECT_EQ(listed.out,
              "song.mid: 3 tracks; drums are the note-ons on channel 10; programs as General MIDI names them\n"
              "  track  name   channels  program                 pitches   note-ons  drums\n"
              "  -----  -----  --------  ----------------------  --------  --------  -----\n"
              "  1      -      -         -                       -         0         no\n"
              "  2      Bass   2         Electric Bass (finger)  E2 to F2  2         no\n"
              "  3      Drums  2 10      none: a piano           D3        3         some\n");
    struct Case {
        std::vector<std::string> part;
        std::string notes;
        std::string summary;
    };
    // Track 2 gives 40 and 41, that is 0x28 and 0x29; its four messages include the program change
    // and the note-off. Channel 10 gives 38 twice because recording takes the note-on of velocity
    // 0 as a note, unlike the listing. With both options a message must match both, which leaves
    // note 50, or 0x32.
    const Case cases[] = {
        {{"--track", "2"}, "\x28\x29", "song.mid, track 2 (Bass): 4 channel messages with 2 note-ons fed to"},
        {{"--channel", "10"}, "\x24\x26\x26", "song.mid, channel 10: 3 channel messages with 3 note-ons"},
        {{"--track", "3", "--channel", "2"}, "\x32", "song.mid, track 3 (Drums) on channel 2: 1 channel message"},
    };
    for (const Case& test : cases) {
        // The recorder appends, so a file left from the case before would add its notes to this
        // one's.
        std::filesystem::remove(folder.file("part.vargo"));
        std::vector<std::string> arguments = {"record", "song.mid", "-o", "part.vargo", "--recorder", recorderPath()};
        arguments.insert(arguments.end(), test.part.begin(), test.part.end());
        const tool_tests::ProgramRun run = runVargo(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        // Position 0 means the summary has to open the output, not merely occur in it.
        EXPECT_EQ(run.out.find(test.summary), 0u) << run.out;
        EXPECT_EQ(fileBytes("part.vargo"), test.notes) << test.summary;
    }
    // Track 1 exists but has no note-ons, so the error differs from the one for a track number out
    // of range.
    const tool_tests::ProgramRun none =
        runVargo({"record", "song.mid", "-o", "part.vargo", "--track", "1", "--recorder", recorderPath()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "vargo: song.mid: has no note-ons to record in track 1 (--list-tracks shows where its notes "
                        "are)\n");
    const tool_tests::ProgramRun past =
        runVargo({"record", "song.mid", "-o", "part.vargo", "--track", "4", "--recorder", recorderPath()});
    EXPECT_EQ(past.err, "vargo: --track: 4 is outside the range 1 to 3 of the tracks of song.mid (--list-tracks "
                        "lists them)\n");
}

// The song plays on channels 1, 2 and 10; its note on channel 1 sounds from
// tick 0 to 960, over the player's first two notes.
TEST_F(CommandTest, PlayWarnsOfAChannelTheSongUsesAndAutoTakesAFreeOne) {
    // Channel 2 has just a program change and still counts as used. The kicks at 0, 480 and 960
    // start the player's three notes, and the third starts as the song's note 72 ends, so two of
    // them overlap it.
    writeSong("song.mid", {at(0, 0x99, 36, 100), at(0, 0x90, 72, 90), at(0, 0xC1, 5), at(480, 0x99, 36, 100),
                           at(960, 0x80, 72, 0), at(960, 0x99, 36, 100)});
    writeFile("notes.vargo", "\x3C\x3E\x40");
    struct Case {
        std::vector<std::string> channel;
        uint8_t status;  // of the player's note-ons
        std::string out;
        std::string err;
    };
    // Channels 1, 2 and 10 are taken. Channel 10 is the drum channel of General MIDI, and auto
    // passes over it even when it is free.
    const std::string free = "free channels: 3 to 9 and 11 to 16 (--channel auto takes the lowest but 10)\n";
    // On channel 1 the warning counts the overlapping notes; on channel 2 the song has no notes,
    // so that clause is missing. Auto takes channel 3, whose status byte 0x92 holds the pin value
    // 2 in its low bits. Channel 5 is free and brings no warning.
    const Case cases[] = {
        {{}, 0x90, "",
         "warning: song.mid plays on channel 1 too, the player's: the two parts sound on one instrument, and 2 of "
         "the player's 3 notes overlap notes of the song there, whose note-offs can cut them short; " + free},
        {{"--channel", "2"}, 0x91, "",
         "warning: song.mid plays on channel 2 too, the player's: the two parts sound on one instrument; " + free},
        {{"--channel", "auto"}, 0x92,
         "--channel auto: the player plays on channel 3 (pin value 2), the lowest channel song.mid leaves free\n", ""},
        {{"--channel", "5"}, 0x94, "", ""},
    };
    for (const Case& test : cases) {
        std::vector<std::string> arguments = {"play", "notes.vargo", "--kicks-from", "song.mid", "-o", "out.mid",
                                              "--player", playerPath(), "--next-noteoff", "2"};
        arguments.insert(arguments.end(), test.channel.begin(), test.channel.end());
        const tool_tests::ProgramRun run = runVargo(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, test.err);
        // An empty expected text is found at position 0, so the cases without one pass here.
        EXPECT_NE(run.out.find(test.out), std::string::npos) << run.out;
        const std::vector<TimedMessage> written = readSong("out.mid");
        ASSERT_FALSE(written.empty());
        // The last message is the note-off of the player's last note, a beat after the last kick
        // and so after the song's own messages. It is a note-off and test.status a note-on, which
        // is why only the channel bits are compared.
        EXPECT_EQ(written.back().message.status & 0x0F, test.status & 0x0F) << "the player's track comes last";
    }
    // 0 and 17 are the nearest numbers outside 1 to 16.
    const std::pair<const char*, const char*> refused[] = {
        {"two", "--channel: two is neither a MIDI channel, 1 to 16, nor auto"},
        {"0", "--channel: 0 is no MIDI channel: vargo counts channels 1 to 16, as MIDI programs do (the player's "
              "channel pin takes one less, 0 to 15)"},
        {"17", "--channel: 17 is no MIDI channel"},
    };
    for (const auto& [given, reason] : refused) {
        const tool_tests::ProgramRun wrong = runVargo({"play", "notes.vargo", "-o", "out.mid", "--channel", given});
        // A malformed option value ends with status 2, whereas a track number the song doesn't
        // have ends with status 1.
        EXPECT_EQ(wrong.status, 2);
        EXPECT_NE(wrong.err.find(reason), std::string::npos) << wrong.err;
    }
}

TEST_F(CommandTest, KicksFromASongStepThePlayerAtItsDrumNoteOnsThroughItsTempoMap) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::array<int, 3>> messages;  // tick, status, note
        const char* summary;
    };
    // The notes end one beat after the last kick: 1440 + 480 = 1920 for the drums. That beat is
    // counted in ticks through the tempo map, not as a fixed time. From tick 768 it takes 0.2 s up
    // to the change at 960 and 0.6 s for the 288 ticks after it, where half a second would end at
    // tick 1104. The looped case steps 0, 1, 0 and so holds 60 twice and 62 once until the end.
    const Case cases[] = {
        {"BassDrums",
         {"--next-noteoff", "2"},
         {{0, 0x90, 60}, {480, 0x90, 62}, {480, 0x80, 60}, {1440, 0x90, 64}, {1440, 0x80, 62}, {1920, 0x80, 64}},
         "1 kick merged into the kick before"},
        {"OtherNote", {"--kick-note", "42"}, {{0, 0x90, 60}, {480, 0x80, 60}}, "from 1 kick,"},
        // A beat after tick 768 lies after the tempo change, at 1248.
        {"OtherChannel", {"--kick-note", "36", "--kick-channel", "1"}, {{768, 0x90, 60}, {1248, 0x80, 60}},
         "from 1 kick,"},
        {"Looped",
         {"--loop", "--step-to", "1", "--channel", "5"},
         {{0, 0x94, 60}, {480, 0x94, 62}, {1440, 0x94, 60}, {1920, 0x84, 60}, {1920, 0x84, 60}, {1920, 0x84, 62}},
         "from 3 kicks"},
    };
    writeFile("drums.mid", drumSongHeader + tempoTrack + drumTrack + bassTrack);
    writeFile("notes.vargo", "\x3C\x3E\x40");
    for (const Case& test : cases) {
        std::vector<std::string> arguments = {"play",          "notes.vargo", "--kicks-from", "drums.mid", "-o",
                                              "out.mid",       "--player",    playerPath(),   "--sample-rate",
                                              "48000"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        const tool_tests::ProgramRun run = runVargo(arguments);
        ASSERT_EQ(run.status, 0) << test.name << ": " << run.err;
        EXPECT_NE(run.out.find(test.summary), std::string::npos) << test.name << "\n" << run.out;
        EXPECT_NE(run.out.find("out.mid: 3 tracks of drums.mid and one more of "), std::string::npos) << run.out;

        const std::string written = fileBytes("out.mid");
        const std::string songTracks = tempoTrack + drumTrack + bassTrack;
        // The track count goes from 3 to 4 for the player's track; the format and the 480 ticks
        // per quarter note stay as in the song.
        EXPECT_EQ(written.substr(0, 14), std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x04\x01\xE0", 14));
        // Compares bytes and not parsed messages, so even a different encoding of the same events
        // would fail.
        EXPECT_EQ(written.substr(14, songTracks.size()), songTracks) << test.name << ": the song's tracks unchanged";
        // The player's track, read on its own.
        vargo::smf::Song played;
        std::string error;
        // The bytes after the song's tracks are the player's chunk. A format 0 header for one
        // track in front makes them a file readSong can read, with the same 480 ticks so that the
        // ticks compare directly.
        ASSERT_TRUE(vargo::smf::readSong(std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14) +
                                             written.substr(14 + songTracks.size()),
                                         played, error))
            << test.name << ": " << error;
        ASSERT_EQ(played.messages.size(), test.messages.size()) << test.name << "\n" << run.out;
        for (size_t i = 0; i < played.messages.size(); ++i) {
            EXPECT_EQ(played.messages[i].tick, static_cast<uint64_t>(test.messages[i][0])) << test.name << " " << i;
            EXPECT_EQ(played.messages[i].message.status, test.messages[i][1]) << test.name << " " << i;
            EXPECT_EQ(played.messages[i].message.data1, test.messages[i][2]) << test.name << " " << i;
        }
        // In a format 1 file the tempo changes apply to all tracks together, so one in the
        // player's track would alter the speed of the song as well.
        EXPECT_TRUE(played.tempoChanges.empty()) << "the song's tempo map stays the only one";
    }
}

}  // namespace
