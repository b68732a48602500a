// The example beat is what its script writes, and holds the bass drum
// note-ons the guide and scripts/run step the example melody with, as mido
// (a MIDI library of others) reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "required_tools.h"
#include "test_folder.h"
#include "vargo_runner.h"

namespace {

using tool_tests::runProgram;

const std::string sourceFolder = VARGO_SOURCE_DIR;
// Debian's python3-mido installs for the system interpreter only.
const std::string python = "/usr/bin/python3";

bool pythonHasMido() { return runProgram(python, {"-c", "import mido"}).status == 0; }

#define REQUIRE_MIDO_OR_SKIP() REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido")

TEST(ExampleBeat, IsWhatItsScriptWrites) {
    REQUIRE_MIDO_OR_SKIP();
    testing_support::ScratchFolder folder;
    const tool_tests::ProgramRun made = runProgram(python, {sourceFolder + "/examples/make_beat.py", folder.file("beat.mid")});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(testing_support::readFileBytes(folder.file("beat.mid")),
              testing_support::readFileBytes(sourceFolder + "/examples/beat.mid"));
}

TEST(ExampleBeat, KicksSixteenTimesOnTheDrumChannelThroughItsTempoChange) {
    REQUIRE_MIDO_OR_SKIP();
    const tool_tests::ProgramRun read = runProgram(
        python, {"-c",
                 "import sys, mido\n"
                 "now = 0.0\n"
                 "for message in mido.MidiFile(sys.argv[1]):\n"
                 "    now += message.time\n"
                 "    if message.type == 'note_on' and message.note == 36 and message.velocity > 0:\n"
                 "        print('%d %.3f' % (message.channel + 1, now))\n",
                 sourceFolder + "/examples/beat.mid"});
    ASSERT_EQ(read.status, 0) << read.err;
    // Three bars at 100 beats per minute (0.6 s a beat), one at 80 (0.75 s).
    EXPECT_EQ(read.out,
              "10 0.000\n10 0.900\n10 1.200\n10 2.100\n"
              "10 2.400\n10 3.300\n10 3.600\n10 4.500\n"
              "10 4.800\n10 5.700\n10 6.000\n10 6.900\n"
              "10 7.200\n10 8.325\n10 8.700\n10 9.825\n");
}

}  // namespace
