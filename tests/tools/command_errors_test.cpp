// Every way a command can fail: one line on standard error naming the file
// and the reason, a non-zero exit status, and nothing left behind.
#include "command_fixture.h"

namespace {

using tool_tests::runVargo;

// One failing command line and the complaint expected for it. The file names in it are relative,
// so they resolve in the scratch folder, which is the working directory while the test runs.
struct ErrorCase {
    // Serves only to tell the cases apart in a failed check's output; nothing looks a case up by
    // it.
    const char* name;
    std::vector<std::string> arguments;
    // Searched for anywhere in the output, so it may be just a piece of the line. Several cases
    // stop early, such as "the MTrk chunk at byte 14 claims", and leave the rest of the wording
    // unchecked.
    std::string message;  // what standard error says after "vargo: "
};

// Builds the table at run time, because the module paths depend on where the test program lies.
// Its file names are tied to what the test below writes first: a new input file has to be created
// there, and names beginning with "missing" must stay absent. Many range cases sit just past a
// limit, such as 128 for a velocity up to 127, 2001 for a step up to 2000 and 21 for a next
// note-off up to 20, so widening a range means changing both the argument and the message.
std::vector<ErrorCase> errorCases() {
    const std::string recorder = recorderPath();
    const std::string player = playerPath();
    // A short name for the function, not a path: broken("refusing") gives the path of the module
    // file with the base name broken_refusing.
    const auto broken = brokenModulePath;
    // Ends with --recorder and no value, so the first word a case appends must be the module path.
    // With {"missing.so"} appended, the command ends in "--recorder missing.so".
    const std::vector<std::string> record = {"record", "song.mid", "-o", "out.vargo", "--recorder"};
    // Complete as it stands, unlike the record list: the cases append only further options, and
    // the notes, the output and the player are all valid, so the appended option is what makes the
    // command fail.
    const std::vector<std::string> play = {"play", "notes.vargo", "-o", "out.mid", "--player", player};
    // Takes the base list by value and appends to that copy, so the shared record and play lists
    // stay unchanged from one case to the next.
    const auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // The limits on --kicks follow from the length of a beat in samples. At 120 bpm and 44100 Hz a
    // beat lasts 22050 samples, so 97390 kicks span 2147449500 samples, just under 2147483648,
    // which is 2 to the power 31. At 60 bpm and 48000 Hz a beat lasts 48000 samples and 44738
    // kicks span 2147424000. Both cases ask for 97391 kicks, which shows that the limit is worked
    // out from the given tempo and sample rate. The magic in the RecordModuleWithWrongMagic
    // message must equal the value that broken module stores.
    return {
        {"RecordMissingSong", {"record", "missing.mid", "-o", "out.vargo", "--recorder", recorder},
         "missing.mid: no such file"},
        {"RecordTextFile", {"record", "text.mid", "-o", "out.vargo", "--recorder", recorder},
         "text.mid: not a Standard MIDI File"},
        {"RecordCutFile", {"record", "cut.mid", "-o", "out.vargo", "--recorder", recorder},
         "cut.mid: the MTrk chunk at byte 14 claims"},
        {"RecordMissingModule", with(record, {"missing.so"}), "missing.so: no such file"},
        {"RecordTextAsModule", with(record, {"not-a-module.so"}), "not-a-module.so: cannot load the module file"},
        {"RecordModuleWithoutEntries", with(record, {broken("no_entries")}),
         broken("no_entries") + ": not a module file: it does not export getModuleProperties and makeModule"},
        {"RecordModuleWithWrongMagic", with(record, {broken("wrong_magic")}),
         broken("wrong_magic") + ": not a module of this interface: its instance block has the magic 0x4c504553"},
        {"RecordModuleRefusingInstances", with(record, {broken("refusing")}),
         broken("refusing") + ": not a usable module: makeModule refuses to create an instance"},
        {"RecordModuleWritingPastPinRecords", with(record, {broken("pin_overrun")}),
         broken("pin_overrun") + ": not a sound module: it writes outside the SEPinInfo record"},
        {"RecordWithThePlayer", with(record, {player}),
         player + ": not a recorder module: it has no midi pin named \"MIDI In\""},
        {"RecordIntoMissingFolder", {"record", "song.mid", "-o", "missing/out.vargo", "--recorder", recorder},
         "missing/out.vargo: cannot write"},
        {"RecordIntoAFolder", {"record", "song.mid", "-o", "a folder", "--recorder", recorder},
         "a folder: is a folder, not a file"},
        {"PlayMissingNotes", {"play", "missing.vargo", "-o", "out.mid", "--player", player},
         "missing.vargo: no such file"},
        {"PlayOneNote", {"play", "one.vargo", "-o", "out.mid", "--player", player},
         "one.vargo: holds 1 note; the player plays only sequences of two notes or more"},
        {"PlayVelocityOutOfRange", with(play, {"--velocity", "128"}), "--velocity: 128 is outside the range 0 to 127"},
        {"RecordChannelZero", {"record", "song.mid", "-o", "out.vargo", "--recorder", recorder, "--channel", "0"},
         "--channel: 0 is no MIDI channel: vargo counts channels 1 to 16, as MIDI programs do"},
        {"KickChannelZero", with(play, {"--kicks-from", "drums.mid", "--kick-channel", "0"}),
         "--kick-channel: 0 is no MIDI channel"},
        {"PlayStepFromBelowRange", with(play, {"--step-from", "-1"}), "--step-from: -1 is outside the range 0 to 2000"},
        {"PlayStepToAboveRange", with(play, {"--step-to", "2001"}), "--step-to: 2001 is outside the range 0 to 2000"},
        {"PlayNextNoteOffAboveRange", with(play, {"--next-noteoff", "21"}),
         "--next-noteoff: 21 is outside the range 0 to 20"},
        {"PlayLoopWithoutKicks", with(play, {"--loop"}), "--loop: a looping sequence never plays out"},
        {"PlayKicksTooClose", with(play, {"--bpm", "30000"}), "--bpm: 30000.0 beats per minute at 44100 Hz leave"},
        {"PlayWithTheRecorder", {"play", "notes.vargo", "-o", "out.mid", "--player", recorder},
         recorder + ": not a player module: it has no "},
        {"PlayIntoMissingFolder", {"play", "notes.vargo", "-o", "missing/out.mid", "--player", player},
         "missing/out.mid: cannot write"},
        {"KicksFromMissingSong", with(play, {"--kicks-from", "missing.mid"}), "missing.mid: no such file"},
        {"KicksFromTextFile", with(play, {"--kicks-from", "text.mid"}), "text.mid: not a Standard MIDI File"},
        {"KicksFromSongWithoutTracks", with(play, {"--kicks-from", "no-tracks.mid"}),
         "no-tracks.mid: the header declares no tracks"},
        {"KicksFromSongWithoutKicks", with(play, {"--kicks-from", "song.mid"}),
         "song.mid: no note-on of note 35 (Acoustic Bass Drum) or 36 (Bass Drum 1) on channel 10 to kick the player "
         "with; it has note-ons on channel 1 "
         "(choose with --kick-note and --kick-channel)"},
        {"KicksFromSongWithOtherDrums", with(play, {"--kicks-from", "drums.mid", "--kick-note", "40"}),
         "drums.mid: no note-on of note 40 (Electric Snare) on channel 10 to kick the player with; on channel 10 it "
         "plays notes 38 (Acoustic Snare) and 42 (Closed Hi-Hat), and it has note-ons on channels 2 and 10"},
        {"KicksFromSongWithoutNoteOns", with(play, {"--kicks-from", "silent.mid"}),
         "silent.mid: no note-on of note 35 (Acoustic Bass Drum) or 36 (Bass Drum 1) on channel 10 to kick the player "
         "with; the song has no note-ons"},
        {"KicksFromIntoMissingFolder",
         {"play", "notes.vargo", "--kicks-from", "drums.mid", "--kick-note", "38", "-o", "missing/out.mid",
          "--player", player},
         "missing/out.mid: cannot write"},
        {"KickNoteOutOfRange", with(play, {"--kicks-from", "drums.mid", "--kick-note", "128"}), "--kick-note"},
        {"KickChannelOutOfRange", with(play, {"--kicks-from", "drums.mid", "--kick-channel", "0"}), "--kick-channel"},
        {"KickNoteWithoutSong", with(play, {"--kick-note", "36"}), "--kick-note requires --kicks-from"},
        {"KicksFromWithBpm", with(play, {"--kicks-from", "drums.mid", "--bpm", "90"}), "excludes"},
        {"PlayPictureIntoMissingFolder", with(play, {"--picture", "missing/roll.svg"}),
         "missing/roll.svg: cannot write"},
        {"PlayPictureIntoAFolder", with(play, {"--picture", "a folder"}), "a folder: cannot write: it is a folder"},
        {"PlayPictureIsTheMidiFile", with(play, {"--picture", "out.mid"}),
         "out.mid: is the same file as the MIDI file out.mid; give each output a name of its own"},
        {"NotesPictureIntoMissingFolder", {"notes", "notes.vargo", "--picture", "missing/notes.svg"},
         "missing/notes.svg: cannot write"},
        {"NotesPictureOfAMissingFile", {"notes", "missing.vargo", "--picture", "notes.svg"},
         "missing.vargo: no such file"},
        {"NotesMissing", {"notes", "missing.vargo"}, "missing.vargo: no such file"},
        {"PlayAMidiFile", {"play", "song.mid", "-o", "out.mid", "--player", player},
         "song.mid: is a MIDI file (it begins with \"MThd\"), not a note file; vargo record song.mid -o NOTES.vargo "
         "takes its note-ons into a note file"},
        {"ListARiffFile", {"notes", "riff.rmi"}, "riff.rmi: is a RIFF file, such as a RIFF MIDI file"},
        {"RecordIntoAMidiFile", {"record", "song.mid", "-o", "drums.mid", "--recorder", recorder},
         "drums.mid: is a MIDI file (it begins with \"MThd\"), not a note file; record appends notes to a note file "
         "and leaves this one as it is"},
        {"InfoTextAsModule", {"info", "not-a-module.so"}, "not-a-module.so: cannot load the module file"},
        {"UnknownCommand", {"dance"}, "A subcommand is required"},
        {"MissingOutput", {"play", "notes.vargo"}, "--output is required"},
        {"KicksNotANumber", with(play, {"--kicks", "many"}), "--kicks: many is not a whole number; give one from 1 to "
                                                             "2147483647"},
        {"KicksZero", with(play, {"--kicks", "0"}), "--kicks: 0 is outside the range 1 to 2147483647 (see"},
        {"KicksPastAnyCount", with(play, {"--kicks", "99999999999999999999999"}),
         "--kicks: 99999999999999999999999 is outside the range 1 to 2147483647"},
        {"KicksPastTheClock", with(play, {"--kicks", "97391"}),
         "--kicks: playing 97391 kicks lasts longer than the host's 32-bit sample clock or a MIDI file can count; at "
         "120.0 bpm and 44100 Hz, 97390 kicks fit"},
        {"KicksPastTheClockAtAnotherTempo", with(play, {"--kicks", "97391", "--bpm", "60", "--sample-rate", "48000"}),
         "at 60.0 bpm and 48000 Hz, 44738 kicks fit"},
        {"BpmZero", with(play, {"--bpm", "0"}), "--bpm: 0 is outside the range: give a number above 0 and up to 100000"},
        {"SampleRateNotANumber", with(play, {"--sample-rate", "fast"}),
         "--sample-rate: fast is not a number; give one above 0 and up to 1000000"},
        {"BlockZero", with(play, {"--block", "0"}), "--block: 0 is outside the range 1 to 65536"},
        {"CheckSecondsZero", {"check", player, "--seconds", "0"},
         "--seconds: 0 is outside the range: give a number above 0 and up to 86400"},
    };
}

// Writes the inputs once and runs the whole table in that one folder. A case that creates or
// removes a file therefore fails its own check and also those of the cases after it.
TEST_F(CommandTest, EveryErrorIsOneLineNamingTheFileAndLeavesNothingBehind) {
    // Status 0x90 is a note-on on channel 1, so as a source of kicks this song has notes but none
    // on channel 10, which the KicksFromSongWithoutKicks message reports.
    writeSong("song.mid", {at(0, 0x90, 60, 100)});
    const std::string song = fileBytes("song.mid");
    // Dropping the last two bytes leaves the track chunk's length field claiming more than the
    // file holds. The chunk starts at byte 14, behind the header chunk's 4-byte name, 4-byte
    // length and 6 bytes of data.
    writeFile("cut.mid", song.substr(0, song.size() - 2));
    writeFile("text.mid", "not MIDI at all\n");
    // Status 0x99 is channel 10 and 0x91 is channel 2. A note-on with velocity 0 counts as a
    // note-off in MIDI, so note 36 at tick 480 is no kick, and the expected message lists only
    // notes 38 and 42 on channel 10.
    writeSong("drums.mid", {at(0, 0x99, 42, 100), at(0, 0x91, 60, 100), at(240, 0x99, 38, 100), at(480, 0x99, 36, 0)});
    // A controller message and a velocity 0 note-on: the song has channel messages, yet no note-on
    // that counts.
    writeSong("silent.mid", {at(0, 0xB0, 7, 100), at(480, 0x99, 36, 0)});
    // The length 14 is given because the bytes contain zeros, at which a plain C string would end.
    // The two bytes before the last two are the track count, here 0.
    writeFile("no-tracks.mid", std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x00\x01\xE0", 14));
    writeFile("not-a-module.so", "not a library\n");
    // A note file holds one byte per note: here notes 60, 62 and 64, enough for the player, which
    // needs at least two. The file below has a single byte and so falls short.
    writeFile("notes.vargo", "\x3C\x3E\x40");
    writeFile("one.vargo", "\x3C");
    writeFile("riff.rmi", "RIFF\x10\x00\x00\x00RMIDdata");
    // Stands in the way wherever a case names it as an output. The space in its name also makes
    // the run depend on the arguments being quoted.
    std::filesystem::create_directory(folder.file("a folder"));
    // Taken after the last input is written, since anything created later would count as left
    // behind. The list is sorted and includes subfolders, so equal lists mean equal sets of names.
    const std::vector<std::string> before = folderContents();
    // The folder listing compares names only, so the content of the file that RecordIntoAMidiFile
    // targets is kept for a comparison of its own.
    const std::string drums = fileBytes("drums.mid");
    // The checks in the loop do not stop the test, so one run reports every case that fails.
    for (const ErrorCase& test : errorCases()) {
        const tool_tests::ProgramRun run = runVargo(test.arguments);
        EXPECT_NE(run.status, 0) << test.name;
        EXPECT_EQ(tool_tests::lineCount(run.err), 1) << test.name << ": " << run.err;
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix and not merely its presence.
        EXPECT_EQ(run.err.rfind("vargo: ", 0), 0u) << test.name << ": " << run.err;
        EXPECT_NE(run.err.find(test.message), std::string::npos) << test.name << ": " << run.err;
        EXPECT_EQ(folderContents(), before) << test.name;
    }
    // Appended bytes would leave the folder listing unchanged; only this comparison notices them.
    EXPECT_EQ(fileBytes("drums.mid"), drums) << "no take is appended to a MIDI file";
}

}  // namespace
