// Reads what a module file tells the Windows loader: its machine, whether it
// is a DLL, what it exports and which DLLs it imports. Every read is bounds
// checked, so a damaged file gives an error instead of a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

struct Export {
    std::string name;  // empty for an export by ordinal only
    uint32_t ordinal = 0;
};

struct Image {
    uint16_t machine = 0;          // 0x14c for i386
    bool isDll = false;
    bool isPe32 = false;           // 32-bit optional header
    uint32_t entryPointRva = 0;
    std::vector<Export> exports;   // in ordinal order
    std::vector<std::string> importedDlls;
};

constexpr uint16_t machineI386 = 0x14c;

// Parses the file's bytes. Answers false and sets `error` when they are not
// a readable PE image.
bool readImage(const std::string& bytes, Image& image, std::string& error);

}  // namespace pe
