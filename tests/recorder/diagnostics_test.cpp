// The line the recorder writes to the diagnostics log on each OUTFILE change.
#include "exclusive_file.h"
#include "recorder_fixture.h"

// The name is logged before it matters whether the file can be opened: the missing folder still
// yields its own line. With the DIAGNOSE pin back at false, the third name leaves no line.
TEST_F(RecorderTest, WritesOneLinePerChangeEvenWhenTheOpenFails) {
    auto recorder = openRecorder();
    recorder->setBool(recorder_pins::diagnose, true);
    recorder->setText(recorder_pins::outFile, "take.vargo");
    recorder->setText(recorder_pins::outFile, "no-such-folder/x.vargo");
    recorder->setBool(recorder_pins::diagnose, false);
    recorder->setText(recorder_pins::outFile, "quiet.vargo");
    EXPECT_EQ(logText(), "VARGO_REC_1 take.vargo\nVARGO_REC_1 no-such-folder/x.vargo\n");
}

TEST_F(RecorderTest, OtherPinsAndStatusesChangeNothing) {
    auto recorder = openRecorder();
    recorder->setBool(recorder_pins::diagnose, true);
    recorder->pinStatus(recorder_pins::rec, PinStatusUpdated);
    recorder->pinStatus(recorder_pins::outFile, 2);
    EXPECT_EQ(logText(), "");
}

TEST_F(RecorderTest, AnUnterminatedNameIsCutAndTheLongLineWithIt) {
    auto recorder = openRecorder();
    recorder->setBool(recorder_pins::diagnose, true);
    // The prefix takes 12 characters, so 387 of the 399 name bytes fit into the 399 kept, and the
    // closing newline is cut off with the rest.
    recorder->setUnterminatedText(recorder_pins::outFile, std::string(400, 'n'));
    // 399 bytes of name; the 400-byte line keeps 399 characters.
    EXPECT_EQ(logText(), "VARGO_REC_1 " + std::string(399 - 12, 'n'));
}

TEST_F(RecorderTest, ALogHeldByAnotherOpenerDropsTheLine) {
    auto recorder = openRecorder();
    recorder->setBool(recorder_pins::diagnose, true);
    std::FILE* held = nullptr;
    ASSERT_EQ(openExclusive(testing_support::diagnosticsLogPath().c_str(), "a+", &held), 0);
    // The line for this name is lost, not queued: once the log is free again, only the next name
    // appears in it.
    recorder->setText(recorder_pins::outFile, "take.vargo");
    std::fclose(held);
    recorder->setText(recorder_pins::outFile, "next.vargo");
    EXPECT_EQ(logText(), "VARGO_REC_1 next.vargo\n");
}
