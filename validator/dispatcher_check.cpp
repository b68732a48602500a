// The dispatcher answers unknown opcodes with 0 and the known ones as the
// host relies on.
#include <cstring>

#include "checks.h"

namespace validator {
namespace {

// The last value is the smallest int32_t, written as a subtraction because 2147483648 alone does
// not fit an int.
const int32_t unknownOpcodes[] = {4, 5, 7, 9, 10, 11, 14, -1, 1000, -2147483647 - 1};

}  // namespace

// One opened instance goes through every step in turn, and the first wrong answer ends the check,
// leaving the later steps untried.
CheckOutcome checkDispatcher(CheckContext& context) {
    const host::ModuleEntries& entries = context.entries();
    Trail& trail = context.trail();
    trail.note("makeModule(0, 1) and ModOpOpen");
    host::HostInstance instance(entries);
    instance.open();
    for (const int32_t opcode : unknownOpcodes) {
        const std::string action = "unknown opcode " + std::to_string(opcode);
        trail.note(action.c_str());
        if (instance.dispatch(opcode, 1, 1) != 0) {
            return fail("the unknown opcode " + std::to_string(opcode) + " does not answer 0");
        }
    }
    trail.note("ModOpGetProcessRecord");
    const auto* answer = reinterpret_cast<const ProcessRecordAnswer*>(instance.dispatch(ModOpGetProcessRecord));
    // The null test stands first so that no field is read through a null answer.
    if (answer == nullptr || answer->one != 1 || answer->size != 16 || answer->record == nullptr ||
        answer->zero != 0) {
        return fail("ModOpGetProcessRecord does not answer the words 1, 16, a process record and 0");
    }
    if (answer->record->function != instance.block()->processEntry) {
        return fail("the process record's function is not the block's process entry");
    }
    trail.note("ModOpSetSampleRate 48000 and ModOpSetBlockSize 256");
    // The sample rate travels in the float argument, the block size in the integer value before
    // the pointer.
    instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance.dispatch(ModOpSetBlockSize, 0, 256);
    float sampleRate = 0.0f;
    int32_t blockSize = 0;
    // Both values are expected straight after the SEHostBlock, the float first and the block size
    // four bytes on. They have no declared field there, so they are copied out as bytes.
    const unsigned char* behind = reinterpret_cast<const unsigned char*>(instance.block()) + sizeof(SEHostBlock);
    std::memcpy(&sampleRate, behind, sizeof sampleRate);
    std::memcpy(&blockSize, behind + sizeof sampleRate, sizeof blockSize);
    // Comparing floats exactly is right here: 48000 has an exact float form, and the value is to
    // be stored, not calculated.
    if (sampleRate != 48000.0f || blockSize != 256) {
        return fail("ModOpSetSampleRate and ModOpSetBlockSize do not store their values behind the block");
    }
    trail.note("ModOpClose");
    // Closed by hand, and last, because the answer itself is tested and the steps above need the
    // instance open.
    if (instance.close() != 1) {
        return fail("ModOpClose does not answer 1");
    }
    return pass("unknown opcodes answer 0; the process record, sample rate, block size and ModOpClose answer right");
}

}  // namespace validator
