// Each module built broken in one way fails vargo check with the status of
// that fault, at the check that looks for it, with the seed that repeats it,
// and the checks after it still run.
#include <cstdlib>
#include <sstream>

#include "check_fixture.h"

namespace {

// Runs vargo check on modules built with known faults and compares its exit status, its report,
// its error line and its JSON file with what each fault should give. The CheckTest fixture
// supplies check, which runs the program and hands back status, out and err, and the tests then
// search those texts. A table covers the faults that need no more than a status and some report
// text; the later tests take up stack overflow, replay, module-specific checks, hangs, crashes and
// JSON. Statuses used here are 0 for no failure, 1 for a failed check and 3 for a crash or hang.
struct BrokenCase {
    const char* fault;
    // Added behind the seed and duration that the loop sets; mostly --only with the one check that
    // looks for the fault. Left empty, no check is singled out.
    std::vector<std::string> options;
    // A warning leaves this at 0, as the slow module shows, so for such a row the report text
    // alone proves that the fault was seen.
    int status;
    // Pieces of report text, cut where a value varies from run to run or platform to platform,
    // such as a step number or a measured time. They are looked up separately, so their order is
    // not checked.
    std::vector<const char*> lines;  // each found in the report
};

TEST_F(CheckTest, EachBrokenModuleFailsTheCheckForItsFault) {
    const BrokenCase cases[] = {
        {"input_writer", {}, 1, {"  FAIL   inputs: round 1, step ", ": process wrote into the input buffer of pin 0 \"KICK\": sample "}},
        {"event_writer", {}, 1, {"  FAIL   inputs: the module wrote into the SEHostEvent record of an event of type 2 with value "}},
        {"pin_past_end", {}, 1,
         {"  FAIL   describe-pin: ModOpGetPinInfo for pin 2, past the 2 declared pins, writes into the record (seed 5)"}},
        {"late_callback", {}, 1, {"  FAIL   host-calls: ", "the module made a host callback with opcode 3 with "}},
        {"unprompted_callback", {}, 1,
         {"  FAIL   host-calls: the module made a host callback with opcode 3 outside every call the host made into the "
          "module (seed 5)"}},
        {"nondeterministic", {}, 1,
         {"  FAIL   determinism: two runs of one seed differ first at round 1, step ", "           first run:  round 1, step ",
          "           second run: round 1, step "}},
        {"midi_on_input", {"--only", "random-sequences"}, 1,
         {"  FAIL   random-sequences: round 1, step ", ": MIDI sent on host pin 1, which is no MIDI output of the instance"}},
        {"slow", {"--only", "timing"}, 0, {"  warn   timing: median ", " blocks, more than a tenth of a 64-sample block at 48 kHz is 133.33 us"}},
        {"rounding", {"--only", "call-environment"}, 1,
         {"  FAIL   call-environment: process, KICK rising leaves the floating-point controls changed: rounding toward "
          "zero instead of to nearest (seed 5)"}},
#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
        {"flush_to_zero", {"--only", "call-environment"}, 1,
         {"  FAIL   call-environment: process, KICK rising leaves the floating-point controls changed: flush-to-zero "
          "on, denormals-are-zero on (seed 5)"}},
#endif
#if defined(__i386__) || defined(_M_IX86)
        // Instead of the precision the system starts a thread with: 64 bits
        // on Linux and under Wine, 53 on Windows itself.
        {"x87_precision", {"--only", "call-environment"}, 1,
         {"  FAIL   call-environment: process, KICK rising leaves the floating-point controls changed: x87 precision "
          "24 bits instead of "}},
#endif
#if defined(VARGO_HOOKS_ABSENT)
        // The sanitizer keeps frames off the stack: there stack use is not measured.
        {"large_stack", {"--only", "call-environment"}, 0,
         {"           stack use not measured: the address sanitizer of this build keeps frames off the stack\n"}},
#else
        // Unoptimised, the process function takes its buffer at every call.
        {"large_stack", {"--only", "call-environment"}, 1,
         {"  FAIL   call-environment: process, ", " KiB of stack, more than the 16 KiB it may (seed 5)"}},
#endif
        {"text_in_process", {"--only", "host-calls"}, 1,
         {"  FAIL   host-calls: round ",
          ": the module asked for HostOpGetPinText in its process function, where the host cannot serve it (seed 5)"}},
        {"late_midi", {"--only", "host-calls"}, 1,
         {"  FAIL   host-calls: round ", ": the module sent MIDI at time ", ": outside the block it was sent in (seed 5)"}},
        {"kept_event", {"--only", "lent-records"}, 3,
         {"  CRASH  lent-records: the module crashed the host with ",
          ": process, after the host took back the SEHostEvent of an EventMidi (seed 5)"}},
        // Under our modules' names: the data faults only vargo's knowledge
        // of those two modules sees.
        {"loses_tail", {"--only", "take-on-disk"}, 1,
         {"  FAIL   take-on-disk: a take recorded and closed is not on disk whole: its last ",
          "           this loses or changes the user's own notes, the worst a set can suffer\n"}},
        {"loses_file", {"--only", "take-kept"}, 1,
         {"  FAIL   take-kept: choosing the same note file again erased the take it held (seed 5)"}},
        {"harms_note_file", {"--only", "player-read-only"}, 1,
         {"  FAIL   player-read-only: the player wrote into the note file it plays (seed 5)"}},
        {"harms_at_stop", {"--only", "stop-silent"}, 1,
         {"  FAIL   stop-silent: STOP sends 128 MIDI messages; it only rewinds (seed 5)"}},
        {"small_blocks", {"--only", "inputs"}, 3,
         {"  CRASH  inputs: the module crashed the host ",
          " during block size 1 at 48000 Hz: process, audio inputs rising (seed 5)"}},
    };
    for (const BrokenCase& broken : cases) {
        // The fixed seed is what lets the expected text name seed 5. For the slow row the whole
        // list becomes --seed 5 --seconds 0.5 --only timing.
        std::vector<std::string> options = {"--seed", "5", "--seconds", "0.5"};
        options.insert(options.end(), broken.options.begin(), broken.options.end());
        const tool_tests::ProgramRun run = check(brokenModulePath(broken.fault), options);
        EXPECT_EQ(run.status, broken.status) << broken.fault << "\n" << run.out << run.err;
        for (const char* line : broken.lines) {
            EXPECT_NE(run.out.find(line), std::string::npos) << broken.fault << ": " << line << "\n" << run.out;
        }
        // Crashes are left out because their error line is worded differently, and status 0 has no
        // failure to replay; the stack overflow test below covers the crash wording.
        if (broken.status == 1) {
            // Cut off after --only because the name of the failing check differs by row and
            // BrokenCase does not hold it; the next expectation picks up the rest of the line.
            EXPECT_NE(run.out.find("           replay it in the foreground: vargo check " + brokenModulePath(broken.fault) +
                                   " --only "),
                      std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find(" --seed 5 --seconds 0.5 --reproduce\n"), std::string::npos) << run.out;
            // One error line per run, however many checks failed.
            EXPECT_EQ(tool_tests::lineCount(run.err), 1) << run.err;
            // rfind with position 0 can match at the very start alone, so a result of 0 means that
            // the text begins with this prefix.
            EXPECT_EQ(run.err.rfind("vargo: " + brokenModulePath(broken.fault) + ": fails the check of its ", 0), 0u)
                << run.err;
            EXPECT_NE(run.err.find("(repeat with --seed 5)"), std::string::npos) << run.err;
        }
        // Holds for every row, crashes included: a run has to clear up its temporary files even
        // when the module took its process down.
        EXPECT_EQ(temporaryLeftovers(), std::vector<std::string>{}) << broken.fault;
    }
}

// A frame of 1.5 MiB that writes only its two ends leaves the paint as it
// was; the inaccessible memory under the stack the calls run on stops it at
// its first touch there, and the report names a stack overflow of that call,
// how deep it touched and where its stack pointer was. Where nothing probes
// a large frame, the stack pointer jumps 1.5 MiB down at once and the first
// touch is the frame's far end; a Windows compiler probes every page from
// the top before it moves the stack pointer, so there a probe meets the
// guard right under the stack.
TEST_F(CheckTest, AFrameReachingPastItsStackIsAStackOverflowOfTheCall) {
    // No --seconds is passed, so the replay line expected further down has none either.
    const tool_tests::ProgramRun run =
        check(brokenModulePath("far_frame"), {"--seed", "5", "--only", "call-environment"});
#if defined(VARGO_HOOKS_ABSENT)
    // The sanitizer keeps frames off the stack: the calls run on the host's
    // own, and stack use is not measured.
    EXPECT_EQ(run.status, 0) << run.out;
    // Status 0 alone could hide that nothing was measured, so the report has to say it.
    EXPECT_NE(run.out.find("           stack use not measured: "), std::string::npos) << run.out;
#else
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    const size_t at = run.out.find("  CRASH  call-environment: stack overflow: process, KICK rising used more than ");
    // Has to stop the test here: substr throws when given npos as its start.
    ASSERT_NE(at, std::string::npos) << run.out;
    // The line is taken without its newline, so details begins with that newline and the patterns
    // searched in it can start with one.
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    const std::string details = run.out.substr(at + line.size());
    EXPECT_NE(line.find(" KiB of stack"), std::string::npos) << line;
    EXPECT_NE(line.find(" (round 2, step 2) (seed 5)"), std::string::npos) << line;
    // Anchored at the start of details, so this has to be the line directly under the CRASH line.
    EXPECT_EQ(details.rfind("\n           each call ran on a stack of 128 KiB with 64 MiB closed to every access below "
                            "it; the call touched that memory with its stack pointer ",
                            0),
              0u)
        << details;
    EXPECT_NE(details.find("\n           replay it in the foreground: vargo check " + brokenModulePath("far_frame") +
                           " --only call-environment --seed 5 --reproduce\n"),
              std::string::npos)
        << details;
    // The whole KiB written right after `marker` in `text`, or -1 without it.
    const auto kibibytesAfter = [](const std::string& text, const std::string& marker) {
        const size_t found = text.find(marker);
        // Returns -1 for a missing marker because 0 is a real reading, the one expected for the
        // stack pointer on Windows. strtol stops at the first character that is no digit, so the
        // unit behind the number does no harm.
        return found == std::string::npos ? -1L : std::strtol(text.c_str() + found + marker.size(), nullptr, 10);
    };
    const long reached = kibibytesAfter(line, " KiB of stack; it reached ");
    const long pointer = kibibytesAfter(details, " with its stack pointer ");
#if defined(_WIN32)
    // -1 means that the report has no "it reached" part here: the touch lies right under the
    // stack, and the stack pointer has not yet moved past it.
    EXPECT_EQ(reached, -1) << line;
    EXPECT_EQ(pointer, 0) << details;
    EXPECT_NE(details.find(", and the check's process ended with exception 0xc0000005 (access violation)\n"),
              std::string::npos)
        << details;
#else
    // The frame is 1536 KiB, so both depths have to come out near that. The range of 1530 to 1540
    // leaves room for the frames around it and for rounding to whole KiB.
    for (const long kibibytes : {reached, pointer}) {
        EXPECT_GE(kibibytes, 1530) << run.out;
        EXPECT_LE(kibibytes, 1540) << run.out;
    }
    EXPECT_NE(details.find(", and the check's process ended with signal 11 (SIGSEGV)\n"), std::string::npos)
        << details;
#endif
    // Compared whole, so that any further output on the error stream fails the test.
    EXPECT_EQ(run.err, "vargo: " + brokenModulePath("far_frame") +
                           ": crashed the host in the check of its call-environment (repeat with --seed 5)\n");
#endif
    EXPECT_EQ(temporaryLeftovers(), std::vector<std::string>{});
}

// The replay line runs the failing check alone, in vargo's own process: the
// same failure, and a crash takes vargo itself down where a debugger sees it.
TEST_F(CheckTest, TheReplayLineRepeatsTheFailureAloneInTheForeground) {
    // Runs without --only, so the replay line has to narrow the run down to the failing check by
    // itself.
    const tool_tests::ProgramRun first = check(brokenModulePath("input_writer"), {"--seed", "5", "--seconds", "0.5"});
    const std::string marker = "replay it in the foreground: vargo check ";
    const size_t at = first.out.find(marker);
    ASSERT_NE(at, std::string::npos) << first.out;
    std::vector<std::string> arguments;
    // Takes the rest of the line behind the marker and splits it at white space, giving the module
    // path, then --only, the check name, --seed, 5 and so on. A path with a blank in it would come
    // apart here.
    std::istringstream words(first.out.substr(at + marker.size(), first.out.find('\n', at) - at - marker.size()));
    for (std::string word; words >> word;) {
        arguments.push_back(word);
    }
    // The first word is the module path, which check takes as an argument of its own; the
    // remaining words are passed on as they were printed.
    const tool_tests::ProgramRun replay = check(arguments.front(), {arguments.begin() + 1, arguments.end()});
    EXPECT_EQ(replay.status, 1) << replay.out << replay.err;
    const std::string failure = first.out.substr(first.out.find("  FAIL   inputs: "));
    // Compared whole: the header, the same FAIL line as in the first run and a count of 1 check. A
    // second check, or another replay hint, would break the equality.
    EXPECT_EQ(replay.out, brokenModulePath("input_writer") + " (seed 5)\n" +
                              failure.substr(0, failure.find('\n') + 1) + "  1 check: 0 passed, 1 failed\n");
    EXPECT_EQ(temporaryLeftovers(), std::vector<std::string>{});

    const tool_tests::ProgramRun crash =
        check(brokenModulePath("crashing"), {"--seed", "5", "--only", "open-close", "--reproduce"});
    // Any status but 0 will do, since vargo dies of the crash itself and the system decides what
    // its caller sees.
    EXPECT_NE(crash.status, 0) << crash.out;
    // With --reproduce no surviving process is left to write a CRASH line, nor the closing count
    // that the next expectation looks for.
    EXPECT_EQ(crash.out.find("CRASH"), std::string::npos) << crash.out;
    EXPECT_EQ(crash.out.find(" check: "), std::string::npos) << crash.out;
}

// The checks of our two modules run on those two only; --modules shows
// them on any other module too, as skipped.
TEST_F(CheckTest, TheChecksOfOurModulesShowOnlyForThemUnlessAskedFor) {
    // --only takes several names. One of these checks belongs to the recorder and the other to the
    // player.
    const std::vector<std::string> options = {"--seed", "5", "--only", "take-on-disk", "stop-silent"};
    const tool_tests::ProgramRun other = check(brokenModulePath("slow"), options);
    // Asking by name for checks that do not apply is no error, and the report leaves them out
    // without a word.
    EXPECT_EQ(other.status, 0) << other.out;
    EXPECT_EQ(other.out.find("take-on-disk"), std::string::npos) << other.out;
    EXPECT_EQ(other.out.find("stop-silent"), std::string::npos) << other.out;
    std::vector<std::string> asked = options;
    asked.push_back("--modules");
    const tool_tests::ProgramRun shown = check(brokenModulePath("slow"), asked);
    EXPECT_EQ(shown.status, 0) << shown.out;
    // The reason quotes both names, the one that the check is for and the one that the module
    // gives itself.
    EXPECT_NE(shown.out.find("  skip   take-on-disk: only for \"VARGO_REC_1\", and this is \"BROKEN_TEST_MODULE\"\n"),
              std::string::npos)
        << shown.out;
    // The counterpart: on the real player its own check runs and passes, while the recorder's
    // check stays hidden.
    const tool_tests::ProgramRun player = check(playerPath(), options);
    EXPECT_EQ(player.status, 0) << player.out;
    EXPECT_NE(player.out.find("  pass   stop-silent: "), std::string::npos) << player.out;
    EXPECT_EQ(player.out.find("take-on-disk"), std::string::npos) << player.out;
}

TEST_F(CheckTest, AModuleThatNeverReturnsIsStoppedAndTheLaterChecksStillRun) {
    // A 2 second limit keeps the test short. The second check, timing, is there to show that the
    // run goes on after the first one was stopped.
    const tool_tests::ProgramRun run =
        check(brokenModulePath("hanging"), {"--seed", "5", "--seconds", "0.5", "--timeout", "2", "--only",
                                            "random-sequences", "timing", "--json", "report.json"});
    // A hang gives the same status as a crash; the word HANG in the report tells them apart.
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_NE(run.out.find("  HANG   random-sequences: the module hung the host: still running after 2.0 s, so it was "
                           "stopped during round "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(": process at offset "), std::string::npos) << run.out;
    // The report names the input at which the module got stuck, here a KICK that is not a number.
    EXPECT_NE(run.out.find(" (KICK nan) (seed 5)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  pass   timing: "), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "vargo: " + brokenModulePath("hanging") +
                           ": hung the host in the check of its random-sequences (repeat with --seed 5)\n");
    EXPECT_EQ(temporaryLeftovers(), std::vector<std::string>{});
    const std::string json = fileBytes("report.json");
    // The exit status has to be the first entry of the JSON object and agree with the status of
    // the process.
    EXPECT_EQ(json.rfind("{\n  \"exit_status\": 3,\n", 0), 0u) << json;
    EXPECT_NE(json.find("{\"name\": \"random-sequences\", \"status\": \"hang\", \"message\": \"the module hung the host: "),
              std::string::npos)
        << json;
}

TEST_F(CheckTest, AModuleThatCrashesIsReportedWithItsSignalAndTheLaterChecksStillRun) {
    const tool_tests::ProgramRun run = check(brokenModulePath("crashing"), {"--seed", "5", "--seconds", "0.5"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    // A check that passes although others crash shows that a crash costs no more than the check it
    // happens in.
    EXPECT_NE(run.out.find("  pass   dispatcher: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  CRASH  open-close: the module crashed the host with signal 11 (SIGSEGV) during instances "
                           "without a host callback (seed 5)\n"),
              std::string::npos)
        << run.out;
    // A second crash in the same run: the checks went on after open-close had already gone down.
    EXPECT_NE(run.out.find("  CRASH  random-sequences: the module crashed the host with signal 11 (SIGSEGV) during "
                           "round 1, step "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(": MIDI 0x"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  pass   timing: "), std::string::npos) << run.out;
    // Two checks crashed, yet the single error line names open-close alone.
    EXPECT_EQ(run.err, "vargo: " + brokenModulePath("crashing") +
                           ": crashed the host in the check of its open-close (repeat with --seed 5)\n");
}

TEST_F(CheckTest, TheJsonReportGivesEachCheckItsStatusMessageAndDetails) {
    // Seed 9 instead of the 5 used elsewhere, so a report with a fixed seed would not pass.
    const tool_tests::ProgramRun run =
        check(brokenModulePath("nondeterministic"), {"--seed", "9", "--seconds", "0.5", "--json", "report.json"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string json = fileBytes("report.json");
    EXPECT_EQ(json.rfind("{\n  \"exit_status\": 1,\n", 0), 0u) << json;
    std::string path;
    // JSON writes a backslash as two, so a path such as a\b has to be searched for as a\\b; paths
    // without one stay as they are.
    for (const char character : brokenModulePath("nondeterministic")) {
        path += character == '\\' ? std::string("\\\\") : std::string(1, character);
    }
    EXPECT_NE(json.find("\"path\": \"" + path + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"seed\": 9,"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"name\": \"determinism\", \"status\": \"fail\", \"message\": \"two runs of one seed differ "
                        "first at round 1, step "),
              std::string::npos)
        << json;
    // Details are an array of strings without the indentation that the same lines have in the text
    // report.
    EXPECT_NE(json.find("\"details\": [\"first run:  round 1, step "), std::string::npos) << json;
    // Checks that passed are listed too, not just the failure.
    EXPECT_NE(json.find("{\"name\": \"loading\", \"status\": \"pass\""), std::string::npos) << json;
}

}  // namespace
