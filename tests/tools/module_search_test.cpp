// Where vargo finds the module files when no --player or --recorder names
// them: VARGO_MODULE_DIR, then its own folder, then lib/vargo beside that
// folder, as a package installs it. vargo runs from copies laid out so.
#include <cstdlib>

#include "command_fixture.h"

namespace {

namespace fs = std::filesystem;
using tool_tests::runProgram;

#if !defined(_WIN32)

// Sets an environment variable for the programs a test starts, and removes
// it again.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~EnvironmentSetting() { unsetenv(name_); }

private:
    const char* name_;
};

class ModuleSearchTest : public CommandTest {
protected:
    // prefix/bin/vargo with both module files in prefix/lib/vargo, and a
    // one-note-per-kick note file to play.
    void SetUp() override {
        fs::create_directories(folder.file("prefix/bin"));
        fs::create_directories(folder.file("prefix/lib/vargo"));
        fs::copy_file(tool_tests::vargoPath(), vargo);
        fs::copy_file(playerPath(), folder.file("prefix/lib/vargo/VARGO_PLAY_KICK_ab.so"));
        fs::copy_file(recorderPath(), folder.file("prefix/lib/vargo/VARGO_REC_1.so"));
        writeFile("notes.vargo", "\x3C\x40\x43");
    }

    const std::string vargo = folder.file("prefix/bin/vargo");
};

TEST_F(ModuleSearchTest, TakesTheFirstPlaceThatHoldsTheModuleFile) {
    struct Case {
        const char* what;
        std::string moduleFolder;                  // VARGO_MODULE_DIR, when not empty
        std::string notAModuleBesideVargo;         // a file of that name beside vargo that is no module
        std::vector<std::string> extra;
        std::string refused;                       // the module file named in the error, or empty to play
    };
    const std::string beside = folder.file("prefix/bin/VARGO_PLAY_KICK_ab.so");
    const Case cases[] = {
        {"the installed folder", "", "", {}, ""},
        {"beside vargo before the installed folder", "", beside, {}, beside},
        {"VARGO_MODULE_DIR before beside vargo", folder.file("prefix/lib/vargo"), beside, {}, ""},
        {"VARGO_MODULE_DIR even without the file", folder.file("empty"), "", {},
         folder.file("empty/VARGO_PLAY_KICK_ab.so")},
        {"--player before all", folder.file("empty"), "", {"--player", playerPath()}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        if (!test.notAModuleBesideVargo.empty()) {
            writeFile(test.notAModuleBesideVargo, "not a module file");
        }
        std::unique_ptr<EnvironmentSetting> setting;
        if (!test.moduleFolder.empty()) {
            setting = std::make_unique<EnvironmentSetting>("VARGO_MODULE_DIR", test.moduleFolder);
        }
        std::vector<std::string> arguments = {"play", "notes.vargo", "-o", "played.mid"};
        arguments.insert(arguments.end(), test.extra.begin(), test.extra.end());
        const tool_tests::ProgramRun run = runProgram(vargo, arguments);
        if (test.refused.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("3 notes played"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind("vargo: " + test.refused + ": ", 0), 0u) << run.err;
        }
        fs::remove(beside);
    }
}

TEST_F(ModuleSearchTest, RecordFindsTheInstalledRecorderAndTheHelpSaysTheOrder) {
    writeSong("song.mid", {at(0, 0x90, 60, 90), at(240, 0x80, 60, 0)});
    const tool_tests::ProgramRun recorded = runProgram(vargo, {"record", "song.mid", "-o", "taken.vargo"});
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(fileBytes("taken.vargo"), "\x3C");

    const tool_tests::ProgramRun help = runProgram(vargo, {"--help"});
    EXPECT_NE(help.out.find("VARGO_MODULE_DIR"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("lib/vargo"), std::string::npos) << help.out;
}

#endif

}  // namespace
