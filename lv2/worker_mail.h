// What the audio thread hands to the worker in order, through one ring per
// plug-in library: diagnostics lines, and the recorder's note-file
// operations and notes. Posting takes no lock and allocates nothing; the
// worker, or a plug-in being deactivated or cleaned up, drains it under a
// lock of its own, since several instances' workers may drain at once.
//
// Posting has one writer at a time: the module's calls, from which every
// post comes, never overlap (the module's own rule).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace lv2_adapter {

enum class MailKind : uint8_t { DiagnosticsLine, OpenNoteFile, Note, CloseNoteFile };

class WorkerMail {
public:
    using Handler = void (*)(void* context, MailKind kind, const char* bytes, uint16_t length);
    using Done = void (*)(void* context);

    // The longest record: a path or a diagnostics line fits.
    static constexpr uint16_t maxRecordLength = 1024;

    // Appends one record; false when it is longer than maxRecordLength or
    // the ring has no room for it, and then the record is counted as lost.
    bool post(MailKind kind, const void* bytes, uint16_t length) noexcept;
    // Hands every record posted so far to `handle`, in order, then calls
    // `done`, both under the drain's lock.
    void drain(Handler handle, Done done, void* context);
    bool empty() const noexcept { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }
    // Records that found no room, since the library was loaded.
    uint64_t lost() const noexcept { return lost_.load(std::memory_order_relaxed); }

    // Asks for a drain once: true when no drain was asked for since the
    // last one began, so that the caller should schedule one.
    bool requestDrain() noexcept { return !drainRequested_.exchange(true, std::memory_order_acq_rel); }
    // A drain that could not be scheduled is asked for again next time.
    void withdrawDrainRequest() noexcept { drainRequested_.store(false, std::memory_order_release); }

private:
    static constexpr size_t capacity = size_t{1} << 16;
    static constexpr size_t headerSize = 3;  // kind, length low byte, length high byte

    void put(size_t at, const void* bytes, size_t length) noexcept;
    void get(size_t at, void* bytes, size_t length) const noexcept;

    uint8_t ring_[capacity];
    std::atomic<size_t> head_{0};  // bytes ever posted
    std::atomic<size_t> tail_{0};  // bytes ever drained
    std::atomic<uint64_t> lost_{0};
    std::atomic<bool> drainRequested_{false};
    std::mutex drainMutex_;
};

// The library's one ring.
extern WorkerMail workerMail;

}  // namespace lv2_adapter
