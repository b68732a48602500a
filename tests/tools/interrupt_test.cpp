// A command stopped by the user leaves each output as it was or as it would
// have been, never half-written, and no temporary file beside it.
#include "command_fixture.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

class InterruptTest : public CommandTest {
protected:
    bool hasPartialFile() const {
        for (const std::string& name : folderContents()) {
            if (name.find(".partial") != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// The picture goes to a named pipe that nobody reads, so vargo waits there
// with the MIDI file's new content written beside it, not yet in place.
TEST_F(InterruptTest, AnInterruptedPlayLeavesTheOldFileAndNoPartialFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        writeFile("notes.vargo", "\x3C\x3E\x40");
        writeFile("out.mid", "the take before");
        ASSERT_EQ(mkfifo(folder.file("roll.svg").c_str(), 0600), 0);
        const std::string vargo = tool_tests::vargoPath();
        const std::string player = playerPath();
        std::vector<std::string> words = {vargo, "play", "notes.vargo", "-o", "out.mid", "--picture", "roll.svg",
                                          "--player", player};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(&word[0]);
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, vargo.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int wait = 0; wait < 2000 && !hasPartialFile(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(hasPartialFile()) << "vargo waits with the new MIDI file written beside the old one";
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(hasPartialFile());
        EXPECT_EQ(fileBytes("out.mid"), "the take before");
        std::filesystem::remove(folder.file("roll.svg"));
    }
}

}  // namespace

#endif
