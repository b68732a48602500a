// The entries as a Windows host reaches them: by name or by ordinal, through
// the loader's entry point, and with a stack aligned to 4 bytes only.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <thread>

#include "host_instance.h"
#include "misaligned_call.h"
#include "module_properties.h"
#include "module_under_test.h"
#include "pe_image.h"
#include "test_folder.h"

namespace {

// Each test runs once per module name listed at the end of the file, on a library that SetUp loads
// for that test alone. A failed load is a fatal failure in SetUp, so the test body, which uses the
// library unchecked, does not run.
class WindowsEntries : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        library = testing_support::loadFreshModule(GetParam());
        ASSERT_NE(library, nullptr);
    }

    // Finds the handle from the address of an exported function inside the library. The reference
    // count is left as it was, so the caller has nothing to free; the answer stays null when the
    // lookup fails.
    HMODULE moduleHandle() const {
        HMODULE handle = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(library->findSymbol("makeModule")), &handle);
        return handle;
    }

    std::unique_ptr<host::ModuleFile> library;
};

// Copies the bits of a function pointer into a data pointer, since the language does not promise a
// direct cast between the two kinds.
template <typename Function>
const void* address(Function function) {
    const void* code = nullptr;
    std::memcpy(&code, &function, sizeof code);
    return code;
}

// An argument slot is 32 bits wide, which holds a whole pointer only because these tests run as
// i386 code.
uint32_t word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// The bits unchanged, not the number converted: 48000.0f gives 0x473B8000, whereas a cast would
// give 48000.
uint32_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

TEST_P(WindowsEntries, OrdinalsAndNamesFindTheSameEntries) {
    const host::ModuleEntries byOrdinal = library->entriesByOrdinal();
    EXPECT_EQ(byOrdinal.getModuleProperties, library->entries().getModuleProperties);
    EXPECT_EQ(byOrdinal.makeModule, library->entries().makeModule);
    EXPECT_EQ(host::readModuleProperties(byOrdinal).name, host::readModuleProperties(library->entries()).name);
}

TEST_P(WindowsEntries, TheLoaderEntryReportsSuccessForThreadEvents) {
    const HMODULE handle = moduleHandle();
    ASSERT_NE(handle, nullptr);
    const std::string bytes = testing_support::readFileBytes(testing_support::moduleFilePath(GetParam()));
    pe::Image image;
    std::string error;
    ASSERT_TRUE(pe::readImage(bytes, image, error)) << error;

    using LoaderEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    LoaderEntry entry = nullptr;
    // A module handle is the address the image is loaded at, so adding the entry's relative
    // address from the file gives the entry in memory.
    const void* entryAddress = reinterpret_cast<const char*>(handle) + image.entryPointRva;
    std::memcpy(&entry, &entryAddress, sizeof entry);
    EXPECT_TRUE(entry(handle, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(entry(handle, DLL_THREAD_DETACH, nullptr));
    // And for real: the loader tells the library of a new thread.
    std::thread([] {}).join();
    // Attaching the process was reported as success, or the load would have failed.
    EXPECT_EQ(host::readModuleProperties(library->entries()).answer, 1);
}

TEST_P(WindowsEntries, EveryEntryWorksOnAStackAlignedToFourBytes) {
    testing_support::ScratchFolder folder;
    // These are the multiples of 4 below 16 that are not 16-byte aligned. Each pass makes, opens
    // and closes a block of its own.
    for (uint32_t misalignment : {4u, 8u, 12u}) {
        SCOPED_TRACE(misalignment);
        SEModuleInfo info{};
        const uint32_t propertiesArguments[] = {0, word(&info)};
        EXPECT_EQ(callWithMisalignedStack(address(library->entries().getModuleProperties), propertiesArguments, 2,
                                          misalignment),
                  1u);
        EXPECT_EQ(info.interfaceVersion, 2230);

        const uint32_t makeArguments[] = {0, 1, 0, 0};
        // The result comes back as a 32-bit number and is widened to pointer size before it
        // becomes a pointer again.
        auto* block = reinterpret_cast<SEHostBlock*>(static_cast<uintptr_t>(
            callWithMisalignedStack(address(library->entries().makeModule), makeArguments, 4, misalignment)));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->magic, 0x5345504c);

        // Six words go to the dispatcher on each call, whatever the opcode: the sample rate is
        // always there as float bits, and the pointer is null where none is needed.
        auto dispatch = [&](int32_t opcode, int32_t index, void* pointer) {
            const uint32_t arguments[] = {word(block), static_cast<uint32_t>(opcode), static_cast<uint32_t>(index), 0,
                                          word(pointer), floatBits(48000.0f)};
            return callWithMisalignedStack(address(block->dispatcherEntry), arguments, 6, misalignment);
        };
        SEPinInfo pin{};
        EXPECT_EQ(dispatch(ModOpGetPinInfo, 0, &pin), 1u);
        EXPECT_NE(pin.name, nullptr);
        EXPECT_EQ(dispatch(ModOpSetSampleRate, 0, nullptr), 0u);
        EXPECT_EQ(dispatch(ModOpOpen, 0, nullptr), 0u);

        SEHostEvent midi{};
        midi.type = EventMidi;
        // Read from the low byte up this is 0x90, 0x3C, 0x64: a MIDI note-on for note 60 at
        // velocity 100.
        midi.value = 0x643C90;
        const uint32_t eventArguments[] = {word(block->module), word(&midi)};
        // The answers of the event and process entries are not compared; what counts is that both
        // return, so that the close below is reached.
        callWithMisalignedStack(address(block->eventEntry), eventArguments, 2, misalignment);
        const uint32_t processArguments[] = {word(block->module), 0};
        callWithMisalignedStack(address(block->processEntry), processArguments, 2, misalignment);
        EXPECT_EQ(dispatch(ModOpClose, 0, nullptr), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, WindowsEntries,
                         ::testing::Values(testing_support::playerModuleName,
                                           testing_support::recorderModuleName));
