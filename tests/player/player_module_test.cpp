// The player's pins as the host reads them, and what opening an instance does.
#include <cstring>

#include "player_fixture.h"

namespace {

struct ExpectedPin {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* defaultValue;  // null: the cell is left alone
    const char* extra;         // null: the cell is left alone
    int32_t flags;             // 0: the cell is left alone
    bool hasVariable;
};

// A row's position is the pin index that the test asks for, so rows must stay in the order of the
// player's own table.
const ExpectedPin expectedPins[] = {
    {"PLAY", PinDirIn, PinTypeAudio, "0", "10,0,10,0", 0, true},
    {"STOP", PinDirIn, PinTypeAudio, "0", "10,0,10,0", 0, true},
    {"KICK", PinDirIn, PinTypeAudio, "0", "10,0,10,0", 0, true},
    {"channel", PinDirIn, PinTypeEnum, "0", "range 0,15", 0, true},
    {"velocity", PinDirIn, PinTypeEnum, "55", "range 0,127", 0, true},
    {"step_from", PinDirIn, PinTypeEnum, "0", "range 0,2000", 0, true},
    {"step_to", PinDirIn, PinTypeEnum, "0", "range 0,2000", 0, true},
    {"PELMA_PLAYFILE", PinDirIn, PinTypeText, nullptr, "vargo", PinFlagFileName, true},
    {"loopit", PinDirIn, PinTypeEnum, "0", "range 0,1", 0, true},
    {"next noteoff", PinDirIn, PinTypeEnum, "0", "range 0,20", 0, true},
    {"MIDI Out", PinDirOut, PinTypeMidi, nullptr, nullptr, 0, false},
    {"on D: DIAGNOSE.TXT", PinDirSetting, PinTypeBool, "false", nullptr, 0, true},
};

// A record with every byte set to 0xAB. A field that still equals the pattern after a call was
// left alone, which a zeroed record could not tell apart from a field written as 0 or null.
SEPinInfo patternedRecord() {
    SEPinInfo info;
    std::memset(&info, 0xAB, sizeof info);
    return info;
}

// Answers the address as a char pointer, so that differences between two pins count bytes. The
// text behind it is not read.
const char* addressOf(const host::PinDescription& pin) { return static_cast<const char*>(pin.info.variable); }

}  // namespace

TEST_F(PlayerTest, DescribesTwelvePinsAndLeavesTheirDashCellsAlone) {
    // The instance is created but not opened: pins have to be described before open is called.
    host::HostInstance player(library->entries());
    const SEPinInfo pattern = patternedRecord();
    for (int32_t index = 0; index < 12; ++index) {
        SCOPED_TRACE("pin " + std::to_string(index));
        const ExpectedPin& expected = expectedPins[index];
        // Each pin starts from a fresh pattern, so a value written for the pin before it cannot
        // make this one pass.
        SEPinInfo info = pattern;
        ASSERT_EQ(player.dispatch(ModOpGetPinInfo, index, 0, &info), 1);
        EXPECT_STREQ(info.name, expected.name);
        EXPECT_EQ(info.direction, expected.direction);
        EXPECT_EQ(info.datatype, expected.datatype);
        if (expected.defaultValue != nullptr) {
            EXPECT_STREQ(info.defaultValue, expected.defaultValue);
        } else {
            // Compares the pointers themselves. The pattern is no valid address, so a string
            // comparison would crash when the cell was rightly left alone.
            EXPECT_EQ(info.defaultValue, pattern.defaultValue);
        }
        if (expected.extra != nullptr) {
            EXPECT_STREQ(info.extra, expected.extra);
        } else {
            EXPECT_EQ(info.extra, pattern.extra);
        }
        // An expected 0 stands for an untouched field, so the record must then hold the pattern
        // and not 0.
        EXPECT_EQ(info.flags, expected.flags != 0 ? expected.flags : pattern.flags);
        if (expected.hasVariable) {
            // A written variable differs from the pattern and is not null either; its exact place
            // is the matter of the field order test.
            EXPECT_NE(info.variable, pattern.variable);
            EXPECT_NE(info.variable, nullptr);
        } else {
            EXPECT_EQ(info.variable, pattern.variable);
        }
        EXPECT_EQ(info.reserved, pattern.reserved);
    }
}

TEST_F(PlayerTest, IndicesPastTheTableAreRefusedUntouched) {
    host::HostInstance player(library->entries());
    const SEPinInfo pattern = patternedRecord();
    // 12 is the first index after the last row. The negative ones catch a check that tests the
    // upper end only, and INT32_MIN is the lowest value an index can take.
    for (int32_t index : {12, 13, 100, -1, INT32_MIN}) {
        SEPinInfo info = pattern;
        EXPECT_EQ(player.dispatch(ModOpGetPinInfo, index, 0, &info), 0) << "pin " << index;
        // Compares the whole record, so a refused request may not fill in even a single field
        // before it answers 0.
        EXPECT_EQ(std::memcmp(&info, &pattern, sizeof info), 0) << "pin " << index;
    }
}

TEST_F(PlayerTest, PinVariablesLieInTheInstanceInFieldOrder) {
    host::HostInstance player(library->entries());
    const std::vector<host::PinDescription>& pins = player.describePins();
    // Fatal, because the lines below index the list by pin number.
    ASSERT_EQ(pins.size(), 12u);
    // playIn, stopIn, kickIn, the ring, loopIt, channel, velocity, stepFrom,
    // stepTo, ringIndex, nextNoteOff, diagnoseOn, fileName.
    const int32_t fieldOrder[] = {player_pins::play,     player_pins::stop,     player_pins::kick,
                                  player_pins::loopIt,   player_pins::channel,  player_pins::velocity,
                                  player_pins::stepFrom, player_pins::stepTo,   player_pins::nextNoteOff,
                                  player_pins::diagnose, player_pins::playFile};
    // Comparing neighbours is enough to prove the whole order: play before stop and stop before
    // kick also puts play before kick.
    for (size_t i = 1; i < std::size(fieldOrder); ++i) {
        EXPECT_LT(addressOf(pins[fieldOrder[i - 1]]), addressOf(pins[fieldOrder[i]]))
            << "pin " << fieldOrder[i - 1] << " before pin " << fieldOrder[i];
    }
    const char* instance = static_cast<const char*>(player.block()->module);
    EXPECT_GT(addressOf(pins[player_pins::play]), instance);
    // Twenty 32-bit ring words between KICK's and loopit's variables, the
    // 16-bit ringIndex between step_to's and next noteoff's.
    EXPECT_EQ(addressOf(pins[player_pins::loopIt]) - addressOf(pins[player_pins::kick]),
              static_cast<std::ptrdiff_t>(sizeof(float*) + 20 * sizeof(int32_t)));
    // The 4 bytes are step_to's own two and the two of ringIndex, so no padding may come between
    // them.
    EXPECT_EQ(addressOf(pins[player_pins::nextNoteOff]) - addressOf(pins[player_pins::stepTo]), 4);
}

TEST_F(PlayerTest, OpenInstallsTheSequencerOnce) {
    host::HostInstance player(library->entries());
    // Taken before open, so that the check below can tell a replaced entry from the one the
    // instance was created with.
    const ProcessFunction before = player.block()->processEntry;
    player.open();
    EXPECT_NE(player.block()->processEntry, before);
    EXPECT_EQ(player.processFunctionChanges, 1);
    // Sends the open request a second time. The count must stay at 1, so a repeated open does not
    // install the function again.
    player.dispatch(ModOpOpen);
    EXPECT_EQ(player.processFunctionChanges, 1);
}

TEST_F(PlayerTest, TheSequencerIgnoresANullInstance) {
    auto player = openPlayer();
    // Calls the installed function directly, as process offers no way to pass a null instance. The
    // test passes when the call returns and nothing was sent.
    player->block()->processEntry(nullptr, 0);
    EXPECT_TRUE(player->sentMidi.empty());
}
