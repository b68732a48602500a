// What the module's calls hand to the worker in order, through one mailbox
// per plug-in library: diagnostics lines, and the recorder's note-file
// operations and notes, each for one note stream.
//
// The mail is written in chunks. A post, made inside the library's
// exclusion (library_exclusion.h) like every module call it comes from,
// appends to the chunk being filled and, when that is full, takes the next
// from a free list: no allocation, no lock, any number of instances on any
// threads. The worker takes the filled chunks out under the exclusion,
// hands their records over outside it, and gives the chunks back with more
// allocated ahead whenever a drain found the mail growing, so that the
// room keeps up with whatever rate the host drives the plug-ins at,
// freewheeling included. When the host freewheels (an export, not real
// time) a recorder whose mail runs short of room waits for the drain
// (waitForDrain). A post that finds no room at all is counted as lost, and
// the plug-in logs the count.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace lv2_adapter {

enum class MailKind : uint8_t { DiagnosticsLine, OpenNoteFile, Note, CloseNoteFile };

// The recorder's streams: the module-wide one of every `shared` recorder,
// and one of each `own` recorder's, named by a number of its own.
using StreamKey = uint32_t;
constexpr StreamKey sharedStream = 0;

class WorkerMail {
public:
    using Handler = void (*)(void* context, MailKind kind, StreamKey stream, const char* bytes, uint16_t length);
    using Done = void (*)(void* context);

    // The longest record: a path or a diagnostics line fits.
    static constexpr uint16_t maxRecordLength = 1024;
    static constexpr size_t chunkSize = 16384;
    // Chunks ready at the start; a drain that took more makes more ahead.
    static constexpr size_t initialChunks = 16;
    // Fewer spare chunks than this is short of room.
    static constexpr size_t lowRoomChunks = initialChunks / 2;
    // The most chunks made ahead: 64 MiB of mail between two drains.
    static constexpr size_t maxChunks = 4096;

    WorkerMail();
    ~WorkerMail();
    WorkerMail(const WorkerMail&) = delete;
    WorkerMail& operator=(const WorkerMail&) = delete;

    // Inside the exclusion. Appends one record; false when it is longer than
    // maxRecordLength or no chunk has room, and then it is counted as lost.
    bool post(MailKind kind, StreamKey stream, const void* bytes, uint16_t length) noexcept;
    // Inside the exclusion: whether records wait.
    bool waiting() const noexcept { return filled_ != nullptr || (filling_ != nullptr && filling_->used != 0); }
    // Inside the exclusion: whether the room left is short.
    bool roomIsShort() const noexcept { return spare_ < lowRoomChunks; }

    // Drains finished since the library was loaded.
    uint64_t drains() const noexcept { return drains_.load(std::memory_order_acquire); }
    // Outside the exclusion, and only where waiting is allowed (the host
    // freewheels): waits until a drain after the `seen`th has finished, or
    // until `limit` has passed, for a worker that runs after run() only.
    void waitForDrain(uint64_t seen, std::chrono::milliseconds limit) const noexcept;

    // Takes the exclusion only to take the records out and to give the
    // chunks back. Hands every record posted so far to `handle`, in order,
    // then calls `done`, both under the drain's own lock (workers of several
    // instances may drain at once) and outside the exclusion.
    void drain(Handler handle, Done done, void* context);

    // Records that found no room, since the library was loaded.
    uint64_t lost() const noexcept { return lost_.load(std::memory_order_relaxed); }

    // Asks for a drain once: true when no drain was asked for since the
    // last one began, so that the caller should schedule one.
    bool requestDrain() noexcept { return !drainRequested_.exchange(true, std::memory_order_acq_rel); }
    // A drain that could not be scheduled is asked for again next time.
    void withdrawDrainRequest() noexcept { drainRequested_.store(false, std::memory_order_release); }

private:
    struct Chunk {
        Chunk* next = nullptr;
        size_t used = 0;
        uint8_t bytes[chunkSize];
    };
    static constexpr size_t headerSize = 7;  // kind, length (2 bytes), stream (4 bytes)

    static Chunk* reversed(Chunk* list) noexcept;
    static void deleteAll(Chunk* list) noexcept;

    // Under the exclusion.
    Chunk* filling_ = nullptr;  // the chunk posts go to
    Chunk* filled_ = nullptr;   // full chunks, the latest first
    Chunk* free_ = nullptr;
    size_t spare_ = 0;          // chunks in free_
    size_t chunks_ = 0;         // made so far (the drain's, under its lock)
    std::atomic<uint64_t> lost_{0};
    std::atomic<bool> drainRequested_{false};
    std::atomic<uint64_t> drains_{0};
    std::mutex drainMutex_;
};

// The library's one mailbox.
extern WorkerMail workerMail;

}  // namespace lv2_adapter
