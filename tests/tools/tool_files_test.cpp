// Reading inputs and replacing outputs: a failed write leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "exclusive_file.h"
#include "file_bytes.h"
#include "pin_description.h"
#include "test_folder.h"
#include "tool_error.h"

namespace {

namespace fs = std::filesystem;

// Bare names of the folder's direct entries. Directory iteration has no fixed order, so they are
// sorted to compare with a literal list.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Turns a ToolError into its message and gives an empty string when the action succeeds, so a
// missing refusal fails the comparison with the expected text. Other exceptions pass through and
// fail the test.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const vargo::ToolError& error) {
        return error.what();
    }
    return "";
}

TEST(ToolFiles, ReplaceFileWritesOrReplacesAndLeavesNothingElse) {
    testing_support::ScratchFolder folder;
    const std::string target = folder.file("out.mid");
    vargo::replaceFile(target, "first");
    vargo::replaceFile(target, "second");
    EXPECT_EQ(testing_support::readFileBytes(target), "second");
    // The whole listing is compared, so a temporary file left beside the target would fail this.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.mid"});
}

TEST(ToolFiles, AReplacedFileKeepsItsPermissions) {
#if defined(_WIN32)
    // GTEST_SKIP returns from the test, so the rest is compiled on Windows but not run.
    GTEST_SKIP() << "Windows files have no mode bits beyond read-only, which takes no output";
#endif
    testing_support::ScratchFolder folder;
    const std::string target = folder.file("out.mid");
    vargo::replaceFile(target, "first");
    // Mode 0640. A newly created file commonly gets 0644, so a replacement that did not carry the
    // old mode over would usually show.
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, chosen);
    vargo::replaceFile(target, "second");
    // The mask keeps the nine read, write and execute bits and leaves out set-id and sticky bits.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, chosen);
}

TEST(ToolFiles, OutputsThatCannotBeWrittenAreRefusedWithNothingLeft) {
    testing_support::ScratchFolder folder;
    fs::create_directory(folder.file("a folder"));
    const std::string missingFolder = folder.file("missing/out.mid");
    const std::string error = errorOf([&] { vargo::replaceFile(missingFolder, "bytes"); });
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(error.rfind(missingFolder + ": cannot write", 0), 0u) << error;
    EXPECT_NE(errorOf([&] { vargo::replaceFile(folder.file("a folder"), "bytes"); }).find("it is a folder"),
              std::string::npos);
    // Covers both refusals: the missing folder was not created on the way, and no temporary file
    // stayed behind.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a folder"});
    EXPECT_TRUE(fs::is_empty(folder.file("a folder")));
}

TEST(ToolFiles, APendingOutputReachesItsTargetOnlyWhenCommitted) {
    testing_support::ScratchFolder folder;
    const std::string target = folder.file("notes.vargo");
    testing_support::writeFileBytes(target, "old");
    {
        vargo::PendingOutput pending(target, "old");
        // The bytes go straight to the temporary path and not through write(), so commit has to
        // put in place whatever that file holds.
        testing_support::writeFileBytes(pending.temporaryPath(), "old and new");
    }
    // The block ended without a commit, so the destructor dropped the new bytes and removed the
    // temporary file.
    EXPECT_EQ(testing_support::readFileBytes(target), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.vargo"});
    {
        vargo::PendingOutput pending(target, "old");
        testing_support::writeFileBytes(pending.temporaryPath(), "old and new");
        // The only step that differs from the block above; without it the target would still read
        // "old".
        pending.commit();
    }
    EXPECT_EQ(testing_support::readFileBytes(target), "old and new");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.vargo"});
}

TEST(ToolFiles, AnOutputThatARecorderHoldsIsRefusedAndEveryNoteItWritesLands) {
    testing_support::ScratchFolder folder;
    const std::string target = folder.file("take.vargo");
    testing_support::writeFileBytes(target, "AB");
    std::FILE* recorder = nullptr;
    // Fatal on failure, because the stream is used below.
    ASSERT_EQ(openExclusive(target.c_str(), "a+b", &recorder), 0);  // as the recorder opens its note file
    const std::string refusal = target + ": another program holds it (a recorder writing to it?)";
    EXPECT_EQ(errorOf([&] { vargo::replaceFile(target, "new"); }), refusal);
    // The constructor itself throws, so a held target is refused before there is a temporary path
    // to write to.
    EXPECT_EQ(errorOf([&] { vargo::PendingOutput pending(target); }), refusal);
    std::fputc('C', recorder);
    std::fclose(recorder);
    // AB was there before and C came through the recorder's stream. Had the path been given a new
    // file, C would have gone to the old one and been missing here.
    EXPECT_EQ(testing_support::readFileBytes(target), "ABC");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"take.vargo"});
}

TEST(ToolFiles, APendingOutputHoldsItsTargetUntilTheNewContentIsInPlace) {
    testing_support::ScratchFolder folder;
    const std::string target = folder.file("take.vargo");
    testing_support::writeFileBytes(target, "AB");
    vargo::PendingOutput pending(target);
    // The content is read through the pending output, which holds the file at this point.
    EXPECT_EQ(pending.targetContent(), "AB");
    std::FILE* recorder = nullptr;
    EXPECT_NE(openExclusive(target.c_str(), "a+b", &recorder), 0) << "a recorder cannot start writing it now";
    pending.write("ABC");
    pending.commit();
    // The pending output is still in scope, so this shows that commit ends the hold and not the
    // destructor.
    ASSERT_EQ(openExclusive(target.c_str(), "a+b", &recorder), 0) << "and can once it is in place";
    std::fclose(recorder);
    EXPECT_EQ(testing_support::readFileBytes(target), "ABC");
}

TEST(ToolFiles, MissingInputsAndFoldersAreRefusedByName) {
    testing_support::ScratchFolder folder;
    const std::string missing = folder.file("missing.mid");
    EXPECT_EQ(errorOf([&] { vargo::readWholeFile(missing); }), missing + ": no such file");
    // A folder exists but cannot be read as a file, so it gets its own message instead of "no such
    // file".
    EXPECT_EQ(errorOf([&] { vargo::readWholeFile(folder.path().string()); }),
              folder.path().string() + ": is a folder, not a file");
}

TEST(PinFacts, EnumRangesAreReadFromTheExtraText) {
    // Equal bounds are a valid range of one value. Reversed bounds, a trailing space, a missing
    // prefix or number, and a maximum of 40000 give no range at all, not a corrected one.
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"range 0,15", std::pair<int, int>{0, 15}},   {"range -5,2000", std::pair<int, int>{-5, 2000}},
        {"range 3,3", std::pair<int, int>{3, 3}},     {"range 5,1", std::nullopt},
        {"range 0,15 ", std::nullopt},                {"0,15", std::nullopt},
        {"", std::nullopt},                           {"range 0,40000", std::nullopt},
        {"range ,1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<host::EnumRange> range = host::parseEnumRange(text);
        // Fatal, because the lines below read the expected pair whenever a range was parsed.
        ASSERT_EQ(range.has_value(), expected.has_value()) << text;
        if (range) {
            EXPECT_EQ(range->minimum, expected->first) << text;
            EXPECT_EQ(range->maximum, expected->second) << text;
        }
    }
}

TEST(PinFacts, SkippedPinsHaveNoHostIndex) {
    std::vector<host::PinDescription> pins(4);
    pins[0].info.flags = PinFlagNoRecord;
    // The keep flag outweighs the skip flag, so this pin is still numbered. Pin 0 is skipped and
    // gets -1, and pins 1, 2 and 3 get 0, 1 and 2: a skipped pin uses up no number.
    pins[2].info.flags = PinFlagNoRecord | PinFlagKeepRecord;
    host::numberHostPins(pins);
    std::vector<int32_t> hostIndices;
    for (const host::PinDescription& pin : pins) {
        hostIndices.push_back(pin.hostIndex);
    }
    EXPECT_EQ(hostIndices, (std::vector<int32_t>{-1, 0, 1, 2}));
    // Known flags are joined by name and the leftover bit is printed as a number, so an unnamed
    // flag stays visible.
    EXPECT_EQ(host::flagNames(PinFlagNoRecord | PinFlagKeepRecord | 0x1), "NoRecord+KeepRecord+1");
    EXPECT_EQ(host::flagNames(0), "-");
}

}  // namespace
