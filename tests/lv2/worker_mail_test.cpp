// The mailbox through which the module's calls hand file work to the
// worker: chunks taken from a free list by the posts, refilled ahead by the
// drains.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "worker_mail.h"

namespace {

using lv2_adapter::MailKind;
using lv2_adapter::StreamKey;
using lv2_adapter::WorkerMail;

struct Drained {
    std::vector<std::tuple<MailKind, StreamKey, std::string>> records;
    int done = 0;
};

void drainInto(WorkerMail& mail, Drained& drained) {
    mail.drain(
        [](void* context, MailKind kind, StreamKey stream, const char* bytes, uint16_t length) {
            static_cast<Drained*>(context)->records.emplace_back(kind, stream, std::string(bytes, length));
        },
        [](void* context) { ++static_cast<Drained*>(context)->done; }, &drained);
}

bool post(WorkerMail& mail, MailKind kind, StreamKey stream, const std::string& bytes) {
    return mail.post(kind, stream, bytes.data(), static_cast<uint16_t>(bytes.size()));
}

TEST(WorkerMail, HandsOverEveryRecordInOrderAcrossChunksWithItsStream) {
    auto mail = std::make_unique<WorkerMail>();
    // Records of 7 + 997 bytes: a chunk ends short of one of them again and
    // again, and the next goes on in the next chunk.
    const std::string line(997, 'x');
    for (int round = 0; round < 200; ++round) {
        Drained drained;
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(post(*mail, MailKind::DiagnosticsLine, 0, line));
            ASSERT_TRUE(post(*mail, MailKind::Note, static_cast<StreamKey>(i), std::string(1, static_cast<char>(i))));
        }
        EXPECT_TRUE(mail->waiting());
        drainInto(*mail, drained);
        ASSERT_EQ(drained.records.size(), 40u);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(drained.records[2 * i], std::make_tuple(MailKind::DiagnosticsLine, StreamKey{0}, line));
            EXPECT_EQ(drained.records[2 * i + 1],
                      std::make_tuple(MailKind::Note, static_cast<StreamKey>(i), std::string(1, static_cast<char>(i))));
        }
        EXPECT_EQ(drained.done, 1);
    }
    EXPECT_FALSE(mail->waiting());
    EXPECT_EQ(mail->lost(), 0u);
}

// A drain that finds the mail filling its chunks makes room ahead: the
// next time twice as much mail fits before the worker comes.
TEST(WorkerMail, RoomGrowsWithTheMailBetweenDrainsAndWhatFindsNoneIsCountedAsLost) {
    auto mail = std::make_unique<WorkerMail>();
    const std::string record(1017, 'y');  // 1024 bytes with its header: 16 to a chunk
    auto fill = [&] {
        int posted = 0;
        while (post(*mail, MailKind::OpenNoteFile, 1, record)) {
            ++posted;
        }
        return posted;
    };
    const int first = fill();
    EXPECT_EQ(first, static_cast<int>(16 * WorkerMail::initialChunks));
    EXPECT_EQ(mail->lost(), 1u);
    Drained drained;
    drainInto(*mail, drained);
    EXPECT_EQ(drained.records.size(), static_cast<size_t>(first));
    EXPECT_EQ(fill(), 2 * first);
    EXPECT_EQ(mail->lost(), 2u);
    const std::string overlong(WorkerMail::maxRecordLength + 1, 'z');
    Drained again;
    drainInto(*mail, again);
    EXPECT_FALSE(post(*mail, MailKind::OpenNoteFile, 1, overlong));
    EXPECT_EQ(mail->lost(), 3u);
    EXPECT_TRUE(post(*mail, MailKind::CloseNoteFile, 1, ""));
}

// True tells the caller to schedule the worker; false means that a request is already pending.
// Either a drain, even of an empty ring, or a withdrawal allows the next request.
TEST(WorkerMail, OneDrainIsAskedForUntilItBegins) {
    auto mail = std::make_unique<WorkerMail>();
    EXPECT_TRUE(mail->requestDrain());
    EXPECT_FALSE(mail->requestDrain());
    Drained drained;
    drainInto(*mail, drained);
    EXPECT_TRUE(mail->requestDrain());
    mail->withdrawDrainRequest();
    EXPECT_TRUE(mail->requestDrain());
}

}  // namespace
