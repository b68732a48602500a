// A page of memory the host lends records from: open while the call that
// lends a record runs, closed to every access once it returns, so that a
// module that reads a lent record afterwards faults at that very read.
#pragma once

#include <cstddef>
#include <cstring>

namespace validator {

class LentPage {
public:
    LentPage();
    ~LentPage();
    LentPage(const LentPage&) = delete;
    LentPage& operator=(const LentPage&) = delete;

    // `record` copied to the start of the opened page, for one call.
    template <typename Record>
    Record& lend(const Record& record) {
        open();
        std::memcpy(page_, &record, sizeof record);
        return *static_cast<Record*>(page_);
    }
    // Closes the page to every access until the next lend.
    void withdraw();

private:
    void open();

    void* page_ = nullptr;
    size_t size_ = 0;
};

}  // namespace validator
