// Paths that are not regular files. An output that is a device or named
// pipe is written through and stays what it is; a symbolic link is followed
// and the file it names replaced; an input that is no regular file is
// refused at once, never waited on. Run as root, a rename would replace even
// /dev/null, so these run on the system's own devices.
#include "command_fixture.h"

#if !defined(_WIN32)

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tool_tests::runProgram;
using tool_tests::runVargo;

// Asks symlink_status, which looks at the entry itself, so a link reports "link" and not the kind
// of the file it names. With the error_code overload a missing path does not throw but comes back
// as not_found, "none".
std::string typeOf(const std::string& path) {
    std::error_code ignored;
    switch (fs::symlink_status(path, ignored).type()) {
        case fs::file_type::regular: return "file";
        case fs::file_type::symlink: return "link";
        case fs::file_type::fifo: return "fifo";
        case fs::file_type::character: return "device";
        case fs::file_type::socket: return "socket";
        case fs::file_type::not_found: return "none";
        default: return "other";
    }
}

class PathKindsTest : public CommandTest {
protected:
    void SetUp() override {
        // A note file holds one byte per note, here 60, 62 and 64. The standard input test expects
        // these three to be counted.
        writeFile("notes.vargo", "\x3C\x3E\x40");
        writeFile("old.mid", "the old file");
        writeSong("song.mid", {at(0, 0x90, 60, 100), at(480, 0x80, 60, 0)});
        ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);
        // Link targets are relative names and resolve against the folder that holds the link.
        // link-to-link.mid reaches old.mid in two hops; dangling.mid names new.mid, which must not
        // exist before the test plays into it.
        fs::create_symlink("old.mid", folder.file("link.mid"));
        fs::create_symlink("link.mid", folder.file("link-to-link.mid"));
        fs::create_symlink("new.mid", folder.file("dangling.mid"));
        // bind makes the socket's entry in the folder, and the entry outlives close, so the tests
        // find a socket there without a process behind it.
        const int made = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = folder.file("socket");
        // Strictly less, because at least one byte of the zeroed sun_path has to remain after the
        // name to end it.
        ASSERT_LT(name.size(), sizeof address.sun_path);
        std::copy(name.begin(), name.end(), address.sun_path);
        ASSERT_EQ(bind(made, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(made);
    }

    std::vector<std::string> play(const std::string& notes, const std::string& output,
                                  const std::string& player = playerPath()) const {
        return {"play", notes, "-o", output, "--player", player};
    }
};

TEST_F(PathKindsTest, OutputsAreWrittenThroughDevicesAndPipesAndFollowLinks) {
    struct Case {
        std::string output;
        int status;
        std::string message;  // on standard error, empty for none
        std::string kindAfter;
    };
    // /dev/full can be opened, but each write to it fails for lack of space, so its case shows a
    // write error reaching the exit status and the message while the device stays.
    const Case cases[] = {
        {"/dev/null", 0, "", "device"},
        {"/dev/full", 1, "vargo: /dev/full: cannot write: No space left on device", "device"},
        {"link.mid", 0, "", "link"},
        {"link-to-link.mid", 0, "", "link"},
        {"dangling.mid", 0, "", "link"},
        {"socket", 1, "vargo: socket: cannot write: it is a socket, which takes no file", "socket"},
    };
    for (const Case& test : cases) {
        const tool_tests::ProgramRun run = runVargo(play("notes.vargo", test.output));
        EXPECT_EQ(run.status, test.status) << test.output << ": " << run.err;
        EXPECT_EQ(run.err, test.message.empty() ? "" : test.message + "\n") << test.output;
        // The /dev paths are absolute and used as they are; the other names lie in the test's
        // folder.
        EXPECT_EQ(typeOf(test.output[0] == '/' ? test.output : folder.file(test.output)), test.kindAfter)
            << test.output;
    }
    // old.mid began as "the old file", so a MIDI header there proves that the target was rewritten
    // although the links themselves stayed links.
    EXPECT_EQ(fileBytes("old.mid").substr(0, 4), "MThd") << "the links' file is replaced";
    EXPECT_EQ(fileBytes("new.mid").substr(0, 4), "MThd") << "a link to no file makes the file it names";
    // This follows the failing cases as well, so a write that was refused or broke off must not
    // leave a .partial file either.
    for (const std::string& name : folderContents()) {
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    }
}

TEST_F(PathKindsTest, APipeGetsTheWholeFileAndStaysAPipe) {
    std::string received;
    // The reader has to run beside vargo: opening a pipe for writing blocks until somebody opens
    // it for reading, and the other way round. The iterators read until the writer closes its end,
    // which is how the whole file is gathered.
    std::thread reader([&] {
        std::ifstream pipe(folder.file("pipe"), std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(pipe), std::istreambuf_iterator<char>());
    });
    const tool_tests::ProgramRun run = runVargo(play("notes.vargo", "pipe"));
    // The thread fills received by reference, so it must have finished before the comparison
    // below.
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    // A second run into a regular file gives the bytes to compare with. This needs equal input to
    // give equal output, so nothing such as the time or the output's name may enter the file.
    ASSERT_EQ(runVargo(play("notes.vargo", "out.mid")).status, 0);
    EXPECT_EQ(received, fileBytes("out.mid"));
    EXPECT_EQ(typeOf(folder.file("pipe")), "fifo");
}

TEST_F(PathKindsTest, InputsThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    const std::string because = ", not a regular file: vargo reads only regular files, since it reads each one whole";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each case puts the odd file in one place: notes, song, kicks, the recorder's output or the
    // player module. The last three have wordings of their own.
    const std::vector<Case> cases = {
        {play("pipe", "out.mid"), "pipe: is a named pipe (FIFO)" + because},
        {play("/dev/zero", "out.mid"), "/dev/zero: is a device" + because},
        {play("socket", "out.mid"), "socket: is a socket" + because},
        {{"notes", "pipe"}, "pipe: is a named pipe (FIFO)" + because},
        {{"notes", "/dev/zero"}, "/dev/zero: is a device" + because},
        {{"record", "pipe", "-o", "take.vargo", "--recorder", recorderPath()}, "pipe: is a named pipe (FIFO)" + because},
        {{"play", "notes.vargo", "--kicks-from", "/dev/zero", "-o", "out.mid", "--player", playerPath()},
         "/dev/zero: is a device" + because},
        {{"record", "song.mid", "-o", "/dev/null", "--recorder", recorderPath()},
         "/dev/null: is a device or named pipe, not a note file"},
        {{"record", "song.mid", "-o", "pipe", "--recorder", recorderPath()},
         "pipe: is a device or named pipe, not a note file"},
        {play("notes.vargo", "out.mid", "pipe"), "pipe: not a module file: it is not a regular file"},
    };
    for (const Case& test : cases) {
        // timeout ends a run after 20 seconds and then exits with 124; otherwise it passes on
        // vargo's own status. Without it, a regression that opened the pipe or read /dev/zero to
        // its end would hang the test.
        std::vector<std::string> arguments = {"20", tool_tests::vargoPath()};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        const tool_tests::ProgramRun run = runProgram("timeout", arguments);
        EXPECT_EQ(run.status, 1) << test.message << " (124: it waited)";
        EXPECT_EQ(run.err.find("vargo: " + test.message), 0u) << run.err;
    }
    EXPECT_EQ(typeOf("/dev/null"), "device");
    EXPECT_EQ(typeOf(folder.file("pipe")), "fifo");
    // The refused recording from the pipe named take.vargo as its output, which must not have been
    // created.
    EXPECT_EQ(typeOf(folder.file("take.vargo")), "none");
}

// Standard input, given as "-", is read where vargo reads the file itself,
// and only up to a bound.
TEST_F(PathKindsTest, StandardInputIsReadWhereVargoReadsTheFileItself) {
    const std::string vargo = "'" + tool_tests::vargoPath() + "'";
    const tool_tests::ProgramRun listed = runProgram("sh", {"-c", vargo + " notes - < notes.vargo"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find("-: 3 notes;"), 0u) << listed.out;
    const tool_tests::ProgramRun recorded = runProgram(
        "sh", {"-c", vargo + " record - -o take.vargo --recorder '" + recorderPath() + "' < song.mid"});
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(fileBytes("take.vargo"), "\x3C");
    // /dev/zero never ends, so this run finishes only because reading stops at the bound.
    const tool_tests::ProgramRun endless = runProgram("sh", {"-c", vargo + " notes - < /dev/zero"});
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "vargo: standard input: holds more than 64 MiB, more than vargo reads from it\n");
    // Unlike notes and record, play leaves the reading to the player module, which needs a file
    // name, so "-" is refused here.
    const tool_tests::ProgramRun played = runProgram("sh", {"-c", vargo + " play - -o out.mid < notes.vargo"});
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.err.find("-: the player opens its note file by name"), std::string::npos) << played.err;
}

}  // namespace

#endif
