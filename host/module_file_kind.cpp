/*
 * Looks at the first bytes of a file offered as a module and says in words why this program could
 * not load it. A folder is told apart by the file system; other files are sorted by their first
 * bytes into empty, MIDI, ELF, PE or unknown. An ELF or PE header is turned into a system, a word
 * size and a processor, which are compared in that order with constants fixed when this program
 * was compiled. An empty answer means no mismatch was found, so the loader has the last word.
 */
#include "module_file_kind.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace host {
namespace {

// Only the headers' first fields are read: enough to tell the system, the
// word size and the processor a library was built for.
constexpr size_t headerBytes = 512;

#if defined(_WIN32)
constexpr const char* thisSystem = "Windows";
constexpr const char* moduleExtension = ".sem";
#else
constexpr const char* thisSystem = "Linux";
constexpr const char* moduleExtension = ".so";
#endif
// Taken from the pointer size, so it describes this build and not the machine: a 32-bit program on
// a 64-bit system needs 32-bit modules.
constexpr int thisWordBits = sizeof(void*) == 8 ? 64 : 32;

enum class Processor { X86, X86_64, Arm, Arm64, Other };

#if defined(__x86_64__) || defined(_M_X64)
// The build's target decides, so these tests must cover the same processors as elfProcessor and
// peProcessor, or a matching library would count as different.
constexpr Processor thisProcessor = Processor::X86_64;
#elif defined(__i386__) || defined(_M_IX86)
constexpr Processor thisProcessor = Processor::X86;
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr Processor thisProcessor = Processor::Arm64;
#elif defined(__arm__) || defined(_M_ARM)
constexpr Processor thisProcessor = Processor::Arm;
#else
constexpr Processor thisProcessor = Processor::Other;
#endif

// The switch has no default label, so a compiler can warn when a new Processor value gets no name.
const char* processorName(Processor processor) {
    switch (processor) {
    case Processor::X86:
        return "x86 (32-bit)";
    case Processor::X86_64:
        return "x86-64";
    case Processor::Arm:
        return "ARM (32-bit)";
    case Processor::Arm64:
        return "ARM64";
    case Processor::Other:
        break;
    }
    return "another processor";
}

// A library as its header describes it.
struct Library {
    const char* system;
    int wordBits;
    Processor processor;
};

// Bytes behind the end count as zero, so a short text needs no check here. The step through
// unsigned char keeps bytes from 0x80 up from being sign-extended over the others: 64 86 gives
// 0x64 + 0x8600 = 0x8664.
uint32_t littleEndian(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width && at + i < bytes.size(); ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

// The machine numbers of the ELF standard; they share nothing with the PE ones below, so each
// format needs its own table.
Processor elfProcessor(uint32_t machine) {
    switch (machine) {
    case 3:
        return Processor::X86;
    case 62:
        return Processor::X86_64;
    case 40:
        return Processor::Arm;
    case 183:
        return Processor::Arm64;
    default:
        return Processor::Other;
    }
}

Processor peProcessor(uint32_t machine) {
    switch (machine) {
    case 0x14C:
        return Processor::X86;
    case 0x8664:
        return Processor::X86_64;
    // PE files have separate codes for ARM and for ARM Thumb-2; both are 32-bit ARM here.
    case 0x1C0:
    case 0x1C4:
        return Processor::Arm;
    case 0xAA64:
        return Processor::Arm64;
    default:
        return Processor::Other;
    }
}

bool startsWith(const std::string& bytes, const char* prefix, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, prefix, length) == 0;
}

// Answers false when the bytes are neither a Linux (ELF) nor a Windows (PE)
// library; a header cut short is left to the loader to judge.
bool libraryOf(const std::string& bytes, Library& library) {
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E would become part of it.
    if (startsWith(bytes, "\x7f" "ELF", 4)) {
        library.system = "Linux";
        library.wordBits = bytes.size() > 4 && bytes[4] == 1 ? 32 : 64;
        // The machine field fills bytes 18 and 19, hence the 20. A shorter header is given this
        // program's processor, so the processor comparison passes and the loader decides.
        library.processor = bytes.size() >= 20 ? elfProcessor(littleEndian(bytes, 18, 2)) : thisProcessor;
        return true;
    }
    if (startsWith(bytes, "MZ", 2)) {
        library.system = "Windows";
        // A PE file starts with an old DOS header whose field at 0x3C holds the offset of the real
        // PE header.
        const uint32_t pe = littleEndian(bytes, 0x3C, 4);
        if (pe + 26 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
            // With no PE header found in the bytes read, this program's own values stand in, so on
            // Windows no mismatch is reported and the loader decides.
            library.wordBits = thisWordBits;
            library.processor = thisProcessor;
            return true;
        }
        library.processor = peProcessor(littleEndian(bytes, pe + 4, 2));
        // The optional header's magic: 0x10B for 32-bit files, 0x20B for 64-bit ones.
        library.wordBits = littleEndian(bytes, pe + 24, 2) == 0x20B ? 64 : 32;
        return true;
    }
    return false;
}

std::string loadInstead() {
    return std::string("load a module file (") + moduleExtension + "), such as VARGO_PLAY_KICK_ab" + moduleExtension;
}

}  // namespace

std::string wrongKindOfModuleFile(const std::string& path) {
    std::error_code failure;
    // Asked before opening, since on Linux a folder can be opened for reading and would then look
    // like an empty file. The error_code overload does not throw; a path that cannot be examined
    // falls through to the open below.
    if (std::filesystem::is_directory(path, failure)) {
        return "is a folder, not a module file; load a module file (" + std::string(moduleExtension) +
               ") in it, such as VARGO_PLAY_KICK_ab" + moduleExtension;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return "";  // the loader says why it cannot be read
    }
    std::string bytes(headerBytes, '\0');
    file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read early; cutting the text to what arrived lets
    // the size checks above tell real bytes from filler.
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.empty()) {
        return "cannot load the module file: it is empty; " + loadInstead();
    }
    if (startsWith(bytes, "MThd", 4)) {
        return "is a MIDI file, not a module file; " + loadInstead() + ", and give MIDI files to vargo record";
    }
    Library library{};
    if (!libraryOf(bytes, library)) {
        return "cannot load the module file: it is no library of any system; " + loadInstead();
    }
    const std::string what =
        "is a " + std::to_string(library.wordBits) + "-bit " + library.system + " module";
    // The system is compared first because the other advice only helps with a library of this
    // system. On 64-bit Linux, an ELF file whose class byte is 1 passes here and is reported below
    // as a 32-bit Linux module.
    if (std::string(library.system) != thisSystem) {
        return what + "; on " + thisSystem + " load the " + moduleExtension + " built beside it";
    }
    if (library.wordBits != thisWordBits) {
        return what + ", and this program is " + std::to_string(thisWordBits) + "-bit; load a " +
               std::to_string(thisWordBits) + "-bit " + moduleExtension + ", such as the one built beside this program";
    }
    // Two processors that are both Other count as equal, so a build for an unlisted processor
    // leaves such libraries to the loader.
    if (library.processor != thisProcessor) {
        return what + " for " + processorName(library.processor) + " processors, and this program runs on " +
               processorName(thisProcessor) + " ones; load a module built for " + processorName(thisProcessor);
    }
    return "";
}

}  // namespace host
