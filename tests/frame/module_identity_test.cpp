// What each module library tells the host before any instance exists, and
// how makeModule answers.
#include <gtest/gtest.h>

#include <sstream>

#include "host_instance.h"
#include "module_properties.h"
#include "module_under_test.h"

using testing_support::loadFreshModule;

namespace {

// Runs the same checks on the player and the recorder library, taking what differs between them
// from a table row. Every test loads its library itself and stops if that fails, so none relies on
// state another test left. The properties entry is asked with index 0, then repeatedly, with
// another index and with no record to fill. The remaining tests make instances, with and without a
// host callback, and look up symbols by name.
struct Identity {
    const char* file;
    const char* name;
    // Counts the line feeds too. A framed line takes 37 characters and a line feed, so the player
    // has 10 * 38 plus 24 for its name line, 404, and the recorder 9 * 38 plus 12, 354.
    size_t aboutLength;
    const char* nameLine;
};

const Identity identities[] = {
    {testing_support::playerModuleName, "VARGO_PLAY_KICK_from_to\n", 404, "VARGO_PLAY_KICK_from_to"},
    {testing_support::recorderModuleName, "VARGO_REC_1", 354, "VARGO_REC_1"},
};

// A line feed at the end of the text adds no empty last line: "a\nb\n" gives two lines. That lets
// lines.back() be the closing frame.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

class ModuleIdentity : public ::testing::TestWithParam<Identity> {};

TEST_P(ModuleIdentity, PropertiesNameTheModule) {
    auto file = loadFreshModule(GetParam().file);
    ASSERT_NE(file, nullptr);
    const host::ModuleProperties properties = host::readModuleProperties(file->entries());
    EXPECT_EQ(properties.answer, 1);
    EXPECT_EQ(properties.interfaceVersion, 2230);
    EXPECT_EQ(properties.name, GetParam().name);
    EXPECT_TRUE(properties.idIsName);
    EXPECT_EQ(properties.about.size(), GetParam().aboutLength);
    EXPECT_EQ(properties.about.back(), '\n');

    const std::vector<std::string> lines = linesOf(properties.about);
    const std::string frame = " " + std::string(36, '*');
    EXPECT_EQ(lines.front(), frame);
    EXPECT_EQ(lines.back(), frame);
    EXPECT_EQ(lines[5], GetParam().nameLine);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i != 5) {
            EXPECT_EQ(lines[i].size(), 37u) << "line " << i + 1;
            EXPECT_EQ(lines[i][0], ' ') << "line " << i + 1;
        }
    }
    EXPECT_NE(properties.about.find("enjoy THE MUSIC"), std::string::npos);
}

TEST_P(ModuleIdentity, RepeatedRequestsGiveTheSameTextsAtTheSameAddresses) {
    auto file = loadFreshModule(GetParam().file);
    ASSERT_NE(file, nullptr);
    SEModuleInfo first{};
    SEModuleInfo second{};
    ASSERT_EQ(file->entries().getModuleProperties(0, &first), 1);
    // Copied before the second request, since a text rewritten in place would look unchanged
    // through two equal pointers. The name and about pointers are compared as addresses, this copy
    // by its characters.
    const std::string about = first.about;
    ASSERT_EQ(file->entries().getModuleProperties(0, &second), 1);
    EXPECT_EQ(first.name, second.name);
    EXPECT_EQ(first.about, second.about);
    EXPECT_EQ(second.about, about);
}

TEST_P(ModuleIdentity, OtherIndicesWriteOnlyTheVersion) {
    auto file = loadFreshModule(GetParam().file);
    ASSERT_NE(file, nullptr);
    const char* hostText = "host";
    // The version starts at 0 and the other fields at recognizable values, so both a missing write
    // and an unwanted one show.
    SEModuleInfo info{hostText, hostText, hostText, {7, 8}, 0};
    EXPECT_EQ(file->entries().getModuleProperties(1, &info), 0);
    EXPECT_EQ(info.interfaceVersion, 2230);
    EXPECT_EQ(info.name, hostText);
    EXPECT_EQ(info.id, hostText);
    EXPECT_EQ(info.about, hostText);
    EXPECT_EQ(info.hostWords[0], 7);
    EXPECT_EQ(info.hostWords[1], 8);
    EXPECT_EQ(file->entries().getModuleProperties(0, nullptr), 0);
}

TEST_P(ModuleIdentity, MakeModuleRefusesWrongArgumentsAndMakesNewInstances) {
    auto file = loadFreshModule(GetParam().file);
    ASSERT_NE(file, nullptr);
    const MakeModuleFunction makeModule = file->entries().makeModule;
    EXPECT_EQ(makeModule(0, 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(makeModule(1, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(makeModule(-1, 1, nullptr, nullptr), nullptr);

    // Both instances live at once, so differing addresses prove separate objects; after a release
    // the same memory could be handed out again.
    host::HostInstance first(file->entries());
    host::HostInstance second(file->entries());
    ASSERT_TRUE(first.created());
    ASSERT_TRUE(second.created());
    EXPECT_NE(first.block(), second.block());
    EXPECT_EQ(first.block()->magic, 0x5345504c);
    EXPECT_NE(first.block()->module, second.block()->module);
}

TEST_P(ModuleIdentity, AnInstanceWithoutHostCallbackOpensAndCloses) {
    auto file = loadFreshModule(GetParam().file);
    ASSERT_NE(file, nullptr);
    host::InstanceOptions options;
    // Opening normally sends requests to the host, such as the one for the pin count. Here there
    // is no callback to take them, and open, process and close must still work.
    options.withCallback = false;
    host::HostInstance instance(file->entries(), options);
    ASSERT_TRUE(instance.created());
    instance.open();
    instance.process(0);
    EXPECT_EQ(instance.close(), 1);
}

TEST_P(ModuleIdentity, OnlyTheTwoEntriesAreExported) {
    host::ModuleFileLoad load = host::ModuleFile::load(testing_support::moduleFilePath(GetParam().file), true);
    const std::unique_ptr<host::ModuleFile>& file = load.file;
    ASSERT_NE(file, nullptr) << load.fault;
    EXPECT_NE(file->entries().getModuleProperties, nullptr);
    EXPECT_NE(file->entries().makeModule, nullptr);
    // These are matched as plain strings, so a function renamed in the library needs its new name
    // here.
    for (const char* internal : {"createModule", "fillModuleInfo", "nameBuffer", "aboutBuffer",
                                 "openExclusive", "writeDiagnosticsLine", "DllMain"}) {
        EXPECT_EQ(file->findSymbol(internal), nullptr) << internal << " is exported";
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleIdentity, ::testing::ValuesIn(identities),
                         [](const ::testing::TestParamInfo<Identity>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, which binds the file names in the
                             // table.
                             return std::string(param.param.file);
                         });
