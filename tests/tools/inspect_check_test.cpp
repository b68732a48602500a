// vargo info, notes, check and the help of every command.
#include "command_fixture.h"

namespace {

using tool_tests::runVargo;

// Runs vargo's info, notes and check commands and its help texts, and judges them by exit status
// and by what reaches standard output and standard error. Each test makes its own runs through
// runVargo, so no test depends on another. Note files are written into the fixture's folder first
// and then named on the command line. For check, the sound recorder and player modules must pass,
// while modules built with one fault each must fail at a particular step. Output is mostly
// searched for fragments, but short warnings are compared whole, so extra text on standard error
// fails those tests.
TEST_F(CommandTest, InfoShowsIdentityAndAnAlignedPinTable) {
    const tool_tests::ProgramRun run = runVargo({"info", recorderPath(), playerPath()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Fragments are looked up one by one, so their order in the output is not tested. The runs of
    // spaces are: changing a column width of the pin table breaks these lines.
    const char* const expected[] = {
        "  name:              \"VARGO_REC_1\"",
        "  name:              \"VARGO_PLAY_KICK_from_to\" and a line feed\n",
        "  identifier:        \"VARGO_PLAY_KICK_from_to\" and a line feed (same address as the name)",
        "  interface version: 2230",
        "     *          enjoy THE MUSIC",
        "    index  name                direction  datatype  default  extra      flags",
        "    2      OUTFILE             in         text      -        vargo      FileName",
        "    9      next noteoff        in         enum      0        range 0,20    -",
        "    10     MIDI Out            out        midi      -        -             -",
    };
    for (const char* line : expected) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
}

TEST_F(CommandTest, NotesListsNumbersAndNamesAndWarnsAboutBytesAbove127) {
    // The three bytes are 60, 10 and 200, one per case: a plain note, a note in the lowest octave,
    // and a value above 127.
    writeFile("notes.vargo", std::string("\x3C\x0A\xC8", 3));
    const tool_tests::ProgramRun run = runVargo({"notes", "notes.vargo"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("notes.vargo: 3 notes; names in scientific pitch notation: note 60 is C4"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  0      60    C4\n"), std::string::npos) << run.out;
    // Note 10 lies in the first group of twelve, octave -1, ten semitones above C, hence A#-1.
    EXPECT_NE(run.out.find("  1      10    A#-1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  2      200   -\n"), std::string::npos) << run.out;
    // Comparing all of standard error proves that bytes 0 and 1 draw no warning. Read as a signed
    // byte, 200 becomes 200 - 256 = -56.
    EXPECT_EQ(run.err, "warning: notes.vargo: byte 2 is 200, not a note number (0 to 127); the player reads it as -56\n");
}

TEST_F(CommandTest, NotesSaysThatAFileOfFewerThanTwoNotesNeverPlays) {
    // One note and no note at all take the same path but need different wording: "1 note" against
    // "0 notes".
    for (const std::string& notes : {std::string("\x3C"), std::string()}) {
        writeFile("few.vargo", notes);
        const tool_tests::ProgramRun run = runVargo({"notes", "few.vargo"});
        // A file that never plays is still listed with status 0; only the warning tells the user.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "warning: few.vargo: a note file of " + std::to_string(notes.size()) +
                               (notes.size() == 1 ? " note" : " notes") +
                               " never plays: the player plays only sequences of two notes or more\n");
    }
}

TEST_F(CommandTest, CheckPassesOnBothModules) {
    const tool_tests::ProgramRun run =
        runVargo({"check", recorderPath(), playerPath(), "--seconds", "0.5", "--seed", "20260101"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // These words mark the outcomes that must not occur for a working module, so their mere
    // presence anywhere in the output fails the test.
    for (const char* problem : {"FAIL", "CRASH", "HANG"}) {
        EXPECT_EQ(run.out.find(problem), std::string::npos) << problem << "\n" << run.out;
    }
    // Both modules need their own heading with the seed, followed at once by the loading result.
    for (const std::string& module : {recorderPath(), playerPath()}) {
        EXPECT_NE(run.out.find(module + " (seed 20260101)\n  pass   loading: "), std::string::npos) << run.out;
    }
    EXPECT_EQ(folderContents(), std::vector<std::string>{}) << "the modules' files stay in check's own folder";
}

TEST_F(CommandTest, CheckFailsOnBrokenModulesSayingWhatIsBroken) {
    // Each pair holds the fault given to brokenModulePath and the first part of the failure line
    // expected for it. In the wrong_magic case the two values hold the same four bytes in opposite
    // order.
    const std::pair<const char*, const char*> cases[] = {
        {"no_entries", "FAIL   loading: "},
        {"refusing", "FAIL   block: makeModule(0, 1) refuses to create an instance (seed 5)"},
        {"wrong_magic", "FAIL   block: the block's magic is 0x4c504553, not 0x5345504c (seed 5)"},
        {"pin_overrun", "FAIL   pin-table: it writes outside the SEPinInfo record when describing pin 0 (seed 5)"},
    };
    for (const auto& [fault, failure] : cases) {
        const tool_tests::ProgramRun run = runVargo({"check", brokenModulePath(fault), "--seed", "5"});
        EXPECT_EQ(run.status, 1) << fault;
        EXPECT_NE(run.out.find(failure), std::string::npos) << run.out;
        // All four faults stop at or before pin-table, so dispatcher cannot run in any of them.
        // The fragment ends before the outcome because pin-table itself fails only for some
        // faults.
        EXPECT_NE(run.out.find("  skip   dispatcher: not run: it needs pin-table, which ended as "), std::string::npos)
            << run.out;
        EXPECT_EQ(tool_tests::lineCount(run.err), 1) << run.err;
        // Searching backwards from position 0 can match only at the start, so this demands that
        // the message begins with the module's path.
        EXPECT_EQ(run.err.rfind("vargo: " + brokenModulePath(fault) + ": fails the check of its ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--seed 5"), std::string::npos) << run.err;
    }
}

TEST_F(CommandTest, CheckReportsAModuleThatCrashesTheHost) {
    const tool_tests::ProgramRun run = runVargo({"check", brokenModulePath("crashing"), "--seed", "5"});
    // A crash gives status 3, distinct from the 1 of a failed check.
    EXPECT_EQ(run.status, 3);
    // The result of the step that passed before the crash must still be printed.
    EXPECT_NE(run.out.find("  pass   dispatcher: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  CRASH  open-close: the module crashed the host with signal 11 (SIGSEGV) during "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "vargo: " + brokenModulePath("crashing") +
                           ": crashed the host in the check of its open-close (repeat with --seed 5)\n");
}

TEST_F(CommandTest, TheHelpOfEveryCommandNamesAllItsOptions) {
    // Left are the arguments, right the words the help must mention. A new option has to be added
    // here by hand, since the test cannot discover options missing from the list.
    const std::pair<std::vector<std::string>, std::vector<const char*>> cases[] = {
        {{"--help"}, {"info", "record", "play", "notes", "check"}},
        {{"info", "--help"}, {"MODULE"}},
        {{"record", "--help"}, {"SONG.mid", "--output", "--recorder", "--zero-velocity-as-note-off", "velocity 0"}},
        {{"play", "--help"},
         {"NOTES.vargo", "--output", "--player", "--bpm", "--kicks", "--channel", "--velocity", "--step-from",
          "--step-to", "--loop", "--next-noteoff", "--sample-rate", "--block"}},
        {{"notes", "--help"}, {"NOTES.vargo", "note 60 is C4"}},
        {{"check", "--help"}, {"MODULE", "--seconds", "--seed", "--timeout", "--only", "--json", "--list"}},
    };
    for (const auto& [arguments, mentions] : cases) {
        const tool_tests::ProgramRun run = runVargo(arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        for (const char* mention : mentions) {
            EXPECT_NE(run.out.find(mention), std::string::npos) << mention << "\n" << run.out;
        }
    }
}

}  // namespace
