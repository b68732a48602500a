// vargo.exe given file names as Windows users write them: backslashes,
// drive letters, spaces and letters outside ASCII, typed into a command
// prompt that hands programs the wide command line.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "module_under_test.h"
#include "test_folder.h"
#include "wide_program_run.h"

namespace {

namespace fs = std::filesystem;
using windows_tests::runWide;
using windows_tests::WideRun;

const std::string threeNotes = "\x3C\x40\x43";

std::wstring vargoProgram() {
    const fs::path folder = fs::path(testing_support::moduleFilePath(testing_support::recorderModuleName)).parent_path();
    return (folder / "vargo.exe").wstring();
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::wstring> contentsOf(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).wstring());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A letter outside ASCII that the system's 8-bit code page has, or none.
std::wstring letterOfTheCodePage() {
    for (const wchar_t* letter : {L"\u00eb", L"\u00e9", L"\u00fc", L"\u0451", L"\u03b1", L"\u3042"}) {
        if (!windows_tests::codePageFromWide(letter).empty()) {
            return letter;
        }
    }
    return L"";
}

class WindowsPaths : public ::testing::Test {
protected:
    std::wstring inFolder(const std::wstring& name) const { return (folder.path() / name).wstring(); }
    testing_support::ScratchFolder folder;
};

TEST_F(WindowsPaths, NamesAsUsersWriteThemReachTheFilesTheyName) {
    const std::wstring letter = letterOfTheCodePage();
    ASSERT_FALSE(letter.empty()) << "the code page " << GetACP() << " has none of the letters tried";
    struct Case {
        std::wstring notes;   // the note file, as typed
        std::wstring output;  // the MIDI file, as typed
    };
    const Case cases[] = {
        {L"songs\\take.vargo", L"songs\\played.mid"},
        {inFolder(L"My Songs\\take one.vargo"), inFolder(L"My Songs\\take one played.mid")},
        {L"Caf" + letter + L" Session\\Zo" + letter + L".vargo", inFolder(L"Caf" + letter + L" Session\\out.mid")},
    };
    for (const Case& test : cases) {
        const std::string name = windows_tests::utf8FromWide(test.notes);
        writeBytes(test.notes, threeNotes);

        // What vargo writes into a pipe or file, and its pictures, are UTF-8.
        const WideRun listed = runWide(vargoProgram(), {L"notes", test.notes});
        EXPECT_EQ(listed.status, 0u) << name << ": " << listed.err;
        EXPECT_EQ(listed.out.rfind(name + ": 3 notes", 0), 0u) << listed.out;

        const std::wstring picture = fs::path(test.output).replace_extension(".svg").wstring();
        const WideRun played = runWide(vargoProgram(), {L"play", test.notes, L"-o", test.output, L"--picture", picture});
        ASSERT_EQ(played.status, 0u) << name << ": " << played.err;
        ASSERT_TRUE(fs::exists(test.output)) << name;
        EXPECT_EQ(played.out.rfind(name + ": 3 notes played by", 0), 0u) << played.out;
        EXPECT_NE(bytesOf(picture).find("<title>" + name + " played by"), std::string::npos) << name;

        // The recorder module opens the name it is given itself, so the notes
        // coming back show that it was given the right one.
        const std::wstring take = fs::path(test.notes).parent_path().wstring() + L"\\again.vargo";
        const WideRun recorded = runWide(vargoProgram(), {L"record", test.output, L"-o", take});
        ASSERT_EQ(recorded.status, 0u) << name << ": " << recorded.err;
        EXPECT_EQ(bytesOf(take), threeNotes) << name;
    }
}

TEST_F(WindowsPaths, VargoUnpackedIntoAFolderOutsideAsciiFindsTheModulesBesideIt) {
    const std::wstring letter = letterOfTheCodePage();
    ASSERT_FALSE(letter.empty()) << "the code page " << GetACP() << " has none of the letters tried";
    const fs::path unpacked = folder.path() / (L"Zo" + letter + L" vargo");
    fs::create_directory(unpacked);
    const fs::path built = fs::path(vargoProgram()).parent_path();
    for (const char* name : {"vargo.exe", "VARGO_PLAY_KICK_ab.sem", "VARGO_REC_1.sem"}) {
        fs::copy_file(built / name, unpacked / name);
    }
    writeBytes("take.vargo", threeNotes);
    const WideRun played = runWide((unpacked / "vargo.exe").wstring(), {L"play", L"take.vargo", L"-o", L"out.mid"});
    EXPECT_EQ(played.status, 0u) << played.err;
    EXPECT_TRUE(fs::exists("out.mid"));
}

TEST_F(WindowsPaths, VargoUnpackedIntoAFolderTheCodePageCannotSpellSaysSo) {
    if (GetACP() == CP_UTF8) {
        GTEST_SKIP() << "the system's code page is UTF-8, which spells every name";
    }
    const fs::path unpacked = folder.path() / L"\u03a9 vargo";
    fs::create_directory(unpacked);
    const fs::path built = fs::path(vargoProgram()).parent_path();
    for (const char* name : {"vargo.exe", "VARGO_PLAY_KICK_ab.sem", "VARGO_REC_1.sem"}) {
        fs::copy_file(built / name, unpacked / name);
    }
    writeBytes("take.vargo", threeNotes);
    const std::vector<std::wstring> before = contentsOf(folder.path());
    const WideRun played = runWide((unpacked / "vargo.exe").wstring(), {L"play", L"take.vargo", L"-o", L"out.mid"});
    EXPECT_EQ(played.status, 1u);
    EXPECT_NE(played.err.find("VARGO_PLAY_KICK_ab.sem: this name cannot be given to the modules"), std::string::npos)
        << played.err;
    EXPECT_NE(played.err.find("--player"), std::string::npos) << played.err;
    EXPECT_EQ(contentsOf(folder.path()), before);
}

// Two bass drum kicks on channel 10, a beat apart.
const std::string twoKicks("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0"
                           "MTrk\x00\x00\x00\x0D\x00\x99\x24\x64\x83\x60\x99\x24\x64\x00\xFF\x2F\x00",
                           35);

// Names of Cyrillic, Greek, CJK and German letters together, which no 8-bit
// code page spells whole.
const std::wstring unspellableNames[] = {L"\u0431\u0438\u0442 \u03a9", L"\u97f3\u697d", L"M\u00fcller \u041b\u0430\u0434"};

// vargo opens songs, MIDI files, pictures and the note files it reads or
// replaces itself, by their wide names: no short name is needed, so it works
// for files yet to be made and on volumes that keep none.
TEST_F(WindowsPaths, FilesVargoOpensItselfTakeNamesTheCodePageCannotSpell) {
    writeBytes("take.vargo", threeNotes);
    writeBytes("O.vargo", threeNotes);  // a look-alike that must stay untouched
    for (const std::wstring& name : unspellableNames) {
        const std::string text = windows_tests::utf8FromWide(name);
        const std::wstring song = name + L" song.mid";
        const std::wstring output = name + L" played.mid";
        const std::wstring picture = name + L" roll.svg";
        writeBytes(song, twoKicks);

        const WideRun played =
            runWide(vargoProgram(), {L"play", L"take.vargo", L"--kicks-from", song, L"-o", output, L"--picture", picture});
        ASSERT_EQ(played.status, 0u) << text << ": " << played.err;
        EXPECT_NE(played.out.find(text + " played.mid: 1 track of " + text + " song.mid"), std::string::npos) << played.out;
        EXPECT_EQ(bytesOf(output).rfind("MThd", 0), 0u) << text;
        EXPECT_NE(bytesOf(picture).find("<svg"), std::string::npos) << text;

        // A note file that vargo itself makes and then lists.
        const std::wstring take = name + L" take.vargo";
        const WideRun recorded = runWide(vargoProgram(), {L"record", song, L"-o", take});
        ASSERT_EQ(recorded.status, 0u) << text << ": " << recorded.err;
        EXPECT_EQ(bytesOf(take), "\x24\x24") << text;
        const std::wstring listing = name + L" notes.svg";
        const WideRun listed = runWide(vargoProgram(), {L"notes", take, L"--picture", listing});
        ASSERT_EQ(listed.status, 0u) << text << ": " << listed.err;
        EXPECT_EQ(listed.out.rfind(text + " take.vargo: 2 notes", 0), 0u) << listed.out;
        EXPECT_NE(bytesOf(listing).find("<title>" + text + " take.vargo"), std::string::npos) << text;
    }
    EXPECT_EQ(bytesOf("O.vargo"), threeNotes);
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename().wstring().rfind(L".", 0), std::wstring::npos)
            << "a temporary file stayed: " << windows_tests::utf8FromWide(entry.path().filename().wstring());
    }
}

// The player module opens its note file itself, by an 8-bit name: an
// existing file reaches it through its short (8.3) name, which the system
// spells in ASCII.
TEST_F(WindowsPaths, ANoteFileThePlayerReadsReachesItThroughItsShortName) {
    if (GetACP() == CP_UTF8) {
        GTEST_SKIP() << "the system's code page is UTF-8, which spells every name";
    }
    const std::wstring take = unspellableNames[0] + L" take.vargo";
    writeBytes(take, threeNotes);
    const WideRun played = runWide(vargoProgram(), {L"play", take, L"-o", L"out.mid"});
    ASSERT_EQ(played.status, 0u) << played.err;
    EXPECT_EQ(played.out.rfind(windows_tests::utf8FromWide(take) + ": 3 notes played by", 0), 0u) << played.out;
}

}  // namespace
