// What vargo writes, read and heard by programs of others: mido reads its
// MIDI files and fluidsynth renders them to sound. Also keeps the shipped
// example files what their makers make.
#include "command_fixture.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

using tool_tests::runProgram;
using tool_tests::runVargo;

const std::string sourceFolder = VARGO_SOURCE_DIR;
// Debian's python3-mido installs for the system interpreter only.
const std::string python = "/usr/bin/python3";
const char* const soundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

bool inContinuousIntegration() { return std::getenv("CI") != nullptr; }

// Answers a reason when the machine lacks what a test needs; CI must have it.
#define REQUIRE_OR_SKIP(available, package)                                                           \
    do {                                                                                              \
        if (!(available)) {                                                                           \
            if (inContinuousIntegration()) {                                                          \
                FAIL() << "CI lacks the Debian package " << (package);                                \
            }                                                                                         \
            GTEST_SKIP() << "skipped: the Debian package " << (package) << " is not installed";       \
        }                                                                                             \
    } while (false)

bool pythonHasMido() { return runProgram(python, {"-c", "import mido"}).status == 0; }

std::string installedSoundFont() {
    for (const char* path : soundFonts) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return "";
}

TEST_F(CommandTest, PlayedFilesReadBackWithMidoAsThePlayerSentThem) {
    REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido");
    writeFile("notes.vargo", "\x3C\x3E\x40");
    const tool_tests::ProgramRun played = runVargo({"play", "notes.vargo", "-o", "out.mid", "--player", playerPath(),
                                                    "--sample-rate", "48000", "--next-noteoff", "2", "--channel",
                                                    "2", "--velocity", "90"});
    ASSERT_EQ(played.status, 0) << played.err;
    const tool_tests::ProgramRun read =
        runProgram(python, {sourceFolder + "/tests/tools/midi_events.py", folder.file("out.mid")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out,
              "format 0 ticks 480 tracks 1\n"
              "0 note_on 2 60 90\n"
              "480 note_on 2 62 90\n"
              "480 note_off 2 60 90\n"
              "960 note_on 2 64 90\n"
              "960 note_off 2 62 90\n");
}

TEST_F(CommandTest, PlayedFilesRenderToSoundWithASynthesizer) {
    REQUIRE_OR_SKIP(std::filesystem::exists("/usr/bin/fluidsynth"), "fluidsynth");
    const std::string soundFont = installedSoundFont();
    REQUIRE_OR_SKIP(!soundFont.empty(), "timgm6mb-soundfont");
    writeFile("notes.vargo", "\x3C\x40\x43\x48");
    ASSERT_EQ(runVargo({"play", "notes.vargo", "-o", "out.mid", "--player", playerPath(), "--next-noteoff", "2"}).status,
              0);
    const tool_tests::ProgramRun rendered =
        runProgram("/usr/bin/fluidsynth", {"-n", "-i", "-q", "-g", "1.0", "-F", folder.file("out.raw"), "-T", "raw", "-O", "s16",
                                           "-r", "44100", soundFont, folder.file("out.mid")});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const std::string raw = fileBytes("out.raw");
    ASSERT_GT(raw.size(), 44100u * 4) << "at least a second of stereo sound";
    double sumOfSquares = 0.0;
    int peak = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
        peak = std::max(peak, std::abs(sample));
        sumOfSquares += static_cast<double>(sample) * sample;
    }
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(raw.size() / 2));
    // A file without notes renders to a peak of 1 or so; these notes to well
    // over a thousand.
    EXPECT_GT(peak, 500) << "the rendered melody is silent";
    EXPECT_GT(rms, 20.0) << "the rendered melody is all but silent";
}

TEST_F(CommandTest, TheExampleMelodyIsWhatItsScriptWrites) {
    REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido");
    const tool_tests::ProgramRun made =
        runProgram(python, {sourceFolder + "/examples/make_melody.py", folder.file("melody.mid")});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(fileBytes("melody.mid"), testing_support::readFileBytes(sourceFolder + "/examples/melody.mid"));
}

TEST_F(CommandTest, TheExampleNoteFileIsTheRecordingOfTheExampleMelody) {
    const std::string melody = sourceFolder + "/examples/melody.mid";
    const tool_tests::ProgramRun recorded =
        runVargo({"record", melody, "-o", "notes.vargo", "--recorder", recorderPath()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string notes = fileBytes("notes.vargo");
    EXPECT_EQ(notes, testing_support::readFileBytes(sourceFolder + "/examples/melody.vargo"));

    REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido");
    const tool_tests::ProgramRun read = runProgram(python, {sourceFolder + "/tests/tools/midi_events.py", melody});
    ASSERT_EQ(read.status, 0) << read.err;
    std::istringstream lines(read.out);
    std::string line;
    std::getline(lines, line);
    std::string noteOns;
    for (int tick, channel, note, velocity; lines >> tick >> line >> channel >> note >> velocity;) {
        noteOns += line == "note_on" && velocity > 0 ? std::string(1, static_cast<char>(note)) : "";
    }
    EXPECT_EQ(notes, noteOns) << "the recorder keeps the note-ons mido reads, in their order";
}

// A song with a General MIDI drum track that nobody here wrote, shipped by
// a Debian package: five tracks at 192 ticks per quarter note, ten minutes
// long, with 1802 bass drum note-ons on channel 10.
const char* const realBeat = "/usr/share/planetblupi/music/music004.mid";

TEST_F(CommandTest, AMelodySteppedByARealDrumTrackSoundsOneNoteOnPerKickAtTheKicksTime) {
    REQUIRE_OR_SKIP(std::filesystem::exists(realBeat), "planetblupi-music-midi");
    REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido");
    const tool_tests::ProgramRun played =
        runVargo({"play", sourceFolder + "/examples/melody.vargo", "--kicks-from", realBeat, "--loop",
                  "--next-noteoff", "2", "-o", "out.mid", "--player", playerPath()});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out.find("merged"), std::string::npos) << "no two kicks of this song lie within two blocks";

    const tool_tests::ProgramRun read = runProgram(
        python, {sourceFolder + "/tests/tools/kicks_and_notes.py", realBeat, folder.file("out.mid"), "35,36", "10"});
    ASSERT_EQ(read.status, 0) << read.err;
    std::vector<std::pair<uint64_t, double>> kicks;
    std::vector<uint64_t> noteOnTicks;
    std::istringstream lines(read.out);
    bool unchanged = false;
    for (std::string word; lines >> word;) {
        if (word == "kick") {
            kicks.emplace_back();
            lines >> kicks.back().first >> kicks.back().second;
        } else if (word == "played") {
            noteOnTicks.emplace_back();
            lines >> noteOnTicks.back();
        } else {
            unchanged = word == "unchanged";
        }
    }
    EXPECT_TRUE(unchanged) << "mido reads the song's own tracks back unchanged";
    ASSERT_EQ(kicks.size(), 1802u);
    ASSERT_EQ(noteOnTicks.size(), kicks.size()) << "one note-on per kick";

    // The listing's times, in seconds, are those of the blocks the player
    // sent its notes in: the first block start at or after each kick.
    std::vector<double> listedSeconds;
    std::istringstream listing(played.out);
    for (std::string line; std::getline(listing, line);) {
        std::istringstream row(line);
        double seconds = 0.0;
        uint64_t tick = 0;
        std::string kind;
        if (row >> seconds >> tick >> kind && kind == "note-on") {
            listedSeconds.push_back(seconds);
        }
    }
    ASSERT_EQ(listedSeconds.size(), kicks.size()) << played.out.substr(0, 2000);
    const double block = 64.0 / 44100.0;
    for (size_t i = 0; i < kicks.size(); ++i) {
        EXPECT_LE(kicks[i].first, noteOnTicks[i]) << "kick " << i;
        EXPECT_LE(noteOnTicks[i], kicks[i].first + 1) << "kick " << i << ": a block is shorter than a tick";
        EXPECT_GE(listedSeconds[i], kicks[i].second - 0.0005) << "kick " << i;
        EXPECT_LE(listedSeconds[i], kicks[i].second + block + 0.0005) << "kick " << i;
    }
}

}  // namespace
