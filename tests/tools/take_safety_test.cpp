// No vargo command loses a take: a file that a recorder holds is never
// replaced, and no output overwrites one of the command's inputs.
#include "command_fixture.h"

#include <cstdio>

#include "exclusive_file.h"

namespace {

using tool_tests::runVargo;

// The wording that the four refusals of a held file share. Each caller puts the file's name before
// it, and the refusal to play a held take adds what the player cannot do.
const char* const heldReason = "another program holds it (a recorder writing to it?)";

// A note file held the way a recorder holds the file it records into.
class HeldByARecorder {
public:
    // Mode "a+b" keeps the bytes the file already has and sends every write to its end, so holding
    // a take does not alter it. A result of 0 means the file was opened.
    explicit HeldByARecorder(const std::string& path) { EXPECT_EQ(openExclusive(path.c_str(), "a+b", &stream_), 0); }
    ~HeldByARecorder() { letGo(); }
    // The bytes may stay in the stream's buffer until letGo closes it, so the file is not to be
    // checked for them before that.
    void record(const std::string& notes) { std::fwrite(notes.data(), 1, notes.size(), stream_); }
    // Closing writes out what is still buffered. The pointer is then cleared, so the destructor's
    // call after an explicit one does not close the stream twice.
    void letGo() {
        if (stream_ != nullptr) {
            std::fclose(stream_);
            stream_ = nullptr;
        }
    }

private:
    std::FILE* stream_ = nullptr;
};

class TakeSafetyTest : public CommandTest {
protected:
    // A note file holds one byte a note, so take.vargo starts with two notes, 60 and 62. The song
    // has two note-ons, key 60 on channel 1 and key 36 on channel 10, which a recording adds as
    // the bytes 3C 24.
    void SetUp() override {
        writeSong("song.mid", {at(0, 0x90, 60, 100), at(480, 0x99, 36, 100)});
        writeFile("take.vargo", "\x3C\x3E");
        writeFile("notes.vargo", "\x40\x41\x43");
    }

    // Every file of the folder with its bytes.
    std::vector<std::pair<std::string, std::string>> everything() const {
        // Names are kept beside the bytes, so comparing two of these lists shows a file that was
        // added, removed or changed.
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : folderContents()) {
            files.emplace_back(name, fileBytes(name));
        }
        return files;
    }

    // A refusal is exit status 1 with exactly one line on the error stream. The message need only
    // occur somewhere in that line, so a case may give just the part that matters to it.
    void expectRefused(const std::vector<std::string>& arguments, const std::string& message) const {
        const tool_tests::ProgramRun run = runVargo(arguments);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(tool_tests::lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
};

TEST_F(TakeSafetyTest, AFileARecorderHoldsIsNeverReplacedAndEveryNoteItWritesLands) {
    const std::vector<std::string> recordIntoTake = {"record", "song.mid", "-o", "take.vargo", "--recorder",
                                                     recorderPath()};
    writeFile("played.mid", "an earlier MIDI file");
    HeldByARecorder recorder(folder.file("take.vargo"));
    HeldByARecorder otherRecorder(folder.file("played.mid"));
    // Taken once both files are held, and compared after all four refusals, so a change made by
    // any of them shows.
    const auto before = everything();
    expectRefused(recordIntoTake, std::string("take.vargo: ") + heldReason);
    std::vector<std::string> replaceTake = recordIntoTake;
    replaceTake.push_back("--replace");
    expectRefused(replaceTake, std::string("take.vargo: ") + heldReason);
    expectRefused({"play", "take.vargo", "-o", "out.mid", "--player", playerPath()},
                  std::string("take.vargo: ") + heldReason + "; the player cannot load it until it lets go");
    // Here the input is free and only the output is held, so the refusal can only come from
    // played.mid.
    expectRefused({"play", "notes.vargo", "-o", "played.mid", "--player", playerPath()},
                  std::string("played.mid: ") + heldReason);
    EXPECT_EQ(everything(), before) << "nothing written, nothing left behind";

    // The order matters: the notes are written while the file is held, and letting go puts them on
    // disk before the file is read and the next recording opens it.
    recorder.record("\x48\x4A");
    recorder.letGo();
    otherRecorder.letGo();
    EXPECT_EQ(fileBytes("take.vargo"), "\x3C\x3E\x48\x4A") << "every note the recorder wrote is in the file";
    const tool_tests::ProgramRun recorded = runVargo(recordIntoTake);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(fileBytes("take.vargo"), "\x3C\x3E\x48\x4A\x3C\x24") << "and the next take appends to them";
}

// A second take onto an old file is said before it is recorded; --replace
// puts it into a file of its own that takes the old one's place.
TEST_F(TakeSafetyTest, ASecondTakeIsSaidAndReplaceStartsTheFileAfresh) {
    struct Case {
        bool replace;
        const char* said;
        const char* notes;
        const char* summary;
    };
    const Case cases[] = {
        {false,
         "take.vargo already holds 2 notes: the take goes after them (--replace records it into a new file that "
         "takes this one's place)\n",
         "\x3C\x3E\x3C\x24", "take.vargo: 2 notes recorded, 4 notes in the file\n"},
        {true, "take.vargo already holds 2 notes: the take replaces them\n", "\x3C\x24",
         "take.vargo: 2 notes recorded, 2 notes in the file\n"},
    };
    for (const Case& test : cases) {
        // Written anew for each case, since the appending case leaves four notes and the replacing
        // one must again find two.
        writeFile("take.vargo", "\x3C\x3E");
        std::vector<std::string> arguments = {"record", "song.mid", "-o", "take.vargo", "--recorder", recorderPath()};
        if (test.replace) {
            arguments.push_back("--replace");
        }
        const tool_tests::ProgramRun run = runVargo(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        // Position 0 means the output begins with this text, not merely that it contains it.
        EXPECT_EQ(run.out.find(test.said), 0u) << "said first, before recording:\n" << run.out;
        EXPECT_NE(run.out.find(test.summary), std::string::npos) << run.out;
        EXPECT_EQ(fileBytes("take.vargo"), test.notes);
    }
    const std::vector<std::string> untouched = {"notes.vargo", "song.mid", "take.vargo"};
    EXPECT_EQ(folderContents(), untouched) << "no temporary file left";
}

TEST_F(TakeSafetyTest, AnOutputThatIsOneOfTheInputsIsRefusedBeforeAnythingIsWritten) {
    // A hard link is a second name for the same file, so comparing the paths as text would not
    // find these matches.
    std::filesystem::create_hard_link(folder.file("take.vargo"), folder.file("take-link.vargo"));
    std::filesystem::create_hard_link(folder.file("song.mid"), folder.file("song-link.mid"));
    const std::string player = playerPath();
    const std::string recorder = recorderPath();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"record", "song.mid", "-o", "song.mid", "--recorder", recorder},
         "song.mid: is the same file as the song song.mid; vargo never writes over a file it reads"},
        {{"record", "song.mid", "-o", "song-link.mid", "--recorder", recorder},
         "song-link.mid: is the same file as the song song.mid"},
        {{"record", "song.mid", "-o", recorder, "--recorder", recorder}, "is the same file as the recorder module"},
        {{"play", "take.vargo", "-o", "take.vargo", "--player", player},
         "take.vargo: is the same file as the note file take.vargo"},
        {{"play", "take.vargo", "-o", "./take.vargo", "--player", player},
         "./take.vargo: is the same file as the note file take.vargo"},
        {{"play", "take.vargo", "-o", "take-link.vargo", "--player", player},
         "take-link.vargo: is the same file as the note file take.vargo"},
        {{"play", "take.vargo", "--kicks-from", "song.mid", "-o", "song-link.mid", "--player", player},
         "song-link.mid: is the same file as the song song.mid"},
        {{"play", "take.vargo", "-o", "out.mid", "--picture", "take-link.vargo", "--player", player},
         "take-link.vargo: is the same file as the note file take.vargo"},
        {{"notes", "take.vargo", "--picture", "take.vargo"},
         "take.vargo: is the same file as the note file take.vargo"},
    };
#if !defined(_WIN32)
    // The target is relative to the folder the link lies in, so the bare name reaches the take.
    // Windows is left out because creating a symbolic link there usually needs a special
    // privilege.
    std::filesystem::create_symlink("take.vargo", folder.file("take-symlink.vargo"));
    cases.push_back({{"play", "take.vargo", "-o", "take-symlink.vargo", "--player", player},
                     "take-symlink.vargo: is the same file as the note file take.vargo"});
#endif
    // Taken after the links are made, so they belong to the expected contents. One snapshot serves
    // every case, because a refused command must leave the folder as it found it.
    const auto before = everything();
    for (const Case& test : cases) {
        expectRefused(test.arguments, test.message);
        EXPECT_EQ(everything(), before) << test.message;
    }
}

}  // namespace
