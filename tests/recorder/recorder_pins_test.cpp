// The recorder's pin table as the host reads it.
#include "recorder_fixture.h"

namespace {

struct ExpectedPin {
    const char* name;
    int32_t direction;
    int32_t datatype;
    const char* defaultValue;
    const char* extra;
    int32_t flags;
    bool hasVariable;
};

// The order matters: a pin's place here is its index in the host's list, and the comparison goes
// by position.
const ExpectedPin recorderPins[] = {
    {"MIDI In", PinDirIn, PinTypeMidi, "", "", 0, false},
    {"REC", PinDirIn, PinTypeAudio, "0", "10,0,10,0", 0, true},
    {"OUTFILE", PinDirIn, PinTypeText, "", "vargo", PinFlagFileName, true},
    {"on D: DIAGNOSE.TXT", PinDirSetting, PinTypeBool, "false", "", 0, true},
};

}  // namespace

// The size check has to be an ASSERT, because the loop indexes recorderPins by the host's count
// and would run past the table if a fifth pin were reported. For the variable only null or not
// null is compared.
TEST_F(RecorderTest, DeclaresItsFourPins) {
    host::HostInstance recorder(library->entries());
    const std::vector<host::PinDescription>& pins = recorder.describePins();
    ASSERT_EQ(pins.size(), 4u);
    for (size_t i = 0; i < pins.size(); ++i) {
        const ExpectedPin& expected = recorderPins[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(pins[i].name, expected.name);
        EXPECT_EQ(pins[i].info.direction, expected.direction);
        EXPECT_EQ(pins[i].info.datatype, expected.datatype);
        EXPECT_EQ(pins[i].defaultValue, expected.defaultValue);
        EXPECT_EQ(pins[i].extra, expected.extra);
        EXPECT_EQ(pins[i].info.flags, expected.flags);
        EXPECT_EQ(pins[i].info.variable != nullptr, expected.hasVariable);
        EXPECT_EQ(pins[i].info.reserved, 0);
    }
    // Valid indices are 0 to 3, so 4 is the first one past the end. A refused index must return 0
    // and leave the zeroed struct alone, which the still-null name shows.
    for (int32_t index : {4, 5, 100, -1}) {
        SEPinInfo untouched{};
        EXPECT_EQ(recorder.dispatch(ModOpGetPinInfo, index, 0, &untouched), 0);
        EXPECT_EQ(untouched.name, nullptr);
    }
}

TEST_F(RecorderTest, OpenInstallsTheProcessFunctionOnce) {
    auto recorder = openRecorder();
    EXPECT_EQ(recorder->processFunctionChanges, 1);
    // Opens the same instance a second time, past the helper, so the count would reach 2 if each
    // open installed the function.
    recorder->dispatch(ModOpOpen);
    EXPECT_EQ(recorder->processFunctionChanges, 1);
}
