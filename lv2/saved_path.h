// The note file's path as save() reads it. The host may save while run()
// sets a new path (LV2's state interface allows that), so run() publishes
// each path here with a sequence count, without waiting, and save() copies
// until it has read one path whole. The text's own release stores and
// acquire loads keep the count's order, without fences, which
// ThreadSanitizer does not follow.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fixed_text.h"

namespace lv2_adapter {

class SavedPath {
public:
    // Real-time safe: stores only.
    void publish(const char* path) noexcept {
        const uint32_t version = version_.load(std::memory_order_relaxed);
        version_.store(version + 1, std::memory_order_relaxed);
        size_t i = 0;
        for (; i + 1 < fixedTextSize && path[i] != '\0'; ++i) {
            text_[i].store(path[i], std::memory_order_release);
        }
        text_[i].store('\0', std::memory_order_release);
        version_.store(version + 2, std::memory_order_release);
    }

    // The last path published, whole, into `path`.
    void read(char (&path)[fixedTextSize]) const noexcept {
        for (;;) {
            const uint32_t before = version_.load(std::memory_order_acquire);
            if ((before & 1u) != 0) {
                continue;
            }
            for (size_t i = 0; i < fixedTextSize; ++i) {
                path[i] = text_[i].load(std::memory_order_acquire);
            }
            if (version_.load(std::memory_order_relaxed) == before) {
                path[fixedTextSize - 1] = '\0';
                return;
            }
        }
    }

private:
    std::atomic<uint32_t> version_{0};
    std::atomic<char> text_[fixedTextSize] = {};
};

}  // namespace lv2_adapter
