// Text that vargo writes, in UTF-8 as browsers, editors and other programs
// read it. vargo's own texts are UTF-8 already; on Windows, what the host
// model and the validator give in the system's 8-bit code page, as the
// modules take names, is turned into UTF-8 here; elsewhere it already is.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace vargo {

std::string utf8FromCodePage(const std::string& text);

// While it lives, `stream` writes its text, given in the code page, in UTF-8. Lines are turned whole,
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
