// Text that vargo writes, in UTF-8 as browsers, editors and other programs
// read it. On Windows, vargo takes file names in the system's 8-bit code
// page, as the modules do, so a name it prints or draws is turned into UTF-8
// on its way out; elsewhere names already are UTF-8.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace vargo {

std::string utf8FromCodePage(const std::string& text);

// While it lives, `stream` writes its text in UTF-8. Lines are turned whole,
// so that no character of the code page is cut in two.
class Utf8Stream {
public:
    explicit Utf8Stream(std::ostream& stream);
    ~Utf8Stream();
    Utf8Stream(const Utf8Stream&) = delete;
    Utf8Stream& operator=(const Utf8Stream&) = delete;

private:
    class Buffer;
    std::ostream& stream_;
    std::streambuf* original_;
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace vargo
