/*
 * Turns the bytes of a 32-bit PE file into an Image without loading it. readImage follows the
 * headers from the start of the file, collects the section table in a Reader, and only then reads
 * the export and import directories, because their relative addresses can be turned into file
 * offsets only through the sections. Numbers and names are read through the Reader, which answers
 * false instead of reading past the end. On failure the image may be partly filled, so its
 * contents count only when readImage answers true.
 */
#include "pe_image.h"

#include <cstring>

namespace pe {
namespace {

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

// Keeps a reference to the bytes, not a copy, so they must outlive the reader. Offsets are 64-bit
// so that sums of 32-bit fields from the file cannot wrap round.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    bool u16(uint64_t offset, uint16_t& value) const { return copy(offset, &value, sizeof value); }
    bool u32(uint64_t offset, uint32_t& value) const { return copy(offset, &value, sizeof value); }

    // Reads up to a zero byte. Text that runs into the end of the file answers false, with the
    // characters read so far left in value.
    bool text(uint64_t offset, std::string& value) const {
        value.clear();
        for (uint64_t at = offset; at < bytes_.size(); ++at) {
            const char c = bytes_[static_cast<size_t>(at)];
            if (c == '\0') {
                return true;
            }
            value += c;
        }
        return false;
    }

    // File offset of a relative virtual address.
    bool fileOffset(uint32_t rva, uint64_t& offset) const {
        for (const Section& section : sections) {
            const uint32_t size = section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize;
            // The first comparison keeps the subtraction from wrapping below zero, and subtracting
            // avoids a sum of address and size that could overflow.
            if (rva >= section.virtualAddress && rva - section.virtualAddress < size) {
                // With a section at address 0x2000 stored at 0x600, the address 0x2010 gives
                // 0x610.
                offset = uint64_t{section.rawOffset} + (rva - section.virtualAddress);
                return offset < bytes_.size();
            }
        }
        return false;
    }

    std::vector<Section> sections;

private:
    bool copy(uint64_t offset, void* value, size_t size) const {
        // The offset is compared first, so that the subtraction after it cannot wrap; adding size
        // to offset instead could overflow.
        if (offset > bytes_.size() || bytes_.size() - offset < size) {
            return false;
        }
        std::memcpy(value, bytes_.data() + static_cast<size_t>(offset), size);
        return true;
    }

    const std::string& bytes_;
};

// Fills one Export per slot of the function table, then gives names to the slots that have one.
// The limit of 65536 fits the 16-bit slot indexes and bounds the allocation a damaged count could
// ask for.
bool readExports(const Reader& reader, uint32_t directoryRva, Image& image) {
    uint64_t directory = 0;
    uint32_t ordinalBase = 0, functionCount = 0, nameCount = 0, namesRva = 0, ordinalsRva = 0;
    if (!reader.fileOffset(directoryRva, directory) || !reader.u32(directory + 16, ordinalBase) ||
        !reader.u32(directory + 20, functionCount) || !reader.u32(directory + 24, nameCount) ||
        !reader.u32(directory + 32, namesRva) || !reader.u32(directory + 36, ordinalsRva) ||
        functionCount > 65536 || nameCount > functionCount) {
        return false;
    }
    image.exports.assign(functionCount, Export{});
    for (uint32_t i = 0; i < functionCount; ++i) {
        // With a base of 1, slots 0 and 1 get the ordinals 1 and 2.
        image.exports[i].ordinal = ordinalBase + i;
    }
    uint64_t names = 0, ordinals = 0;
    if (nameCount > 0 && (!reader.fileOffset(namesRva, names) || !reader.fileOffset(ordinalsRva, ordinals))) {
        return false;
    }
    // Two tables run side by side: entry i of one is the 4-byte address of a name, entry i of the
    // other the 2-byte slot it belongs to. The slot counts from 0, without the ordinal base, and
    // is checked before it indexes the list.
    for (uint32_t i = 0; i < nameCount; ++i) {
        uint32_t nameRva = 0;
        uint16_t index = 0;
        uint64_t name = 0;
        if (!reader.u32(names + 4ull * i, nameRva) || !reader.u16(ordinals + 2ull * i, index) ||
            index >= functionCount || !reader.fileOffset(nameRva, name) ||
            !reader.text(name, image.exports[index].name)) {
            return false;
        }
    }
    return true;
}

bool readImports(const Reader& reader, uint32_t directoryRva, Image& image) {
    uint64_t descriptor = 0;
    if (!reader.fileOffset(directoryRva, descriptor)) {
        return false;
    }
    // Descriptors are 20 bytes each, and one with a name address of 0 ends the list. The limit of
    // 1024 stops a table with no such end, which is then refused.
    for (int i = 0; i < 1024; ++i, descriptor += 20) {
        uint32_t nameRva = 0;
        if (!reader.u32(descriptor + 12, nameRva)) {
            return false;
        }
        if (nameRva == 0) {
            return true;
        }
        uint64_t name = 0;
        std::string dll;
        if (!reader.fileOffset(nameRva, name) || !reader.text(name, dll)) {
            return false;
        }
        image.importedDlls.push_back(dll);
    }
    return false;
}

}  // namespace

bool readImage(const std::string& bytes, Image& image, std::string& error) {
    Reader reader(bytes);
    image = Image{};
    uint32_t headerOffset = 0, signature = 0;
    uint16_t dosMagic = 0, sectionCount = 0, optionalSize = 0, characteristics = 0, optionalMagic = 0;
    if (!reader.u16(0, dosMagic) || dosMagic != 0x5A4D || !reader.u32(0x3C, headerOffset) ||
        !reader.u32(headerOffset, signature) || signature != 0x00004550) {
        error = "no PE signature";
        return false;
    }
    const uint64_t coff = uint64_t{headerOffset} + 4;
    const uint64_t optional = coff + 20;
    if (!reader.u16(coff, image.machine) || !reader.u16(coff + 2, sectionCount) ||
        !reader.u16(coff + 16, optionalSize) || !reader.u16(coff + 18, characteristics) ||
        !reader.u16(optional, optionalMagic)) {
        error = "truncated headers";
        return false;
    }
    image.isDll = (characteristics & 0x2000) != 0;
    image.isPe32 = optionalMagic == 0x10B;
    // Refused before the directories are read, because the offsets 96 and 104 below hold for the
    // 32-bit optional header only; the 64-bit one has them 16 bytes further on.
    if (!image.isPe32) {
        error = "not a 32-bit image";
        return false;
    }
    uint32_t exportRva = 0, importRva = 0;
    if (!reader.u32(optional + 16, image.entryPointRva) || !reader.u32(optional + 96, exportRva) ||
        !reader.u32(optional + 104, importRva)) {
        error = "truncated optional header";
        return false;
    }
    // The section table follows the optional header, whose length the file itself states.
    const uint64_t sectionTable = optional + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint64_t at = sectionTable + 40ull * i;
        Section section{};
        if (!reader.u32(at + 8, section.virtualSize) || !reader.u32(at + 12, section.virtualAddress) ||
            !reader.u32(at + 16, section.rawSize) || !reader.u32(at + 20, section.rawOffset)) {
            error = "truncated section table";
            return false;
        }
        reader.sections.push_back(section);
    }
    // An address of 0 means that the file has no such directory: that is no error, and the list
    // stays empty.
    if (exportRva != 0 && !readExports(reader, exportRva, image)) {
        error = "damaged export directory";
        return false;
    }
    if (importRva != 0 && !readImports(reader, importRva, image)) {
        error = "damaged import directory";
        return false;
    }
    return true;
}

}  // namespace pe
