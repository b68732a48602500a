// The real-time and ownership checks of vargo check: each fires on a module
// built to break its rule, naming the call and what it did, and both real
// modules pass them (the recorder's buffered note write a warning). In a
// sanitizer build, where the hooks are left out, both checks skip and say
// why. (The memcheck suite runs vargo itself outside valgrind, so there the
// hooks work.)
#include "check_fixture.h"

namespace {

#if defined(VARGO_HOOKS_ABSENT)
const char* const absent = VARGO_HOOKS_ABSENT;
#else
const char* const absent = nullptr;
#endif

struct BrokenCase {
    const char* module;
    const char* check;
    const char* line;  // found in the report
};

const BrokenCase brokenCases[] = {
    {"realtime_malloc", "realtime", "  FAIL   realtime: process, KICK rising: malloc (seed 5)"},
    {"realtime_file", "realtime", "  FAIL   realtime: process, KICK rising: fopen, fclose (seed 5)"},
    {"realtime_console", "realtime", "  FAIL   realtime: process, KICK rising: puts (seed 5)"},
#if defined(_WIN32)
    // What the C++ runtime linked into the module file asks of the C
    // runtime DLL and the system, whose imports the hooks sit in.
    {"realtime_aligned_new", "realtime", "  FAIL   realtime: process, KICK rising: _aligned_malloc (seed 5)"},
    {"realtime_lock", "realtime", "  FAIL   realtime: process, KICK rising: EnterCriticalSection (seed 5)"},
    {"realtime_sleep", "realtime", "  FAIL   realtime: process, KICK rising: WaitForSingleObject (seed 5)"},
    {"realtime_thread", "realtime", "  FAIL   realtime: open: _beginthreadex starts a thread; a module must start none"},
    // The system calls themselves, as a C runtime linked into the file makes them.
    {"realtime_heap_alloc", "realtime", "  FAIL   realtime: process, KICK rising: HeapAlloc (seed 5)"},
    {"realtime_write_file", "realtime", "  FAIL   realtime: process, KICK rising: CreateFileW, WriteFile (seed 5)"},
    {"realtime_create_thread", "realtime", "  FAIL   realtime: open: CreateThread starts a thread; a module must start none"},
    // Started before the module file's imports can be hooked; still running.
    {"realtime_thread_at_load", "realtime",
     "  FAIL   realtime: 1 more thread runs after the module was loaded and driven than before; a module must start "
     "none (seed 5)"},
#else
    {"realtime_aligned_new", "realtime", "  FAIL   realtime: process, KICK rising: aligned operator new (seed 5)"},
    {"realtime_lock", "realtime", "  FAIL   realtime: process, KICK rising: pthread_mutex_lock (seed 5)"},
    {"realtime_sleep", "realtime", "  FAIL   realtime: process, KICK rising: nanosleep (seed 5)"},
    {"realtime_thread", "realtime", "  FAIL   realtime: open: pthread_create starts a thread; a module must start none"},
    {"realtime_thread_at_load", "realtime",
     "  FAIL   realtime: loading the module file: pthread_create starts a thread; a module must start none"},
#endif
    {"keeps_per_instance", "ownership",
     "  FAIL   ownership: each instance keeps 48 bytes in 1 allocation after its ModOpClose (seed 5)"},
    {"keeps_per_open", "ownership",
     "  FAIL   ownership: each instance keeps 32 bytes in 1 allocation after its ModOpClose (seed 5)"},
    {"keeps_per_load", "ownership",
     "  FAIL   ownership: loading and unloading the module file leaves memory behind (seed 5)"},
    // Once in 4096 blocks: only a long run meets it.
    {"rare_allocation", "realtime", ": malloc, free (seed 5)"},
    {"handle_keeping", "ownership",
     "  FAIL   ownership: each instance keeps 1 open file handle after its ModOpClose (seed 5)"},
    {"event_keeping", "ownership",
     "  FAIL   ownership: an instance keeps memory at each pin change it is told of (seed 5)"},
    // The buffered-stdio module below, forgetting to close its note file.
    {"keeps_stream", "ownership",
     "  FAIL   ownership: a realistic run of three instances leaves memory behind after they are closed (seed 5)"},
};

// The line a check prints where the hooks cannot see the module's calls.
std::string skipLine(const std::string& check) {
    const std::string cannot = check == "realtime" ? "cannot watch the module's calls: " : "cannot account the module's heap: ";
    return "  skip   " + check + ": " + cannot + absent;
}

TEST_F(CheckTest, EachModuleBrokenForTheRealtimeOrOwnershipCheckFailsItWithTheCall) {
    for (const BrokenCase& broken : brokenCases) {
        const tool_tests::ProgramRun run =
            check(brokenModulePath(broken.module), {"--seed", "5", "--seconds", "0.5", "--only", broken.check});
        const std::string expected = absent != nullptr ? skipLine(broken.check) : broken.line;
        EXPECT_NE(run.out.find(expected), std::string::npos) << broken.module << ": " << expected << "\n" << run.out;
        EXPECT_EQ(run.status, absent != nullptr ? 0 : 1) << broken.module << "\n" << run.out << run.err;
        EXPECT_EQ(temporaryLeftovers(), std::vector<std::string>{}) << broken.module;
    }
}

TEST_F(CheckTest, TheRealtimeCheckListsEveryCallThatBrokeARuleWithTheRunItWasIn) {
    if (absent != nullptr) {
        GTEST_SKIP() << absent;
    }
    const tool_tests::ProgramRun run = check(brokenModulePath("realtime_malloc"), {"--seed", "5", "--only", "realtime"});
    EXPECT_NE(run.out.find("\n           process, KICK rising: free, malloc\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" midiIn calls of a realistic run (seed 5)\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "vargo: " + brokenModulePath("realtime_malloc") +
                           ": fails the check of its realtime: process, KICK rising: malloc (repeat with --seed 5)\n");
}

TEST_F(CheckTest, BothModulesPassTheRealtimeAndOwnershipChecksAndTheRecordersNoteWriteIsAWarning) {
    const tool_tests::ProgramRun run =
        tool_tests::runVargo({"check", recorderPath(), playerPath(), "--seed", "7", "--only", "realtime", "ownership"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> lines;
    if (absent != nullptr) {
        lines = {skipLine("realtime"), skipLine("ownership")};
    } else {
        lines = {"  warn   realtime: midiIn, note-on, REC high: ",
                 " midiIn calls made one; it reaches the file only when the stream's buffer is full\n",
                 "  pass   realtime: ",
                 " process and 0 midiIn calls: no heap call, lock, wait, file access or thread start\n"};
        const std::string owned = "  pass   ownership: 16 instances, 4 runs, 16 rounds of pin changes and 8 loads of the "
                                  "library leave the live heap as the first did\n";
        const size_t first = run.out.find(owned);
        EXPECT_NE(first, std::string::npos) << run.out;
        EXPECT_NE(run.out.find(owned, first + 1), std::string::npos) << run.out;
    }
    for (const std::string& line : lines) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
}

// A module that reads and writes its files with buffered stdio the ordinary
// way (its streams' buffers allocated in calls the hooks do not see and
// released in calls they do) passes every check. Built the usual way for
// Windows, without returning the C++ runtime's pool at unload, it keeps that
// pool at every load: a warning that names the cause and the remedy.
TEST_F(CheckTest, AModuleWithOrdinaryBufferedStdioPassesEveryCheck) {
    const tool_tests::ProgramRun run =
        check(testing_support::moduleFilePath("stdio_module"), {"--seed", "5", "--seconds", "0.5"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
#if defined(_WIN32)
    if (absent == nullptr) {
        for (const char* line :
             {"  warn   ownership: each load of the module file keeps ",
              " after it is unloaded: the statically linked C++ runtime's pool for exceptions\n",
              "remedy: return the pool as the library unloads"}) {
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
        }
    }
#else
    EXPECT_NE(run.out.find(absent != nullptr ? skipLine("ownership") : "  pass   ownership: "), std::string::npos)
        << run.out;
#endif
}

}  // namespace

namespace {

// --strict runs the checks that count in cycles four times as long.
TEST_F(CheckTest, AStrictRunMakesFourTimesTheCycles) {
    const tool_tests::ProgramRun run =
        check(playerPath(), {"--strict", "--seconds", "0.5", "--seed", "2", "--only", "ownership", "lent-records"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(absent != nullptr ? skipLine("ownership")
                                             : "  pass   ownership: 64 instances, 16 runs, 64 rounds of pin changes "
                                               "and 32 loads of the library"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  pass   lent-records: 464 records lent"), std::string::npos) << run.out;
}

}  // namespace
