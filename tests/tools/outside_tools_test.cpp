// What vargo writes, read and heard by programs of others: mido reads its
// MIDI files and fluidsynth renders them to sound. Also keeps the shipped
// example files what their makers make.
#include "command_fixture.h"
#include "note_names.h"
#include "required_tools.h"

#include <array>
#include <cmath>
#include <map>
#include <cstdlib>
#include <sstream>

namespace {

using tool_tests::runProgram;
using tool_tests::runVargo;

// Checks vargo's files with independent programs: Python scripts using mido read the MIDI files,
// fluidsynth turns them into sound, and an SVG renderer draws the pictures. A typical test writes
// or records a note file, plays it through the player module, passes the result to one of these
// programs and parses the text or samples that come back. Picture tests share PictureFacts, which
// readPicture fills from a script's output and the expect functions compare with the notes. Tests
// name the tools they need before using them, through REQUIRE_OR_SKIP.
const std::string sourceFolder = VARGO_SOURCE_DIR;
// Debian's python3-mido installs for the system interpreter only.
const std::string python = "/usr/bin/python3";
// Either sound font will do; the first one found is used, so the sound levels expected below must
// hold for both.
const char* const soundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

// Importing the module in a separate interpreter is the test: Python exits with a status other
// than 0 when the import fails.
bool pythonHasMido() { return runProgram(python, {"-c", "import mido"}).status == 0; }

// An empty result means that neither font is installed, and callers must check for it before
// passing the path on.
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
                                                    "3", "--velocity", "90"});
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
              "960 note_off 2 62 90\n"
              "1440 note_off 2 64 90\n");
}

TEST_F(CommandTest, PlayedFilesRenderToSoundWithASynthesizer) {
    REQUIRE_OR_SKIP(std::filesystem::exists("/usr/bin/fluidsynth"), "fluidsynth");
    // The font has to be looked up before the skip below, which depends on whether one was found.
    const std::string soundFont = installedSoundFont();
    REQUIRE_OR_SKIP(!soundFont.empty(), "timgm6mb-soundfont");
    writeFile("notes.vargo", "\x3C\x40\x43\x48");
    ASSERT_EQ(runVargo({"play", "notes.vargo", "-o", "out.mid", "--player", playerPath(), "--next-noteoff", "2"}).status,
              0);
    // fluidsynth renders to a raw file instead of a sound device, and -n and -i keep it from
    // waiting for MIDI input or opening its shell. The test reads the file as headerless 16-bit
    // stereo at 44100 Hz.
    const tool_tests::ProgramRun rendered =
        runProgram("/usr/bin/fluidsynth", {"-n", "-i", "-q", "-g", "1.0", "-F", folder.file("out.raw"), "-T", "raw", "-O", "s16",
                                           "-r", "44100", soundFont, folder.file("out.mid")});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const std::string raw = fileBytes("out.raw");
    // One stereo frame is two samples of two bytes, so a second takes 44100 * 4 = 176400 bytes.
    // Stopping here also keeps the division for the mean away from an empty file.
    ASSERT_GT(raw.size(), 44100u * 4) << "at least a second of stereo sound";
    double sumOfSquares = 0.0;
    int peak = 0;
    // The bound i + 1 keeps a stray last byte from being read as half a sample.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        // The low byte comes first. Going through uint8_t stops a negative char from filling the
        // upper bits, and the cast to int16_t restores the sign: bytes 0x18 and 0xFC make 64536,
        // which becomes -1000.
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
        peak = std::max(peak, std::abs(sample));
        sumOfSquares += static_cast<double>(sample) * sample;
    }
    // Left and right samples are averaged together, so the divisor is the number of samples, not
    // of frames.
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(raw.size() / 2));
    // A file without notes renders to a peak of 1 or so; these notes to well
    // over a thousand.
    EXPECT_GT(peak, 500) << "the rendered melody is silent";
    EXPECT_GT(rms, 20.0) << "the rendered melody is all but silent";
}

// The RMS of 16-bit stereo samples from `from` to `to` seconds at 44.1 kHz.
double rmsBetween(const std::string& raw, double from, double to) {
    const size_t first = static_cast<size_t>(from * 44100.0) * 4;
    const size_t last = std::min(raw.size(), static_cast<size_t>(to * 44100.0) * 4);
    double sumOfSquares = 0.0;
    size_t samples = 0;
    for (size_t i = first; i + 1 < last; i += 2, ++samples) {
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
        sumOfSquares += static_cast<double>(sample) * sample;
    }
    return samples == 0 ? 0.0 : std::sqrt(sumOfSquares / static_cast<double>(samples));
}

// Repeated pitches, with each note held over one or two kicks: a synth
// hears every kick's note, the repeats too, for the length of its beat.
TEST_F(CommandTest, EveryKicksNoteSoundsThroughASynthesizerRepeatedPitchesToo) {
    REQUIRE_OR_SKIP(std::filesystem::exists("/usr/bin/fluidsynth"), "fluidsynth");
    const std::string soundFont = installedSoundFont();
    REQUIRE_OR_SKIP(!soundFont.empty(), "timgm6mb-soundfont");
    writeFile("notes.vargo", "\x3C\x3C\x3C\x40\x40\x43");
    for (const char* nextNoteOff : {"2", "3"}) {
        SCOPED_TRACE(std::string("--next-noteoff ") + nextNoteOff);
        ASSERT_EQ(runVargo({"play", "notes.vargo", "-o", "out.mid", "--player", playerPath(), "--next-noteoff",
                            nextNoteOff, "--velocity", "100"})
                      .status,
                  0);
        const tool_tests::ProgramRun rendered =
            runProgram("/usr/bin/fluidsynth", {"-n", "-i", "-q", "-g", "1.0", "-F", folder.file("out.raw"), "-T",
                                               "raw", "-O", "s16", "-r", "44100", soundFont, folder.file("out.mid")});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const std::string raw = fileBytes("out.raw");
        // At 120 beats per minute a kick every half second; the last part of
        // each beat, where a note ended at its start would long be silent
        // (an RMS of some 30 against some 1000).
        for (int kick = 0; kick < 6; ++kick) {
            EXPECT_GT(rmsBetween(raw, kick * 0.5 + 0.3, kick * 0.5 + 0.5), 200.0) << "kick " << kick + 1;
        }
    }
}

TEST_F(CommandTest, TheExampleMelodyIsWhatItsScriptWrites) {
    REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido");
    const tool_tests::ProgramRun made =
        runProgram(python, {sourceFolder + "/examples/make_melody.py", folder.file("melody.mid")});
    ASSERT_EQ(made.status, 0) << made.err;
    // The comparison is byte for byte: after a change to the script the shipped melody must be
    // written anew, and the note file recorded from it may have to follow.
    EXPECT_EQ(fileBytes("melody.mid"), testing_support::readFileBytes(sourceFolder + "/examples/melody.mid"));
}

TEST_F(CommandTest, TheExampleNoteFileIsTheRecordingOfTheExampleMelody) {
    const std::string melody = sourceFolder + "/examples/melody.mid";
    const tool_tests::ProgramRun recorded =
        runVargo({"record", melody, "-o", "notes.vargo", "--recorder", recorderPath()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::string notes = fileBytes("notes.vargo");
    // A change in the recorder or in the melody shows here as a difference from the shipped note
    // file.
    EXPECT_EQ(notes, testing_support::readFileBytes(sourceFolder + "/examples/melody.vargo"));

    // Only the second half needs mido, so the skip stands after the comparison that can do without
    // it.
    REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido");
    const tool_tests::ProgramRun read = runProgram(python, {sourceFolder + "/tests/tools/midi_events.py", melody});
    ASSERT_EQ(read.status, 0) << read.err;
    std::istringstream lines(read.out);
    std::string line;
    // Drops the heading with format, ticks and tracks, which does not have the five fields of an
    // event.
    std::getline(lines, line);
    std::string noteOns;
    // Reads tick, kind, channel, note and velocity, using `line` again for the kind. The loop ends
    // at the first record that does not fit, normally the end of the output.
    for (int tick, channel, note, velocity; lines >> tick >> line >> channel >> note >> velocity;) {
        // A note-on with velocity 0 counts as a note-off in MIDI and adds no byte.
        noteOns += line == "note_on" && velocity > 0 ? std::string(1, static_cast<char>(note)) : "";
    }
    EXPECT_EQ(notes, noteOns) << "the recorder keeps the note-ons mido reads, in their order";
}

// A song with a General MIDI drum track that nobody here wrote, shipped by
// a Debian package: five tracks at 192 ticks per quarter note, ten minutes
// long, with 1802 bass drum note-ons on channel 10.
const char* const realBeat = "/usr/share/planetblupi/music/music004.mid";

// Its tracks are named only "Track7" to "Track10": the listing tells them
// apart by instrument and pitches.
TEST_F(CommandTest, TheTracksOfARealSongAreToldApartByProgramAndPitches) {
    REQUIRE_OR_SKIP(std::filesystem::exists(realBeat), "planetblupi-music-midi");
    const tool_tests::ProgramRun listed = runVargo({"record", realBeat, "--list-tracks"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char* row : {"  2      Track7      7         Electric Guitar (muted)  G#2 to E5  2961      no\n",
                            "  3      Track8      8         Clavi                    F2 to F4   2246      no\n",
                            "  5      Track10     10        drums                    -          5196      yes\n"}) {
        EXPECT_NE(listed.out.find(row), std::string::npos) << listed.out;
    }
}

TEST_F(CommandTest, AMelodySteppedByARealDrumTrackSoundsOneNoteOnPerKickAtTheKicksTime) {
    REQUIRE_OR_SKIP(std::filesystem::exists(realBeat), "planetblupi-music-midi");
    REQUIRE_OR_SKIP(pythonHasMido(), "python3-mido");
    // The kicks come from the song, not from a steady tempo, and --loop keeps the melody supplying
    // notes for as long as the kicks last.
    const tool_tests::ProgramRun played =
        runVargo({"play", sourceFolder + "/examples/melody.vargo", "--kicks-from", realBeat, "--loop",
                  "--next-noteoff", "2", "-o", "out.mid", "--player", playerPath()});
    ASSERT_EQ(played.status, 0) << played.err;
    // Merged kicks would share a pulse and leave fewer notes than kicks, so the one-to-one
    // comparison below rests on there being none.
    EXPECT_EQ(played.out.find("merged"), std::string::npos) << "no two kicks of this song lie within two blocks";

    // The script is given the bass drum notes, 35 and 36 in General MIDI, and the channel number
    // 10, counted from 1 as in the comment above.
    const tool_tests::ProgramRun read = runProgram(
        python, {sourceFolder + "/tests/tools/kicks_and_notes.py", realBeat, folder.file("out.mid"), "35,36", "10"});
    ASSERT_EQ(read.status, 0) << read.err;
    std::vector<std::pair<uint64_t, double>> kicks;
    std::vector<uint64_t> noteOnTicks;
    std::istringstream lines(read.out);
    bool unchanged = false;
    // A kick record has a tick and a time in seconds, a played record only a tick. Any other word
    // decides `unchanged`, so the last such word counts.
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
    // The later loops use one index for kicks, ticks and listed times. These equal sizes, asserted
    // first, keep that index in range.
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
        // Headings and summaries do not begin with two numbers, so reading them fails and they are
        // passed over, as are rows of other kinds.
        if (row >> seconds >> tick >> kind && kind == "note-on") {
            listedSeconds.push_back(seconds);
        }
    }
    // Only the start of the listing goes into the message, as the whole has a row for each of
    // thousands of events.
    ASSERT_EQ(listedSeconds.size(), kicks.size()) << played.out.substr(0, 2000);
    // The default block of 64 samples lasts about 1.45 milliseconds, the longest a kick can wait
    // for the next block start.
    const double block = 64.0 / 44100.0;
    for (size_t i = 0; i < kicks.size(); ++i) {
        // The note may sound at the kick's own tick or one later, never before it.
        EXPECT_LE(kicks[i].first, noteOnTicks[i]) << "kick " << i;
        EXPECT_LE(noteOnTicks[i], kicks[i].first + 1) << "kick " << i << ": a block is shorter than a tick";
        // Half a millisecond of slack on both sides allows for rounding in the times as text.
        EXPECT_GE(listedSeconds[i], kicks[i].second - 0.0005) << "kick " << i;
        EXPECT_LE(listedSeconds[i], kicks[i].second + block + 0.0005) << "kick " << i;
    }
}

// What read_picture.py reads in a picture, line by line of the roll.
struct PictureFacts {
    // A horizontal position is origin + time * pixelsPerUnit, with time counted from the start of
    // the whole play. The origin is therefore where time 0 would lie, which for later lines is
    // left of what they show. The line covers `from` to `to`.
    struct Line {
        double origin = 0.0;
        double pixelsPerUnit = 0.0;
        double from = 0.0;
        double to = 0.0;
        std::map<int, std::pair<std::string, double>> pitches;  // name and row middle, by note
        std::vector<std::pair<int, double>> kickNumbers;        // number and x
        int summaryMarks = -1;                                  // -1 for a line drawn note by note
    };
    // Holds the note's own start and end, even where the drawn rectangle is cut at the edge of its
    // line. Two bars with equal note and start are parts of one note. `line` is an index into
    // PictureFacts::lines.
    struct Bar {
        size_t line;
        int note;
        double start, end, x, y, width, height;
        bool still;
    };
    // The unit of the axis: "second" for a play, "index" for a note file.
    std::string unit;
    std::vector<Line> lines;
    std::vector<Bar> bars;
    std::vector<std::pair<double, double>> kicks;      // time and x
    std::vector<std::pair<double, double>> loopJumps;  // time and x
    std::string texts;
    // Stays -1 when no PNG was given to readPicture, so a threshold on it then fails instead of
    // passing unnoticed.
    int pngDark = -1;
};

// Turns the script's output, one fact per line starting with its kind, into PictureFacts. Facts
// that belong to a line of the roll carry that line's index after the kind. Without a PNG path the
// script gets the SVG alone.
PictureFacts readPicture(const std::string& svg, const std::string& png) {
    std::vector<std::string> arguments = {sourceFolder + "/tests/tools/read_picture.py", svg};
    if (!png.empty()) {
        arguments.push_back(png);
    }
    const tool_tests::ProgramRun read = runProgram(python, arguments);
    // An ASSERT cannot be used in a function that returns a value, so a failed script is reported
    // here and parsing goes on with what it printed.
    EXPECT_EQ(read.status, 0) << read.err;
    PictureFacts facts;
    std::istringstream lines(read.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        size_t index = 0;
        words >> kind;
        // Text and png records have no line index and must be handled before one is read. Five
        // characters, "text " with its space, are cut off and the rest is kept as it stands,
        // spaces included.
        if (kind == "text") {
            facts.texts += line.substr(5) + "\n";
            continue;
        }
        if (kind == "png") {
            int width = 0;
            int height = 0;
            words >> width >> height >> facts.pngDark;
            continue;
        }
        words >> index;
        // An axis record appends a line without looking at its index, so axes must arrive in order
        // and ahead of the facts that refer to them.
        if (kind == "axis") {
            facts.lines.emplace_back();
            PictureFacts::Line& axis = facts.lines.back();
            words >> axis.origin >> axis.pixelsPerUnit >> facts.unit >> axis.from >> axis.to;
            continue;
        }
        EXPECT_LT(index, facts.lines.size()) << line;
        // The expectation above only reports; this check is what prevents access beyond the
        // vector.
        if (index >= facts.lines.size()) {
            continue;
        }
        PictureFacts::Line& in = facts.lines[index];
        if (kind == "pitch") {
            int note = 0;
            words >> note;
            // The first access creates the entry for this note, the second fills in the middle of
            // its row.
            words >> in.pitches[note].first >> in.pitches[note].second;
        } else if (kind == "number") {
            in.kickNumbers.emplace_back();
            words >> in.kickNumbers.back().first >> in.kickNumbers.back().second;
        } else if (kind == "summary") {
            words >> in.summaryMarks;
        } else if (kind == "bar") {
            PictureFacts::Bar bar{};
            std::string still;
            bar.line = index;
            words >> bar.note >> bar.start >> bar.end >> bar.x >> bar.y >> bar.width >> bar.height >> still;
            bar.still = still == "still";
            facts.bars.push_back(bar);
        } else if (kind == "kick" || kind == "jump") {
            // Kicks and loop jumps have the same fields and differ only in the list they go to.
            std::vector<std::pair<double, double>>& marks = kind == "kick" ? facts.kicks : facts.loopJumps;
            marks.emplace_back();
            words >> marks.back().first >> marks.back().second;
            // Checks each mark against the scale of its line while that line is at hand, since the
            // stored pairs do not keep its index. The tolerance of about two pixels is far wider
            // than the one for bars.
            EXPECT_NEAR(marks.back().second, in.origin + marks.back().first * in.pixelsPerUnit, 2.02) << line;
        }
    }
    return facts;
}

// Checks the geometry of each rectangle against the scale and rows of its own line. It says
// nothing about which notes should be there, so plays with too many notes to list can use it
// alone.
void expectEveryBarInItsRow(const PictureFacts& facts) {
    for (const PictureFacts::Bar& bar : facts.bars) {
        const PictureFacts::Line& line = facts.lines[bar.line];
        // A note that crosses a line break is drawn only as far as its line goes. On a line from
        // 12 to 24, a note from 11.5 to 12.5 gets a bar from 12 to 12.5.
        const double start = std::max(bar.start, line.from);
        const double end = std::min(bar.end, line.to);
        EXPECT_NEAR(bar.x, line.origin + start * line.pixelsPerUnit, 0.02) << bar.start;
        // Very short notes are still drawn one pixel wide so that they remain visible.
        EXPECT_NEAR(bar.width, std::max(1.0, (end - start) * line.pixelsPerUnit), 0.02) << bar.start;
        // A missing row ends this function here; otherwise the at() calls below would throw.
        ASSERT_EQ(line.pitches.count(bar.note), 1u) << bar.start << ": its line names its pitch";
        EXPECT_EQ(line.pitches.at(bar.note).first, vargo::noteName(bar.note)) << bar.start;
        // Rows are known by their middle, so the bar's middle is compared, whatever its height.
        EXPECT_NEAR(bar.y + bar.height / 2.0, line.pitches.at(bar.note).second, 0.02) << bar.start;
    }
}

// Each bar lies in the row named after its note in its line, from its start
// (or the line's) to its end (or the line's); a note across two lines has a
// bar in each.
void expectBarsInPlace(const PictureFacts& facts, const std::vector<std::array<double, 3>>& expected) {
    std::vector<const PictureFacts::Bar*> notes;
    for (const PictureFacts::Bar& bar : facts.bars) {
        // Joins the bars of one note that was split between lines. Only neighbours are compared,
        // so the parts of a note must follow each other in facts.bars. The pointers stay valid
        // because facts is not changed here.
        if (notes.empty() || bar.start != notes.back()->start || bar.note != notes.back()->note) {
            notes.push_back(&bar);
        }
    }
    // Equal sizes are asserted because the loop below indexes both lists by the expected notes.
    ASSERT_EQ(notes.size(), expected.size()) << "a bar for each note";
    for (size_t i = 0; i < expected.size(); ++i) {
        // Each expected entry is note, start and end, all stored as double, so the note is cast
        // back before comparing.
        EXPECT_EQ(notes[i]->note, static_cast<int>(expected[i][0])) << i;
        EXPECT_NEAR(notes[i]->start, expected[i][1], 0.002) << i;
        EXPECT_NEAR(notes[i]->end, expected[i][2], 0.002) << i;
    }
    expectEveryBarInItsRow(facts);
}

bool pythonHasPil() { return runProgram(python, {"-c", "import PIL.Image"}).status == 0; }
const char* const svgRenderer = "/usr/bin/rsvg-convert";

class PictureTest : public CommandTest {
protected:
    // vargo play of `notes` with `options` and --picture roll.svg, the
    // picture rendered and read.
    PictureFacts playedPicture(const std::string& notes, std::vector<std::string> options,
                               std::string* listing = nullptr) {
        // Rewrites the same file names at each call, so a test that needs two pictures must finish
        // reading the first before asking for the second.
        writeFile("notes.vargo", notes);
        std::vector<std::string> arguments = {"play", "notes.vargo", "-o", "out.mid", "--picture", "roll.svg",
                                              "--player", playerPath()};
        // The caller's options go after the fixed arguments.
        arguments.insert(arguments.end(), options.begin(), options.end());
        const tool_tests::ProgramRun played = runVargo(arguments);
        EXPECT_EQ(played.status, 0) << played.err;
        // The listing is handed out only to callers that ask for it.
        if (listing != nullptr) {
            *listing = played.out;
        }
        // Rendering is a check of its own: an SVG that the renderer cannot read fails here, before
        // its facts are compared.
        const tool_tests::ProgramRun rendered =
            runProgram(svgRenderer, {folder.file("roll.svg"), "-o", folder.file("roll.png")});
        EXPECT_EQ(rendered.status, 0) << rendered.err;
        return readPicture(folder.file("roll.svg"), folder.file("roll.png"));
    }
};

TEST_F(PictureTest, APictureOfWhatThePlayerSentShowsEachNoteInItsRowAndEveryKickAndRenders) {
    REQUIRE_OR_SKIP(std::filesystem::exists(svgRenderer), "librsvg2-bin");
    REQUIRE_OR_SKIP(pythonHasPil(), "python3-pil");
    std::string listing;
    const PictureFacts facts =
        playedPicture("\x3C\x3E\x40\x41",
                      {"--sample-rate", "48000", "--next-noteoff", "2", "--kicks", "5", "--loop", "--step-from", "1",
                       "--step-to", "2"},
                      &listing);
    EXPECT_NE(listing.find("roll.svg: a piano roll of 5 notes and 5 kicks"), std::string::npos) << listing;
    EXPECT_EQ(facts.unit, "second");
    ASSERT_EQ(facts.lines.size(), 1u);
    // C4, D4, E4, then the loop from step_from 1 to step_to 2: D4, E4, the
    // last ended by vargo one beat after the last kick.
    expectBarsInPlace(facts, {{60, 0.0, 0.5}, {62, 0.5, 1.0}, {64, 1.0, 1.5}, {62, 1.5, 2.0}, {64, 2.0, 2.5}});
    // Not even the last note is marked as still sounding, since it was given an end.
    for (size_t i = 0; i < facts.bars.size(); ++i) {
        EXPECT_FALSE(facts.bars[i].still) << i;
    }
    // Five kicks at the default 120 beats per minute lie half a second apart, from 0 to 2.0.
    ASSERT_EQ(facts.kicks.size(), 5u);
    for (size_t i = 0; i < facts.kicks.size(); ++i) {
        EXPECT_NEAR(facts.kicks[i].first, 0.5 * static_cast<double>(i), 1e-6) << i;
    }
    // The loop goes back to step_from 1 after step_to 2: at the fourth kick.
    ASSERT_EQ(facts.loopJumps.size(), 1u);
    EXPECT_NEAR(facts.loopJumps[0].first, 1.5, 1e-6);
    EXPECT_NE(facts.texts.find("loop on (loopit 1): the player loops with step_from 1, step_to 2"),
              std::string::npos)
        << facts.texts;
    // Counts dark pixels in the rendered image, which catches a picture whose SVG has the right
    // elements but renders blank.
    EXPECT_GT(facts.pngDark, 2000) << "the rendered picture shows its bars, names and marks";
}

// Repeated pitches held over a kick: each repeat is a bar of its own, from
// its kick to the next but one, as a synth plays it.
TEST_F(PictureTest, RepeatedPitchesAreBarsOfTheirOwn) {
    REQUIRE_OR_SKIP(std::filesystem::exists(svgRenderer), "librsvg2-bin");
    REQUIRE_OR_SKIP(pythonHasPil(), "python3-pil");
    const PictureFacts facts =
        playedPicture("\x3C\x3C\x3C\x40\x40\x43", {"--sample-rate", "48000", "--next-noteoff", "2"});
    expectBarsInPlace(facts, {{60, 0.0, 0.5}, {60, 0.5, 1.0}, {60, 1.0, 1.5}, {64, 1.5, 2.0}, {64, 2.0, 2.5},
                              {67, 2.5, 3.0}});
}

// Thirty seconds wrap into lines of twelve, like a score: each line names
// the pitches it shows, numbers its kicks and marks where the loop goes back.
TEST_F(PictureTest, APictureOfALongPlayWrapsIntoLinesEachWithItsNamesNumbersAndLoopJumps) {
    REQUIRE_OR_SKIP(std::filesystem::exists(svgRenderer), "librsvg2-bin");
    REQUIRE_OR_SKIP(pythonHasPil(), "python3-pil");
    const PictureFacts facts = playedPicture("\x3C\x3E\x40\x41\x43\x45\x47\x48",
                                             {"--sample-rate", "48000", "--next-noteoff", "2", "--kicks", "60",
                                              "--loop", "--step-from", "2", "--step-to", "5"});
    ASSERT_EQ(facts.lines.size(), 3u) << "30.5 seconds in lines of 12";
    for (size_t i = 0; i < facts.lines.size(); ++i) {
        const PictureFacts::Line& line = facts.lines[i];
        // Lines begin at 0, 12 and 24 seconds, whatever the notes do.
        EXPECT_EQ(line.from, 12.0 * static_cast<double>(i));
        EXPECT_FALSE(line.pitches.empty()) << i;
        ASSERT_FALSE(line.kickNumbers.empty()) << i;
        // Twelve seconds hold 24 kicks, so the lines start with kicks 1, 25 and 49.
        EXPECT_EQ(line.kickNumbers.front().first, 24 * static_cast<int>(i) + 1) << "each line numbers its first kick";
    }
    // Line breaks at 12 and 24 seconds coincide with kicks, where one note ends and the next
    // begins. No note is cut in two, and there are as many bars as notes.
    EXPECT_EQ(facts.bars.size(), 60u);
    expectEveryBarInItsRow(facts);
    EXPECT_EQ(facts.kicks.size(), 60u);
    // Positions 0 to 5, then back to 2 every fourth kick from the seventh.
    ASSERT_EQ(facts.loopJumps.size(), 14u);
    for (size_t i = 0; i < facts.loopJumps.size(); ++i) {
        EXPECT_NEAR(facts.loopJumps[i].first, 3.0 + 2.0 * static_cast<double>(i), 1e-6) << i;
    }
    EXPECT_NE(facts.texts.find("loop on (loopit 1)"), std::string::npos) << facts.texts;
    EXPECT_GT(facts.pngDark, 5000);
}

// Eleven hours of kicks become a summary of forty lines, which says so and
// stays small enough to open.
TEST_F(PictureTest, APictureOfAPlayTooLongToDrawNoteByNoteIsASummaryThatSaysSo) {
    REQUIRE_OR_SKIP(std::filesystem::exists(svgRenderer), "librsvg2-bin");
    REQUIRE_OR_SKIP(pythonHasPil(), "python3-pil");
    std::string listing;
    const PictureFacts facts = playedPicture("\x3C\x3E\x40\x41\x43\x45\x47\x48",
                                             {"--next-noteoff", "3", "--kicks", "80000", "--loop"}, &listing);
    // 80000 kicks half a second apart take 40000 seconds, or 11.1 hours. Forty lines then cover
    // 1000 seconds each, the 16.7 minutes named in the picture's text.
    EXPECT_NE(listing.find("roll.svg: a piano roll of 80000 notes and 80000 kicks, drawn as a summary: too long"),
              std::string::npos);
    // The limit on size is the point of the summary: it must hold however many notes were played.
    EXPECT_LT(fileBytes("roll.svg").size(), 3000000u);
    EXPECT_EQ(facts.lines.size(), 40u);
    EXPECT_NE(facts.texts.find("a summary, to keep the picture small: 11.1 hours in 40 lines of 16.7 minutes"),
              std::string::npos)
        << facts.texts;
    for (const PictureFacts::Line& line : facts.lines) {
        // A line drawn note by note keeps the default of -1, so a positive number also proves that
        // the line is a summary.
        EXPECT_GT(line.summaryMarks, 0);
        // The melody has eight different notes, but the rows run through every semitone from 60 to
        // 72, which makes 13.
        EXPECT_EQ(line.pitches.size(), 13u) << "C4 to C5";
    }
    // Single notes are left out altogether, not drawn beside the summary.
    EXPECT_TRUE(facts.bars.empty());
    EXPECT_TRUE(facts.loopJumps.empty()) << "far too many to mark";
    EXPECT_GT(facts.pngDark, 20000);
}

TEST_F(CommandTest, APictureOfANoteFileShowsItsNotesByIndexAndRenders) {
    REQUIRE_OR_SKIP(std::filesystem::exists(svgRenderer), "librsvg2-bin");
    REQUIRE_OR_SKIP(pythonHasPil(), "python3-pil");
    // The bytes are 60, 64, 200 and 55: three notes with an invalid byte among them, which must
    // keep its place on the axis.
    writeFile("odd.vargo", "\x3C\x40\xC8\x37");
    const tool_tests::ProgramRun listed = runVargo({"notes", "odd.vargo", "--picture", "odd.svg"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("odd.svg: a piano roll of the notes by index"), std::string::npos) << listed.out;
    ASSERT_EQ(runProgram(svgRenderer, {folder.file("odd.svg"), "-o", folder.file("odd.png")}).status, 0);
    const PictureFacts facts = readPicture(folder.file("odd.svg"), folder.file("odd.png"));
    // Without a play there is no time, so each note is one unit wide and starts at its index in
    // the file.
    EXPECT_EQ(facts.unit, "index");
    // Byte 2 (200) is no note and leaves a gap.
    expectBarsInPlace(facts, {{60, 0, 1}, {64, 1, 2}, {55, 3, 4}});
    EXPECT_TRUE(facts.kicks.empty());
    ASSERT_EQ(facts.lines.size(), 1u);
    // Notes 55 to 64 make ten rows, though only three of them hold a bar.
    EXPECT_EQ(facts.lines[0].pitches.size(), 10u) << "a named row for every pitch from G3 to E4";
    EXPECT_GT(facts.pngDark, 1000);

    // A picture named .png is that picture rendered as PNG.
    const tool_tests::ProgramRun png = runVargo({"notes", "odd.vargo", "--picture", "odd-picture.png"});
    ASSERT_EQ(png.status, 0) << png.err;
    // The files must be identical byte for byte, so vargo has to produce the same PNG as the
    // renderer run on odd.svg above.
    EXPECT_EQ(fileBytes("odd-picture.png"), fileBytes("odd.png"));
}

// The time in seconds of the last note-on that vargo play lists.
double lastNoteOnSeconds(const std::string& listing) {
    // Stays -1 when the listing has no note-on, which then fails the caller's lower limit.
    double last = -1.0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        double seconds = 0.0;
        std::string tick;
        std::string kind;
        // The tick is read as text because only its place in the row matters; rows of other kinds
        // are ignored.
        if (words >> seconds >> tick >> kind && kind == "note-on") {
            last = seconds;
        }
    }
    return last;
}

// Where the last sample louder than `threshold` lies in a stereo 16-bit
// rendering at 44100 Hz, in seconds.
double lastAudibleSecond(const std::string& raw, int threshold) {
    // Counts down from the last sample; testing before the decrement ends the loop at 0 without
    // the unsigned index wrapping round.
    for (size_t i = raw.size() / 2; i-- > 0;) {
        const int sample =
            static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
        if (std::abs(sample) > threshold) {
            // Two samples make a frame, so i / 2 is the frame number: sample 88201 is in frame
            // 44100, at 1.0 second.
            return static_cast<double>(i / 2) / 44100.0;
        }
    }
    // A rendering with nothing above the threshold gives 0, the same as sound only at its very
    // start, so this function alone cannot show that a file is audible.
    return 0.0;
}

// A whole song of ten minutes: its melody track recorded, then played on a
// channel whose instrument sustains for as long as a note is on. The
// rendering must end, and fall silent soon after the last kick; its picture
// must stay small and open.
TEST_F(CommandTest, AWholeSongRendersThroughASynthesizerAndFallsSilentAfterTheLastKick) {
    REQUIRE_OR_SKIP(std::filesystem::exists(realBeat), "planetblupi-music-midi");
    REQUIRE_OR_SKIP(std::filesystem::exists("/usr/bin/fluidsynth"), "fluidsynth");
    const std::string soundFont = installedSoundFont();
    REQUIRE_OR_SKIP(!soundFont.empty(), "timgm6mb-soundfont");
    REQUIRE_OR_SKIP(std::filesystem::exists(svgRenderer), "librsvg2-bin");
    ASSERT_EQ(runVargo({"record", realBeat, "--track", "2", "-o", "melody.vargo", "--zero-velocity-as-note-off",
                        "--recorder", recorderPath()})
                  .status,
              0);
    // Channel 9 of the song holds a bass that sounds until its note-off.
    const tool_tests::ProgramRun played =
        runVargo({"play", "melody.vargo", "--kicks-from", realBeat, "--loop", "--next-noteoff", "3", "--channel", "9",
                  "-o", "song.mid", "--picture", "song.svg", "--player", playerPath()});
    ASSERT_EQ(played.status, 0) << played.err;
    const double lastKick = lastNoteOnSeconds(played.out);
    ASSERT_GT(lastKick, 590.0);
    EXPECT_NE(played.out.find("vargo ended 2 notes still sounding"), std::string::npos);

    // Sounding for ever, the rendering would not end: a time limit stops it.
    const tool_tests::ProgramRun rendered =
        runProgram("timeout", {"120", "/usr/bin/fluidsynth", "-n", "-i", "-q", "-F", folder.file("song.raw"), "-T",
                               "raw", "-O", "s16", "-r", "44100", soundFont, folder.file("song.mid")});
    ASSERT_EQ(rendered.status, 0) << "124: the rendering did not end\n" << rendered.err;
    const std::string raw = fileBytes("song.raw");
    const double renderedSeconds = static_cast<double>(raw.size()) / (44100.0 * 4.0);
    EXPECT_LT(renderedSeconds, lastKick + 5.0) << "the synthesizer's own tail aside, it ends with the music";
    EXPECT_LT(lastAudibleSecond(raw, 100), lastKick + 2.0);
    std::filesystem::remove(folder.file("song.raw"));

    EXPECT_LT(fileBytes("song.svg").size(), 3000000u);
    const tool_tests::ProgramRun opened =
        runProgram(svgRenderer, {folder.file("song.svg"), "-o", folder.file("song.png")});
    EXPECT_EQ(opened.status, 0) << opened.err;
}

}  // namespace
