// The listing of vargo play: every word the player sent in its order, words
// that are no MIDI messages among the others, the columns as wide as their
// widest cell.
#include "command_fixture.h"

namespace {

// With --next-noteoff 3 a note-off follows its note-on two kicks later: C4 starts at tick 0 and
// ends at 961, together with the note-on of E4.
TEST_F(CommandTest, PlayListsWordsThatAreNoMidiMessagesWhereTheyCameInAlignedColumns) {
    // 0xC8 and 0xFF lie above 0x7F, the highest MIDI data byte, so the words built from them can't
    // be MIDI messages, while 0x3C, 0x40 and 0x3E give C4, E4 and D4.
    writeFile("odd.vargo", std::string("\x3C\xC8\x40\xFF\x3E", 5));
    const tool_tests::ProgramRun run =
        tool_tests::runVargo({"play", "odd.vargo", "-o", "odd.mid", "--next-noteoff", "3", "--player", playerPath()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The block is searched as one string, so row order and padding count too. In 0x0036c890 the
    // lowest byte is the status 0x90 and the next the note byte 0xC8.
    EXPECT_NE(run.out.find("  time (s)  tick  kind                  channel  name  note  velocity\n"
                           "  --------  ----  --------------------  -------  ----  ----  --------\n"
                           "  0.000     0     note-on               1        C4    60    55\n"
                           "  0.501     481   not MIDI: 0x0036c890  -        -     -     -\n"
                           "  1.001     961   note-on               1        E4    64    55\n"
                           "  1.001     961   note-off              1        C4    60    55\n"
                           "  1.501     1441  not MIDI: 0x0036ff90  -        -     -     -\n"
                           "  1.501     1441  not MIDI: 0x0036c880  -        -     -     -\n"
                           "  2.001     1921  note-on               1        D4    62    55\n"
                           "  2.001     1921  note-off              1        E4    64    55\n"
                           "  2.501     2401  note-off              1        D4    62    55\n"
                           "odd.mid: 6 messages from 5 kicks"),
              std::string::npos)
        << run.out;
    // Of the nine rows listed, the three marked as not MIDI stay out of the file, which leaves
    // three note-ons and three note-offs.
    EXPECT_EQ(readSong("odd.mid").size(), 6u);
}

}  // namespace
