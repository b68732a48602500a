/*
 * Keeps one page whose protection open and withdraw switch between read-write and no access, with
 * VirtualProtect on Windows and mprotect elsewhere. Systems protect whole pages only, so the
 * allocation is one page of the size the system reports.
 */
#include "lent_page.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace validator {

LentPage::LentPage() {
#if defined(_WIN32)
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    size_ = system.dwPageSize;
    page_ = VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (page_ == nullptr) {
        throw std::runtime_error("cannot make a page to lend records from");
    }
#else
    size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    page_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mmap answers MAP_FAILED, which is not a null pointer.
    if (page_ == MAP_FAILED) {
        page_ = nullptr;
        throw std::runtime_error("cannot make a page to lend records from");
    }
#endif
}

LentPage::~LentPage() {
#if defined(_WIN32)
    // MEM_RELEASE demands a size of 0 and frees the whole reservation.
    VirtualFree(page_, 0, MEM_RELEASE);
#else
    munmap(page_, size_);
#endif
}

void LentPage::open() {
#if defined(_WIN32)
    // VirtualProtect fails without a place to store the old protection, though nothing reads it
    // here.
    DWORD previous = 0;
    VirtualProtect(page_, size_, PAGE_READWRITE, &previous);
#else
    mprotect(page_, size_, PROT_READ | PROT_WRITE);
#endif
}

void LentPage::withdraw() {
#if defined(_WIN32)
    DWORD previous = 0;
    VirtualProtect(page_, size_, PAGE_NOACCESS, &previous);
#else
    mprotect(page_, size_, PROT_NONE);
#endif
}

}  // namespace validator
