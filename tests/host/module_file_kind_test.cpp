// A file of the wrong kind offered as a module file is named for what it is,
// with what to load instead: by the host model, by vargo and by vargo check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_file.h"
#include "module_file_kind.h"
#include "module_under_test.h"
#include "test_folder.h"
#include "vargo_runner.h"

namespace {

#if defined(_WIN32)
constexpr const char* extension = ".sem";
constexpr bool onWindows = true;
#else
constexpr const char* extension = ".so";
constexpr bool onWindows = false;
#endif
// The loader is called inside this test program, so the test's own pointer width is the width a
// module must have: 8-byte pointers give 64.
constexpr int wordBits = sizeof(void*) * 8;

// Overwrites `width` bytes in place, lowest byte first: 0x8664 at 0x44 with width 2 puts 0x64 at
// 0x44 and 0x86 at 0x45. Nothing here grows the string or checks its length, so it must already
// hold at least at + width bytes.
void putLittleEndian(std::string& bytes, size_t at, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The first bytes of an ELF library's header: its class (1 for 32-bit, 2 for
// 64-bit) and its machine.
std::string elfHeader(int elfClass, uint32_t machine) {
    // 64 bytes is the whole header of a 64-bit ELF file; the 32-bit header is 52 bytes, so the one
    // length serves both classes.
    std::string bytes(64, '\0');
    // The literal is split because a hex escape takes every hex digit that follows it: written as
    // one, the E would be read as part of the escape.
    bytes.replace(0, 4, "\x7f" "ELF");
    bytes[4] = static_cast<char>(elfClass);
    bytes[5] = 1;  // little-endian
    bytes[6] = 1;
    putLittleEndian(bytes, 16, 3, 2);  // a shared object
    putLittleEndian(bytes, 18, machine, 2);
    return bytes;
}

// The first bytes of a PE library: the DOS stub's pointer to the PE header,
// its machine and its optional header's magic (0x10B 32-bit, 0x20B 64-bit).
std::string peHeader(uint32_t machine, uint32_t magic) {
    // The file ends right after the magic: 64 bytes of DOS header, then the 4-byte signature, the
    // 20-byte file header and the 2-byte magic, 90 bytes in all.
    std::string bytes(0x40 + 26, '\0');
    bytes.replace(0, 2, "MZ");
    putLittleEndian(bytes, 0x3C, 0x40, 4);
    // The explicit length keeps the two zero bytes. Without it the string would be just "PE", the
    // replacement would shorten the file to 88 bytes, and the magic written at offset 88 would
    // fall past its end.
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    putLittleEndian(bytes, 0x44, machine, 2);
    putLittleEndian(bytes, 0x40 + 24, magic, 2);
    return bytes;
}

// The machine follows this program's width and not `elfClass`. In a 64-bit build the
// linux-other-width case is therefore class 1 with machine 62, and the expected reason speaks of
// the width alone.
std::string thisProcessorElf(int elfClass) { return elfHeader(elfClass, wordBits == 64 ? 62 : 3); }

struct KindCase {
    const char* name;  // the file's name, without the extension
    std::string bytes;
    std::string reason;  // what follows "NAME: "; empty for a file the loader may take
};

// The expected texts depend on the system and width of the build, so one list serves every build.
// An empty reason marks the file whose header fits the program: linux-ours on Linux, windows32 on
// Windows, where the texts take the program to be 32-bit.
std::vector<KindCase> kindCases() {
    const std::string load =
        std::string("load a module file (") + extension + "), such as VARGO_PLAY_KICK_ab" + extension;
    const std::string otherBits = std::to_string(wordBits == 64 ? 32 : 64);
    const std::string ours = std::to_string(wordBits);
    const std::string windowsModule = onWindows ? "" : "; on Linux load the .so built beside it";
    const std::string linuxModule = onWindows ? "; on Windows load the .sem built beside it" : "";
    // The song's bytes hold zeros, so their length, 14, is given; otherwise the string would end
    // after "MThd". For linux-arm64 a 32-bit Linux program is expected to hear of the width, and
    // only a 64-bit one of the processor.
    std::vector<KindCase> cases = {
        {"song", std::string("MThd\0\0\0\6\0\0\0\1\1\xE0", 14),
         "is a MIDI file, not a module file; " + load + ", and give MIDI files to vargo record"},
        {"text", "this is no module file\n", "cannot load the module file: it is no library of any system; " + load},
        {"empty", "", "cannot load the module file: it is empty; " + load},
        {"windows32", peHeader(0x14C, 0x10B), onWindows ? "" : "is a 32-bit Windows module" + windowsModule},
        {"windows64", peHeader(0x8664, 0x20B),
         onWindows ? "is a 64-bit Windows module, and this program is 32-bit; load a 32-bit .sem, such as the one "
                     "built beside this program"
                   : "is a 64-bit Windows module" + windowsModule},
        {"linux-other-width", thisProcessorElf(wordBits == 64 ? 1 : 2),
         onWindows ? "is a " + otherBits + "-bit Linux module" + linuxModule
                   : "is a " + otherBits + "-bit Linux module, and this program is " + ours + "-bit; load a " + ours +
                         "-bit .so, such as the one built beside this program"},
        {"linux-arm64", elfHeader(2, 183),
         onWindows ? "is a 64-bit Linux module" + linuxModule
         : wordBits == 64
             ? "is a 64-bit Linux module for ARM64 processors, and this program runs on x86-64 ones; load a module "
               "built for x86-64"
             : "is a 64-bit Linux module, and this program is 32-bit; load a 32-bit .so, such as the one built beside "
               "this program"},
        {"linux-ours", thisProcessorElf(wordBits == 64 ? 2 : 1),
         onWindows ? "is a " + ours + "-bit Linux module" + linuxModule : ""},
    };
    return cases;
}

TEST(WrongKindOfModuleFile, IsNamedForWhatItIsWithWhatToLoadInstead) {
    testing_support::ScratchFolder folder;
    // The folder bears a module file's extension, so its name alone can't give it away.
    const std::string folderName = std::string("a folder") + extension;
    std::filesystem::create_directory(folder.file(folderName));
    EXPECT_EQ(host::wrongKindOfModuleFile(folder.file(folderName)),
              std::string("is a folder, not a module file; load a module file (") + extension +
                  ") in it, such as VARGO_PLAY_KICK_ab" + extension);
    // The module built for the tests is the counterpart: a real module file gets an empty answer.
    EXPECT_EQ(host::wrongKindOfModuleFile(testing_support::moduleFilePath(testing_support::playerModuleName)), "");
    for (const KindCase& kind : kindCases()) {
        const std::string name = kind.name + std::string(extension);
        testing_support::writeFileBytes(folder.file(name), kind.bytes);
        EXPECT_EQ(host::wrongKindOfModuleFile(folder.file(name)), kind.reason) << kind.name;
        // These files are bare headers, so one that passes as the right kind is still no library
        // that could be loaded; only its kind is tested.
        if (kind.reason.empty()) {
            continue;
        }
        const host::ModuleFileLoad load = host::ModuleFile::load(folder.file(name), false);
        EXPECT_EQ(load.file, nullptr) << kind.name;
        // The loader must give the same reason as the direct call above, with the path it was
        // given in front.
        EXPECT_EQ(load.fault, folder.file(name) + ": " + kind.reason);
    }
}

#if defined(VARGO_PROGRAM_BUILT)
// vargo names the file as it was given; vargo check fails its loading.
TEST(WrongKindOfModuleFile, VargoAndItsCheckSayWhatTheFileIs) {
    testing_support::ScratchFolder folder;
    for (const KindCase& kind : kindCases()) {
        if (kind.reason.empty()) {
            continue;
        }
        const std::string name = kind.name + std::string(extension);
        testing_support::writeFileBytes(folder.file(name), kind.bytes);
        const tool_tests::ProgramRun info = tool_tests::runVargo({"info", name});
        EXPECT_EQ(info.status, 1) << kind.name;
        EXPECT_EQ(info.err, "vargo: " + name + ": " + kind.reason + "\n");
        // The seed is fixed because the report repeats it after the reason, where the last
        // expectation looks for "(seed 1)".
        const tool_tests::ProgramRun check = tool_tests::runVargo({"check", name, "--seed", "1", "--only", "loading"});
        EXPECT_EQ(check.status, 1) << kind.name;
        EXPECT_NE(check.out.find("  FAIL   loading: "), std::string::npos) << check.out;
        // The search runs from the colon before the reason to the seed after it, so a reason cut
        // short or added to fails, while the text in front of it is left open.
        EXPECT_NE(check.out.find(": " + kind.reason + " (seed 1)"), std::string::npos) << check.out;
    }
}
#endif

}  // namespace
