// How open turns the declared pins and the host's pin count into the table.
#include <cstring>

#include "probe_fixture.h"

namespace {

// Picks the texts of probe::calls that start with "describePin " and cuts off those 12 characters,
// so "describePin 3" becomes "3" and "open" is dropped. The calls keep their order.
std::vector<std::string> describeCalls() {
    std::vector<std::string> asked;
    for (const std::string& call : probe::calls) {
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        if (call.rfind("describePin ", 0) == 0) {
            asked.push_back(call.substr(12));
        }
    }
    return asked;
}

// Puts numbers into the form describeCalls returns, so that the two lists compare directly.
std::vector<std::string> indices(std::initializer_list<int> values) {
    std::vector<std::string> texts;
    for (int value : values) {
        texts.push_back(std::to_string(value));
    }
    return texts;
}

constexpr probe::DeclaredPin plainPin{PinTypeInt, 0, true};
constexpr probe::DeclaredPin noRecordPin{PinTypeInt, PinFlagNoRecord, true};
constexpr probe::DeclaredPin keptPin{PinTypeInt, PinFlagNoRecord | PinFlagKeepRecord, true};

}  // namespace

TEST_F(ProbeTest, TwelvePinsMapOneToOne) {
    declare(12);
    auto instance = makeInstance();
    instance->describePins();
    // Forgets what creation and describePins recorded; the sequence checked at the end must come
    // from open alone.
    probe::calls.clear();
    instance->dispatch(ModOpOpen);
    probe::Module& module = probeOf(*instance);
    ASSERT_EQ(module.pinCount(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        const SEPin* pin = module.pin(i);
        EXPECT_EQ(pin->index, i);
        EXPECT_EQ(pin->owner, &module);
        // The probe has a separate slot for each index, so an equal address proves which
        // declaration filled the record.
        EXPECT_EQ(pin->variable, module.variable(i));
        EXPECT_EQ(pin->status, 0);
    }
    // Open asks upwards until the probe refuses index 12, the first one past the 12 declared pins,
    // and then asks for the last pin, 11, once more.
    EXPECT_EQ(describeCalls(), indices({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11}));
}

TEST_F(ProbeTest, NoTableForAHostCountOfZeroOrLess) {
    for (int32_t count : {0, -5}) {
        declare(3);
        host::InstanceOptions options;
        options.pinCount = count;
        auto instance = makeInstance(options);
        probe::calls.clear();
        instance->dispatch(ModOpOpen);
        EXPECT_EQ(probeOf(*instance).pinCount(), 0);
        // Index 0 is still asked for although there is no room for a record. The closing request
        // for the last pin then becomes 0 - 1 = -1, which the probe refuses.
        EXPECT_EQ(describeCalls(), indices({0, -1})) << "count " << count;
    }
}

// A record holds at least the two pointers owner and variable. Even at 8 bytes a record,
// 2147483647 records need 17179869176 bytes, far past the 4294967295 that 32 bits can count.
TEST_F(ProbeTest, ATableTooLargeForThirtyTwoBitsIsNotBuilt) {
    declare(3);
    host::InstanceOptions options;
    options.pinCount = INT32_MAX;
    auto instance = makeInstance(options);
    probe::calls.clear();
    instance->dispatch(ModOpOpen);
    EXPECT_EQ(probeOf(*instance).pinCount(), 0);
    // Open gives up before it describes a pin, unlike with a count of zero, where index 0 is still
    // asked for.
    EXPECT_TRUE(describeCalls().empty());
}

// The position in declarationOfRecord is the record and the entry its declaration, both counted
// from 0. An entry of -1 marks a record that must stay blank.
struct SkippingCase {
    const char* name;
    std::vector<probe::DeclaredPin> declared;
    int32_t hostCount;
    std::vector<int> declarationOfRecord;  // which declared pin each record came from
};

class PinSkipping : public ProbeTest, public ::testing::WithParamInterface<SkippingCase> {};

TEST_P(PinSkipping, RecordsFollowTheFlags) {
    const SkippingCase& c = GetParam();
    probe::declaredPins = c.declared;
    host::InstanceOptions options;
    options.pinCount = c.hostCount;
    auto instance = makeInstance(options);
    instance->dispatch(ModOpOpen);
    probe::Module& module = probeOf(*instance);
    // The table has the host's size even when fewer pins are declared.
    ASSERT_EQ(module.pinCount(), c.hostCount);
    for (size_t record = 0; record < c.declarationOfRecord.size(); ++record) {
        const SEPin* pin = module.pin(static_cast<int32_t>(record));
        const int declaration = c.declarationOfRecord[record];
        if (declaration < 0) {
            EXPECT_EQ(pin->owner, nullptr) << "record " << record << " stays blank";
            EXPECT_EQ(pin->variable, nullptr);
        } else {
            EXPECT_EQ(pin->variable, module.variable(declaration)) << "record " << record;
            // The index is the record's own position, not the declaration's: in NoRecordSkipped,
            // record 0 comes from declaration 1 and still has index 0.
            EXPECT_EQ(pin->index, static_cast<int32_t>(record));
        }
    }
}

// In the first case declaration 0 takes no record, so declarations 1 and 2 move up to records 0
// and 1. In the second it keeps record 0, and the host's count of 2 leaves no room for declaration
// 2. The last case has two declarations for four records, so records 2 and 3 stay blank.
INSTANTIATE_TEST_SUITE_P(
    Flags, PinSkipping,
    ::testing::Values(
        SkippingCase{"NoRecordSkipped", {noRecordPin, plainPin, plainPin}, 2, {1, 2}},
        SkippingCase{"KeepRecordCancelsNoRecord", {keptPin, plainPin, plainPin}, 2, {0, 1}},
        SkippingCase{"MorePinsDeclaredThanHostHas", {plainPin, plainPin, plainPin, plainPin}, 3, {0, 1, 2}},
        SkippingCase{"FewerPinsDeclaredLeaveBlankRecords", {plainPin, plainPin}, 4, {0, 1, -1, -1}}),
    [](const ::testing::TestParamInfo<SkippingCase>& param) { return std::string(param.param.name); });

TEST_F(ProbeTest, AutoDuplicatedAudioPinsAskTheHostForTheirBuffers) {
    // Declaration 3 is the last one and repeats: with six host pins it fills records 3, 4 and 5.
    probe::declaredPins = {plainPin, plainPin, plainPin,
                           probe::DeclaredPin{PinTypeAudio, PinFlagAutoDuplicate, false}};
    host::InstanceOptions options;
    options.pinCount = 6;
    auto instance = makeInstance(options);
    instance->open();
    probe::Module& module = probeOf(*instance);
    ASSERT_EQ(module.pinCount(), 6);
    EXPECT_EQ(instance->pinBufferRequests, std::vector<int32_t>({3, 4, 5}));
    for (int32_t i = 3; i < 6; ++i) {
        const SEPin* pin = module.pin(i);
        EXPECT_EQ(pin->datatype, PinTypeAudio);
        // The variable is the record's own cell, and that cell holds the pointer to the host's
        // buffer.
        EXPECT_EQ(pin->variable, &pin->cell.audioBuffer);
        EXPECT_EQ(pin->cell.audioBuffer, instance->audio(i));
    }
}

TEST_F(ProbeTest, PinsWithoutVariableGetStorageByDatatype) {
    const int32_t datatypes[] = {PinTypeEnum, PinTypeBool, PinTypeFloat, PinTypeInt, PinTypeText, PinTypeMidi, 3, 7};
    for (int32_t datatype : datatypes) {
        probe::declaredPins.push_back(probe::DeclaredPin{datatype, 0, false});
    }
    auto instance = makeInstance();
    instance->open();
    probe::Module& module = probeOf(*instance);
    const SEPin* enumPin = module.pin(0);
    EXPECT_EQ(enumPin->variable, &enumPin->cell.enumValue);
    EXPECT_EQ(*static_cast<const int16_t*>(enumPin->variable), 0);
    EXPECT_EQ(module.pin(1)->variable, &module.pin(1)->cell.boolValue);
    EXPECT_EQ(module.pin(2)->variable, &module.pin(2)->cell.floatValue);
    EXPECT_EQ(module.pin(3)->variable, &module.pin(3)->cell.intValue);
    // Pins 4 to 7 have a datatype for which the record offers no storage. Their variable stays
    // null, but the datatype is still carried over.
    for (int32_t i = 4; i < 8; ++i) {
        EXPECT_EQ(module.pin(i)->variable, nullptr) << "datatype " << datatypes[i];
        EXPECT_EQ(module.pin(i)->datatype, datatypes[i]);
    }
}

TEST_F(ProbeTest, GetPinInfoPastTheLastPinLeavesTheRecordAlone) {
    declare(2);
    auto instance = makeInstance();
    SEPinInfo info;
    // A fill other than zero also reveals a write that merely clears a field.
    std::memset(&info, 0xAB, sizeof info);
    const SEPinInfo before = info;
    for (int32_t index : {2, 100, -1}) {
        EXPECT_EQ(instance->dispatch(ModOpGetPinInfo, index, 0, &info), 0);
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    }
    // The last valid index answers 1, so the zeros above come from the range and not from an
    // opcode that is never handled.
    EXPECT_EQ(instance->dispatch(ModOpGetPinInfo, 1, 0, &info), 1);
}

TEST_F(ProbeTest, ASecondOpenBuildsANewTable) {
    declare(3);
    auto instance = makeInstance();
    instance->open();
    instance->open();
    EXPECT_EQ(probeOf(*instance).pinCount(), 3);
    // Looks at the last record, which is filled only if the second open went through the whole
    // table again.
    EXPECT_EQ(probeOf(*instance).pin(2)->owner, &probeOf(*instance));
}
