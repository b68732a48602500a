// The module files and vargo.exe as the Windows loader sees them: 32-bit
// DLLs that export exactly the two entries at their ordinals, and a 32-bit
// program, all needing no compiler runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "module_under_test.h"
#include "pe_image.h"
#include "test_folder.h"

namespace {

// The characters are taken as unsigned char because std::tolower is undefined for negative values,
// which a plain char above 0x7F may be.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// DLLs every Windows installation has.
bool isSystemDll(const std::string& name) {
    static const char* const systemDlls[] = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "user32.dll",
                                             "advapi32.dll", "shell32.dll", "ucrtbase.dll"};
    // Windows matches DLL names without regard to case, so an import spelled KERNEL32.dll has to
    // match the lowercase list.
    const std::string lower = lowercase(name);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // api-ms-win-crt-heap-l1-1-0.dll passes, and a name with that text further in does not.
    return std::find(std::begin(systemDlls), std::end(systemDlls), lower) != std::end(systemDlls) ||
           lower.rfind("api-ms-win-", 0) == 0;
}

// A file that cannot be parsed is recorded as a failure without ending the test; the caller then
// gets whatever was filled in before the error.
pe::Image imageOf(const std::string& path) {
    pe::Image parsed;
    std::string error;
    EXPECT_TRUE(pe::readImage(testing_support::readFileBytes(path), parsed, error)) << path << ": " << error;
    return parsed;
}

class ModuleFileCheck : public ::testing::TestWithParam<const char*> {
protected:
    pe::Image image() const { return imageOf(testing_support::moduleFilePath(GetParam())); }
};

}  // namespace

TEST_P(ModuleFileCheck, IsAThirtyTwoBitDll) {
    const pe::Image parsed = image();
    EXPECT_EQ(parsed.machine, pe::machineI386);
    EXPECT_TRUE(parsed.isPe32);
    EXPECT_TRUE(parsed.isDll);
    // An entry address of 0 would mean that the DLL has no entry point for the loader to call.
    EXPECT_NE(parsed.entryPointRva, 0u);
}

TEST_P(ModuleFileCheck, ExportsExactlyTheTwoEntriesAtTheirOrdinals) {
    const pe::Image parsed = image();
    // Fatal on purpose, as the lines below index both elements. The list has one element for each
    // slot of the export table, named or not, so an extra export by ordinal alone would also make
    // the count wrong.
    ASSERT_EQ(parsed.exports.size(), 2u);
    EXPECT_EQ(parsed.exports[0].name, "getModuleProperties");
    EXPECT_EQ(parsed.exports[0].ordinal, 1u);
    EXPECT_EQ(parsed.exports[1].name, "makeModule");
    EXPECT_EQ(parsed.exports[1].ordinal, 2u);
}

TEST_P(ModuleFileCheck, ImportsOnlySystemDlls) {
    const pe::Image parsed = image();
    // Without this check an empty list would let the loop below pass having tested nothing.
    EXPECT_FALSE(parsed.importedDlls.empty());
    for (const std::string& dll : parsed.importedDlls) {
        EXPECT_TRUE(isSystemDll(dll)) << GetParam() << " needs " << dll;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleFileCheck,
                         ::testing::Values(testing_support::playerModuleName,
                                           testing_support::recorderModuleName));

#if defined(VARGO_PROGRAM_BUILT)
// Built, and zipped, beside the module files.
TEST(VargoProgram, IsAThirtyTwoBitProgramThatImportsOnlySystemDlls) {
    const std::filesystem::path vargo =
        std::filesystem::path(testing_support::moduleFilePath(testing_support::recorderModuleName)).parent_path() /
        "vargo.exe";
    ASSERT_TRUE(std::filesystem::exists(vargo)) << vargo.string();
    const pe::Image parsed = imageOf(vargo.string());
    EXPECT_EQ(parsed.machine, pe::machineI386);
    EXPECT_TRUE(parsed.isPe32);
    EXPECT_FALSE(parsed.isDll);
    EXPECT_FALSE(parsed.importedDlls.empty());
    for (const std::string& dll : parsed.importedDlls) {
        EXPECT_TRUE(isSystemDll(dll)) << "vargo.exe needs " << dll;
    }
}
#endif

TEST(PeImage, DamagedFilesAreRefused) {
    const std::string module =
        testing_support::readFileBytes(testing_support::moduleFilePath(testing_support::recorderModuleName));
    // Makes sure that the cuts below, at 64 and 512 bytes, really shorten the file.
    ASSERT_GT(module.size(), 1024u);
    // The empty text fails at the first two bytes, and "MZ" alone passes them but has no header
    // offset at 0x3C. The cut at 0x40 keeps that offset, whose four bytes end exactly there, but
    // nothing after it. The last one is whole except for its first two bytes.
    const std::string damaged[] = {
        "",
        "MZ",
        module.substr(0, 0x40),
        module.substr(0, 0x200),
        std::string("XY") + module.substr(2),
    };
    for (const std::string& bytes : damaged) {
        pe::Image parsed;
        std::string error;
        EXPECT_FALSE(pe::readImage(bytes, parsed, error)) << bytes.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}
