// The host block, the dispatcher and the event entry as the host sees them.
#include <cmath>
#include <cstring>

#include "probe_fixture.h"

namespace {

// Reads a value stored directly after the host block, `offset` bytes in: the sample rate at 0, the
// block size at 4. Copying the bytes avoids reading through a pointer of another type.
template <typename T>
T readBehindBlock(const SEHostBlock* block, size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(block) + sizeof(SEHostBlock) + offset, sizeof value);
    return value;
}

}  // namespace

// Checks a block that has received no opcode yet, so the sample rate and block size found behind
// it are the defaults.
TEST_F(ProbeTest, FreshBlockHoldsTheInterfaceConstants) {
    int hostData = 0;
    SEHostBlock* block = makeModule(0, 1, nullptr, &hostData);
    ASSERT_NE(block, nullptr);

    // The bytes as they lie in memory. Together with the number below they fix the byte order:
    // 0x4C comes first and is the lowest byte of 0x5345504c.
    const unsigned char magicBytes[4] = {0x4C, 0x50, 0x45, 0x53};
    EXPECT_EQ(std::memcmp(&block->magic, magicBytes, 4), 0);
    EXPECT_EQ(block->magic, 0x5345504c);
    EXPECT_EQ(block->version, 1);
    EXPECT_EQ(block->hostData, &hostData);
    EXPECT_EQ(block->reserved0, 0);
    for (int32_t word : block->reserved1) {
        EXPECT_EQ(word, 0);
    }
    EXPECT_NE(block->dispatcherEntry, nullptr);
    EXPECT_NE(block->processEntry, nullptr);
    EXPECT_NE(block->eventEntry, nullptr);
    EXPECT_EQ(readBehindBlock<float>(block, 0), 44100.0f);
    EXPECT_EQ(readBehindBlock<int32_t>(block, 4), 1024);
    // The instance's address is the module field, not the block's.
    EXPECT_NE(block->module, static_cast<void*>(block));
    // The block was made without a HostInstance to close it, so the test closes it itself. This
    // has to be the last use of the block, as closing destroys the instance.
    EXPECT_EQ(block->dispatcherEntry(block, ModOpClose, 0, 0, nullptr, 0.0f), 1);
}

TEST_F(ProbeTest, ProcessAndEventEntriesReceiveTheInstance) {
    auto instance = makeInstance();
    // Before open the process entry does nothing.
    instance->process(3);
    EXPECT_EQ(probeOf(*instance).processedWith, nullptr);

    instance->open();
    instance->process(7);
    // The process entry is handed the block's module field, not the block's own address.
    EXPECT_EQ(probeOf(*instance).processedWith, instance->block()->module);
    EXPECT_EQ(probeOf(*instance).processedOffset, 7);

    probe::calls.clear();
    instance->midi(midiWord(0x90, 60, 64), 5, 0xFFFF);
    // The message is 64 * 65536 + 60 * 256 + 0x90 = 4209808, and the extra word 0xFFFF arrives as
    // 65535, not as -1.
    EXPECT_EQ(probe::calls, std::vector<std::string>({"midiIn 5 4209808 65535"}));
}

TEST_F(ProbeTest, SampleRateAndBlockSizeAreStoredBehindTheBlock) {
    auto instance = makeInstance();
    // The sample rate travels in the float argument, the block size in the second integer.
    EXPECT_EQ(instance->dispatch(ModOpSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
    EXPECT_EQ(instance->dispatch(ModOpSetBlockSize, 0, 64), 0);
    EXPECT_EQ(readBehindBlock<float>(instance->block(), 0), 48000.0f);
    EXPECT_EQ(readBehindBlock<int32_t>(instance->block(), 4), 64);
    EXPECT_EQ(probeOf(*instance).sampleRate(), 48000.0f);
    EXPECT_EQ(probeOf(*instance).blockSize(), 64);
}

// Unknown opcodes must leave no trace, neither a call into the module nor a changed byte in the
// block.
TEST_F(ProbeTest, UnlistedOpcodesAnswerZeroAndDoNothing) {
    auto instance = makeInstance();
    SEHostBlock before = *instance->block();
    for (int32_t opcode : {4, 5, 7, 9, 10, 11, 14, 15, 100, -1, INT32_MIN}) {
        EXPECT_EQ(instance->dispatch(opcode, 1, 2, nullptr, 3.0f), 0) << "opcode " << opcode;
    }
    EXPECT_TRUE(probe::calls.empty());
    EXPECT_EQ(std::memcmp(&before, instance->block(), sizeof before), 0);
}

TEST_F(ProbeTest, NotifyAndPassThroughReachTheirOperations) {
    auto instance = makeInstance();
    int marker = 0;
    // Every notify reaches the plain operation, but only a positive value, here 5, also reaches
    // notifyValue. 0 and -3 add one call each, 5 adds two.
    EXPECT_EQ(instance->dispatch(ModOpNotify, 0), 0);
    EXPECT_EQ(instance->dispatch(ModOpNotify, 5), 0);
    EXPECT_EQ(instance->dispatch(ModOpNotify, -3), 0);
    EXPECT_EQ(instance->dispatch(ModOpPassThrough, 11, 22, &marker), 0);
    const std::string pointer = std::to_string(reinterpret_cast<SEPointerSized>(&marker));
    // The module receives the two integers in the opposite order from the dispatcher: sent as 11,
    // 22, recorded as 22, 11.
    EXPECT_EQ(probe::calls, std::vector<std::string>({"notify", "notify", "notifyValue 5", "notify",
                                                      "passThrough 22 11 " + pointer}));
}

TEST_F(ProbeTest, CloseRunsCloseThenTheDestructorAndAnswersOne) {
    auto instance = makeInstance();
    instance->open();
    probe::calls.clear();
    EXPECT_EQ(instance->close(), 1);
    // The order matters: close still runs on a whole object, and the destructor follows within the
    // same dispatch.
    EXPECT_EQ(probe::calls, std::vector<std::string>({"close", "destructor"}));
}

// The answer is one object for all instances, rewritten by each request, while the process record
// it points to belongs to the instance asked.
TEST_F(ProbeTest, ProcessRecordAnswerIsSharedAndNamesTheLastAsker) {
    auto first = makeInstance();
    auto second = makeInstance();
    first->open();
    const auto* firstAnswer = reinterpret_cast<const ProcessRecordAnswer*>(first->dispatch(ModOpGetProcessRecord));
    EXPECT_EQ(firstAnswer->one, 1);
    EXPECT_EQ(firstAnswer->size, 16);
    EXPECT_EQ(firstAnswer->zero, 0);
    EXPECT_EQ(firstAnswer->record->function, first->block()->processEntry);
    EXPECT_EQ(firstAnswer->record->function, &probe::recordingProcess);
    // Kept now, because the second request makes firstAnswer->record point to the other instance's
    // record.
    const ProcessRecord* firstRecord = firstAnswer->record;

    const auto* secondAnswer = reinterpret_cast<const ProcessRecordAnswer*>(second->dispatch(ModOpGetProcessRecord));
    EXPECT_EQ(secondAnswer, firstAnswer);
    EXPECT_NE(secondAnswer->record, firstRecord);
    EXPECT_EQ(secondAnswer->record->function, second->block()->processEntry);
}

TEST_F(ProbeTest, PinStatusUpdatedIsOneShotOtherStatusesStay) {
    declare(3);
    auto instance = makeInstance();
    instance->open();
    SEPin* pin = probeOf(*instance).pin(2);
    ASSERT_NE(pin, nullptr);

    instance->pinStatus(2, PinStatusUpdated);
    // statusSeen is what the module read during the notice, so the status was 1 then and was put
    // back to 0 only afterwards.
    EXPECT_EQ(probeOf(*instance).statusSeen, 1);
    EXPECT_EQ(pin->status, 0);

    instance->pinStatus(2, 2);
    EXPECT_EQ(probeOf(*instance).statusSeen, 2);
    // Status 2 outlasts its notice, unlike PinStatusUpdated.
    EXPECT_EQ(pin->status, 2);
}

TEST_F(ProbeTest, EventsTheModuleCannotTakeAreIgnored) {
    declare(2);
    auto instance = makeInstance();
    // No table yet.
    instance->pinStatus(0, PinStatusUpdated);
    instance->open();
    probe::calls.clear();
    // With two pins declared the valid indices are 0 and 1, so these lie just below, just above
    // and far above the range.
    for (SEPointerSized index : {SEPointerSized{-1}, SEPointerSized{2}, SEPointerSized{1000}}) {
        instance->pinStatus(index, PinStatusUpdated);
    }
    for (int32_t type : {1, 3, 20, 22, -1}) {
        SEHostEvent other{};
        other.type = type;
        other.pinOrOperation = 1;
        instance->event(other);
    }
    // A call event without an operation and a null event record must both be ignored too.
    instance->call(nullptr);
    instance->block()->eventEntry(instance->block()->module, nullptr);
    EXPECT_TRUE(probe::calls.empty());
}

namespace {
void* calledWith = nullptr;
void SE_CALL rememberInstance(void* module) { calledWith = module; }
}  // namespace

TEST_F(ProbeTest, EventCallRunsTheOperationOnTheInstance) {
    auto instance = makeInstance();
    // Cleared first, so that the check cannot pass on a pointer left by an earlier call.
    calledWith = nullptr;
    instance->call(&rememberInstance);
    EXPECT_EQ(calledWith, instance->block()->module);
}

// A change is a different function or, while there is a function, different words. Each step below
// compares the record with the one installed before it.
TEST_F(ProbeTest, SetProcessFunctionTellsTheHostOnlyOfChanges) {
    auto instance = makeInstance();
    instance->open();
    // The install made by open is the first change.
    EXPECT_EQ(instance->processFunctionChanges, 1);

    probe::Module& module = probeOf(*instance);
    module.install(ProcessRecord{&probe::recordingProcess, {0, 0, 0}});
    EXPECT_EQ(instance->processFunctionChanges, 1);

    // The same function with one other word still counts, and the new record is what the host then
    // reads.
    module.install(ProcessRecord{&probe::recordingProcess, {0, 9, 0}});
    EXPECT_EQ(instance->processFunctionChanges, 2);
    const auto* answer = reinterpret_cast<const ProcessRecordAnswer*>(instance->dispatch(ModOpGetProcessRecord));
    EXPECT_EQ(answer->record->words[1], 9);

    module.install(ProcessRecord{nullptr, {1, 2, 3}});
    EXPECT_EQ(instance->processFunctionChanges, 3);
    // Without a function the words make no difference, so going from one null record to another is
    // no change and the count stays at 3.
    module.install(ProcessRecord{nullptr, {4, 5, 6}});
    EXPECT_EQ(instance->processFunctionChanges, 3);
    EXPECT_EQ(instance->block()->processEntry, nullptr);
}

// An instance made without a callback cannot ask the host anything: the time reads 0 and, although
// two pins are declared, it has none. The process function is still installed in the block, just
// without a notice.
TEST_F(ProbeTest, WithoutHostCallbackNothingIsSentButTheInstanceWorks) {
    declare(2, probe::DeclaredPin{PinTypeMidi, 0, false});
    host::InstanceOptions options;
    options.withCallback = false;
    auto instance = makeInstance(options);
    probe::Module& module = probeOf(*instance);

    EXPECT_EQ(module.blockStartTime(), 0);
    instance->open();
    EXPECT_EQ(module.pinCount(), 0);
    EXPECT_EQ(module.pin(0), nullptr);
    EXPECT_EQ(instance->block()->processEntry, &probe::recordingProcess);
    EXPECT_EQ(instance->processFunctionChanges, 0);
    EXPECT_EQ(instance->blockStartTimeRequests, 0);
}

TEST_F(ProbeTest, SendMidiAndBlockStartTimeGoThroughTheCallback) {
    declare(2, probe::DeclaredPin{PinTypeMidi, 0, false});
    auto instance = makeInstance();
    instance->open();
    probe::Module& module = probeOf(*instance);
    instance->clock = 4321;
    EXPECT_EQ(module.blockStartTime(), 4321);
    // The pin sends under its own host index, 1, with the time it is given.
    module.pin(1)->sendMidi(module.blockStartTime(), midiWord(0x90, 60, 55));
    ASSERT_EQ(instance->sentMidi.size(), 1u);
    EXPECT_EQ(instance->sentMidi[0].pin, 1);
    EXPECT_EQ(instance->sentMidi[0].message, midiWord(0x90, 60, 55));
    EXPECT_EQ(instance->sentMidi[0].time, 4321);
    // One request comes from the direct check above and one from the argument of sendMidi; sending
    // itself asks for no time.
    EXPECT_EQ(instance->blockStartTimeRequests, 2);
}

TEST_F(ProbeTest, GetPinInfoRejectsANullRecord) {
    declare(1);
    auto instance = makeInstance();
    // Pin 0 exists, so the null record alone causes the refusal, and it comes before the module is
    // asked to describe the pin.
    EXPECT_EQ(instance->dispatch(ModOpGetPinInfo, 0, 0, nullptr), 0);
    EXPECT_TRUE(probe::calls.empty());
}
