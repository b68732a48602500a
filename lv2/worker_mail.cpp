/*
 * Carries records through a byte ring from one posting thread to whichever thread drains it. head_
 * and tail_ count bytes ever posted and drained, so their difference is the fill, and put() and
 * get() reduce them to ring positions. post() writes a header and body and then publishes head_;
 * drain() reads up to the head_ it saw at its start and frees each record through tail_.
 */
#include "worker_mail.h"

#include <cstring>

namespace lv2_adapter {

WorkerMail workerMail;

// A copy that reaches the ring's end goes on at its start: 3 bytes at position 65534 put 2 at the
// end and 1 at index 0.
void WorkerMail::put(size_t at, const void* bytes, size_t length) noexcept {
    const auto* source = static_cast<const uint8_t*>(bytes);
    const size_t start = at % capacity;
    const size_t first = length < capacity - start ? length : capacity - start;
    std::memcpy(ring_ + start, source, first);
    std::memcpy(ring_, source + first, length - first);
}

void WorkerMail::get(size_t at, void* bytes, size_t length) const noexcept {
    auto* target = static_cast<uint8_t*>(bytes);
    const size_t start = at % capacity;
    const size_t first = length < capacity - start ? length : capacity - start;
    std::memcpy(target, ring_ + start, first);
    std::memcpy(target + first, ring_, length - first);
}

bool WorkerMail::post(MailKind kind, const void* bytes, uint16_t length) noexcept {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t tail = tail_.load(std::memory_order_acquire);
    // With 65530 bytes waiting, 6 are free: a one-byte note (4 with its header) fits, a four-byte
    // body (7) does not.
    if (length > maxRecordLength || headerSize + length > capacity - (head - tail)) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const uint8_t header[headerSize] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(length & 0xFF),
                                        static_cast<uint8_t>(length >> 8)};
    put(head, header, headerSize);
    put(head + headerSize, bytes, length);
    // Released only after both copies, so a drain that sees the new head_ also sees the whole
    // record.
    head_.store(head + headerSize + length, std::memory_order_release);
    return true;
}

void WorkerMail::drain(Handler handle, Done done, void* context) {
    const std::lock_guard<std::mutex> lock(drainMutex_);
    // Cleared before head_ is read: a post too late for this drain can then request another
    // instead of waiting unnoticed.
    drainRequested_.store(false, std::memory_order_release);
    size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t head = head_.load(std::memory_order_acquire);
    char bytes[maxRecordLength];
    while (tail != head) {
        uint8_t header[headerSize] = {};
        if (head - tail >= headerSize) {
            get(tail, header, headerSize);
        }
        const uint16_t length = static_cast<uint16_t>(header[1] | (header[2] << 8));
        if (head - tail < headerSize || length > maxRecordLength || headerSize + length > head - tail) {
            // Only posts that overlapped, against the module's rule, leave
            // such a record: what is left cannot be read, and is dropped.
            lost_.fetch_add(1, std::memory_order_relaxed);
            tail_.store(head, std::memory_order_release);
            break;
        }
        get(tail + headerSize, bytes, length);
        tail += headerSize + length;
        // Room is given back before the record is handled, which may take
        // the time of a file write.
        tail_.store(tail, std::memory_order_release);
        handle(context, static_cast<MailKind>(header[0]), bytes, length);
    }
    done(context);
}

}  // namespace lv2_adapter
