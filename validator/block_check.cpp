// The block makeModule answers is laid out as the host reads it, with the
// sample rate and block size behind it.
#include <cstring>

#include "check_support.h"
#include "checks.h"
#include "unclosed_instances.h"

namespace validator {

// The tests run from the outside in: an instance must exist, its magic must match, and only then
// are the fields and the two values behind them compared. The first mismatch is the one reported.
CheckOutcome checkBlock(CheckContext& context) {
    const host::ModuleEntries& entries = context.entries();
    context.trail().note("makeModule(0, 1)");
    host::HostInstance instance(entries);
    const SEHostBlock* block = instance.block();
    if (block == nullptr) {
        return fail("makeModule(0, 1) refuses to create an instance");
    }
    if (block->magic != SEHostBlockMagic) {
        // The message below reads block->magic after this, so abandon() must leave the block's
        // memory in place. The other failing path gives the instance up in the same way.
        host::leaveUnclosed(instance.abandon());
        return fail("the block's magic is " + hexWord(block->magic) + ", not " + hexWord(SEHostBlockMagic));
    }
    std::string wrong;
    if (block->version != SEHostBlockVersion) {
        wrong = "its version is " + std::to_string(block->version) + ", not 1";
    } else if (block->hostData != static_cast<void*>(&instance)) {
        wrong = "hostData is not the host's pointer given to makeModule";
    } else if (block->module == nullptr || block->dispatcherEntry == nullptr || block->processEntry == nullptr ||
               block->eventEntry == nullptr) {
        wrong = "its module field or one of its entries is null";
    } else if (block->reserved0 != 0 || block->reserved1[0] != 0 || block->reserved1[1] != 0 ||
               block->reserved1[2] != 0 || block->reserved1[3] != 0) {
        wrong = "its reserved words are not 0";
    }
    float sampleRate = 0.0f;
    int32_t blockSize = 0;
    // The sample rate starts at the first byte after the struct and the block size 4 bytes later.
    // memcpy reads them without relying on alignment or on a declared type there.
    const unsigned char* behind = reinterpret_cast<const unsigned char*>(block) + sizeof(SEHostBlock);
    std::memcpy(&sampleRate, behind, sizeof sampleRate);
    std::memcpy(&blockSize, behind + sizeof sampleRate, sizeof blockSize);
    // 44100 is exact in a float, so the comparison needs no tolerance. A reason found earlier is
    // kept.
    if (wrong.empty() && (sampleRate != 44100.0f || blockSize != 1024)) {
        wrong = "behind it lie " + std::to_string(sampleRate) + " and " + std::to_string(blockSize) +
                " instead of the sample rate 44100 and the block size 1024";
    }
    if (!wrong.empty()) {
        host::leaveUnclosed(instance.abandon());
        return fail("the block is not laid out right: " + wrong);
    }
    // Noted ahead of the return, which ends the lifetime of instance.
    context.trail().note("ModOpClose");
    return pass("magic " + hexWord(block->magic) + ", version 1, host pointer, entries, sample rate and block size");
}

}  // namespace validator
