// The ring through which the audio thread hands file work to the worker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "worker_mail.h"

namespace {

using lv2_adapter::MailKind;
using lv2_adapter::WorkerMail;

// What one drain delivered: the records in order, and how often it reported that it was done.
struct Drained {
    std::vector<std::pair<MailKind, std::string>> records;
    int done = 0;
};

// Both lambdas capture nothing and reach the result through the context pointer. Each record is
// copied by its length, so a zero byte inside it is kept.
void drainInto(WorkerMail& mail, Drained& drained) {
    mail.drain(
        [](void* context, MailKind kind, const char* bytes, uint16_t length) {
            static_cast<Drained*>(context)->records.emplace_back(kind, std::string(bytes, length));
        },
        [](void* context) { ++static_cast<Drained*>(context)->done; }, &drained);
}

TEST(WorkerMail, HandsOverEveryRecordInOrderAcrossTheRingsEnd) {
    auto mail = std::make_unique<WorkerMail>();
    // Records of 3 + 997 bytes: the ring's 65536 bytes end inside one of
    // them again and again.
    const std::string line(997, 'x');
    // A round posts 1000 + 4 bytes, so 200 rounds come to 200800 and pass the ring's end three
    // times, first in round 65, whose long record starts at byte 65260.
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(mail->post(MailKind::DiagnosticsLine, line.data(), static_cast<uint16_t>(line.size())));
        // Rounds 0 and 128 send a zero byte, which only the record's length can carry.
        const char note = static_cast<char>(round & 0x7F);
        ASSERT_TRUE(mail->post(MailKind::Note, &note, 1));
        Drained drained;
        drainInto(*mail, drained);
        ASSERT_EQ(drained.records.size(), 2u);
        EXPECT_EQ(drained.records[0], std::make_pair(MailKind::DiagnosticsLine, line));
        EXPECT_EQ(drained.records[1], std::make_pair(MailKind::Note, std::string(1, note)));
        // Once per drain, not once per record.
        EXPECT_EQ(drained.done, 1);
    }
    EXPECT_TRUE(mail->empty());
    EXPECT_EQ(mail->lost(), 0u);
}

TEST(WorkerMail, AFullRingOrAnOverlongRecordIsCountedAsLost) {
    auto mail = std::make_unique<WorkerMail>();
    const std::string record(1021, 'y');  // 1024 bytes with its header
    int posted = 0;
    // Ends at the first refused post, which is itself the one counted as lost. 64 records of 1024
    // bytes fill all 65536, so no byte of the ring is held back.
    while (mail->post(MailKind::OpenNoteFile, record.data(), static_cast<uint16_t>(record.size()))) {
        ++posted;
    }
    EXPECT_EQ(posted, 64);
    EXPECT_EQ(mail->lost(), 1u);
    const std::string overlong(WorkerMail::maxRecordLength + 1, 'z');
    EXPECT_FALSE(mail->post(MailKind::OpenNoteFile, overlong.data(), static_cast<uint16_t>(overlong.size())));
    EXPECT_EQ(mail->lost(), 2u);
    Drained drained;
    drainInto(*mail, drained);
    // The refused records left nothing behind in the ring.
    EXPECT_EQ(drained.records.size(), 64u);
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
