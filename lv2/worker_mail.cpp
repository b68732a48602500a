/*
 * Carries variable-length records from callers inside the exclusion to a worker's handler outside
 * it, by moving chunks round a cycle of linked lists. post() packs records into filling_, retires
 * a full chunk to filled_ and takes its successor from free_. drain() detaches the waiting chunks
 * in one short exclusion, reads them with only drainMutex_ held, and returns them to free_ in a
 * second.
 */
#include "worker_mail.h"

#include <cstring>
#include <new>
#include <thread>

#include "library_exclusion.h"

namespace lv2_adapter {

WorkerMail workerMail;

WorkerMail::WorkerMail() {
    for (size_t i = 0; i < initialChunks; ++i) {
        Chunk* chunk = new Chunk;
        chunk->next = free_;
        free_ = chunk;
        ++chunks_;
        ++spare_;
    }
}

WorkerMail::~WorkerMail() {
    deleteAll(filling_);
    deleteAll(filled_);
    deleteAll(free_);
}

WorkerMail::Chunk* WorkerMail::reversed(Chunk* list) noexcept {
    Chunk* result = nullptr;
    while (list != nullptr) {
        Chunk* next = list->next;
        list->next = result;
        result = list;
        list = next;
    }
    return result;
}

void WorkerMail::deleteAll(Chunk* list) noexcept {
    while (list != nullptr) {
        Chunk* next = list->next;
        delete list;
        list = next;
    }
}

bool WorkerMail::post(MailKind kind, StreamKey stream, const void* bytes, uint16_t length) noexcept {
    const size_t size = headerSize + length;
    if (length > maxRecordLength) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // A record never spans two chunks, so a tail too small for it stays unused: a 1024-byte record
    // takes 1031 bytes, fifteen fill 15465 of 16384, and the sixteenth goes to the next chunk.
    if (filling_ == nullptr || chunkSize - filling_->used < size) {
        // Checked before filling_ is retired, so a failed post leaves the current chunk in place
        // and a shorter record may still fit.
        if (free_ == nullptr) {
            lost_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        if (filling_ != nullptr) {
            filling_->next = filled_;
            filled_ = filling_;
        }
        filling_ = free_;
        free_ = free_->next;
        --spare_;
        filling_->next = nullptr;
        filling_->used = 0;
    }
    uint8_t* at = filling_->bytes + filling_->used;
    at[0] = static_cast<uint8_t>(kind);
    at[1] = static_cast<uint8_t>(length & 0xFF);
    at[2] = static_cast<uint8_t>(length >> 8);
    std::memcpy(at + 3, &stream, sizeof stream);
    if (length != 0) {
        std::memcpy(at + headerSize, bytes, length);
    }
    filling_->used += size;
    return true;
}

void WorkerMail::drain(Handler handle, Done done, void* context) {
    const std::lock_guard<std::mutex> lock(drainMutex_);
    Chunk* taken = nullptr;
    size_t spare = 0;
    {
        const Exclusive exclusive;
        // Cleared in the same exclusion that takes the records, so that a post made afterwards can
        // ask for another drain. Cleared later, it could wipe out the request for mail this drain
        // did not take.
        drainRequested_.store(false, std::memory_order_release);
        if (filling_ != nullptr && filling_->used != 0) {
            filling_->next = filled_;
            filled_ = filling_;
            filling_ = nullptr;
        }
        taken = reversed(filled_);
        filled_ = nullptr;
        spare = spare_;
    }
    size_t drained = 0;
    Chunk* last = nullptr;
    for (Chunk* chunk = taken; chunk != nullptr; chunk = chunk->next) {
        ++drained;
        last = chunk;
        for (size_t at = 0; at + headerSize <= chunk->used;) {
            const uint8_t* record = chunk->bytes + at;
            const uint16_t length = static_cast<uint16_t>(record[1] | (record[2] << 8));
            StreamKey stream = 0;
            std::memcpy(&stream, record + 3, sizeof stream);
            handle(context, static_cast<MailKind>(record[0]), stream,
                   reinterpret_cast<const char*>(record + headerSize), length);
            at += headerSize + length;
        }
    }
    done(context);
    // The next drain finds room for twice the mail this one took: the
    // chunks missing for that are made here, outside the exclusion.
    Chunk* made = nullptr;
    Chunk* madeLast = nullptr;
    size_t madeCount = 0;
    // With 10 chunks drained and 6 spare, ready starts at 16 and four are made to reach 20.
    for (size_t ready = spare + drained; ready < 2 * drained && chunks_ < maxChunks; ++ready) {
        Chunk* chunk = new (std::nothrow) Chunk;
        if (chunk == nullptr) {
            break;
        }
        chunk->next = made;
        made = chunk;
        // New chunks go to the front, so the first one made is the tail, kept to splice the list
        // without walking it inside the exclusion.
        madeLast = madeLast != nullptr ? madeLast : chunk;
        ++chunks_;
        ++madeCount;
    }
    const Exclusive exclusive;
    if (last != nullptr) {
        last->next = free_;
        free_ = taken;
    }
    if (madeLast != nullptr) {
        madeLast->next = free_;
        free_ = made;
    }
    spare_ += drained + madeCount;
    // Raised after the chunks are back in free_, so a waiter that sees the new count finds them
    // returned.
    drains_.fetch_add(1, std::memory_order_release);
}

void WorkerMail::waitForDrain(uint64_t seen, std::chrono::milliseconds limit) const noexcept {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (drains() == seen && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
}

}  // namespace lv2_adapter
