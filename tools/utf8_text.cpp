/*
 * Puts a converting buffer in front of a stream's own, so that text written in the code page
 * arrives as UTF-8. Writes gather in pending_, and passOn converts them up to the last line end; a
 * flush sends an unfinished line too. The original buffer must outlive the Utf8Stream, whose
 * buffer still writes to it on destruction.
 */
#include "utf8_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vargo {

#if defined(_WIN32)

std::string utf8FromCodePage(const std::string& text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text skips it.
    if (text.empty()) {
        return text;
    }
    const int length = static_cast<int>(text.size());
    // A null buffer asks for the size needed; the second call fills it. A failure on the way
    // through UTF-16 returns the text as it came.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength > 0 ? wideLength : 0), L'\0');
    if (wideLength <= 0 || MultiByteToWideChar(CP_ACP, 0, text.data(), length, &wide[0], wideLength) <= 0) {
        return text;
    }
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(utf8Length > 0 ? utf8Length : 0), '\0');
    if (utf8Length <= 0 ||
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], utf8Length, nullptr, nullptr) <= 0) {
        return text;
    }
    return utf8;
}

#else

std::string utf8FromCodePage(const std::string& text) { return text; }

#endif

class Utf8Stream::Buffer : public std::streambuf {
public:
    explicit Buffer(std::streambuf* target) : target_(target) {}
    ~Buffer() override { passOn(true); }

protected:
    int_type overflow(int_type character) override {
        if (character != traits_type::eof()) {
            pending_ += static_cast<char>(character);
            if (character == '\n') {
                passOn();
            }
        }
        return traits_type::not_eof(character);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<size_t>(count));
        if (pending_.find('\n') != std::string::npos) {
            passOn();
        }
        return count;
    }

    int sync() override {
        passOn(true);
        return target_->pubsync();
    }

private:
    // Everything up to the last line end, or everything when `all`.
    void passOn(bool all = false) {
        const size_t lineEnd = pending_.rfind('\n');
        // With "ab\ncd" pending, the line end is at 2 and end is 3: the line goes out and "cd"
        // waits.
        const size_t end = all ? pending_.size() : lineEnd == std::string::npos ? 0 : lineEnd + 1;
        const std::string text = utf8FromCodePage(pending_.substr(0, end));
        target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        pending_.erase(0, end);
    }

    std::streambuf* target_;
    std::string pending_;
};

Utf8Stream::Utf8Stream(std::ostream& stream)
    : stream_(stream), original_(stream.rdbuf()), buffer_(std::make_unique<Buffer>(original_)) {
    stream_.rdbuf(buffer_.get());
}

Utf8Stream::~Utf8Stream() {
    // Flushed while the converting buffer is still in place, so that an unfinished line passes
    // through it; buffer_ itself is destroyed only after this body.
    stream_.flush();
    stream_.rdbuf(original_);
}

}  // namespace vargo
