// One check of `vargo check`: its name, the checks it needs, and the
// function that runs it inside a child process of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_instance.h"
#include "module_file.h"

namespace validator {

enum class Status { Pass, Warn, Fail, Crash, Hang, Skip };

struct StackOverflowNote;

// "pass", "warn", "fail", "crash", "hang", "skip".
const char* statusName(Status status);

struct CheckOutcome {
    Status status = Status::Pass;
    std::string message;               // one line for the report
    std::vector<std::string> details;  // further lines, such as timings or the first difference
    bool applies = true;               // false: a check of one of our modules, run on another module
};

CheckOutcome pass(std::string message, std::vector<std::string> details = {});
CheckOutcome warn(std::string message, std::vector<std::string> details = {});
CheckOutcome fail(std::string message, std::vector<std::string> details = {});

// The last host action of the running check. It lives where the parent
// process can still read it after the child crashed or was killed, so the
// report can say what the host was doing. Writing it takes constant time and
// never allocates; call it before each call into the module.
class Trail {
public:
    static constexpr size_t actionCapacity = 160;
    struct Entry {
        int32_t round = 0;  // 0 when the check works in no rounds
        int32_t step = 0;
        char action[actionCapacity] = {};
    };

    explicit Trail(Entry& entry) : entry_(entry) {}
    void note(int32_t round, int32_t step, const char* action);
    void note(const char* action) { note(0, 0, action); }
    // "round 3, step 17: process, KICK rising", or "open" without a round.
    static std::string describe(const Entry& entry);

private:
    Entry& entry_;
};

// What a check works on: the module file under check, the seed and a random
// generator seeded from it, --seconds, and the trail.
class CheckContext {
public:
    CheckContext(std::string modulePath, uint32_t seed, double seconds, Trail::Entry& trailEntry);
    ~CheckContext();
    CheckContext(const CheckContext&) = delete;
    CheckContext& operator=(const CheckContext&) = delete;

    const std::string& modulePath() const { return modulePath_; }  // absolute
    uint32_t seed() const { return seed_; }
    std::mt19937& random() { return random_; }
    double seconds() const { return seconds_; }
    // The time this check has before it is reported as hung; 10 s plus
    // --seconds unless --timeout says otherwise.
    double budgetSeconds() const { return budgetSeconds_; }
    void setBudgetSeconds(double seconds) { budgetSeconds_ = seconds; }
    // The check runs in vargo's own process (--reproduce), and so must the
    // processes it would start.
    bool foreground() const { return foreground_; }
    void setForeground(bool foreground) { foreground_ = foreground; }
    // --strict: how many times the usual cycles a check that counts in
    // cycles runs; 1 otherwise.
    int cycleFactor() const { return strict_ ? 4 : 1; }
    void setStrict(bool strict) { strict_ = strict; }
    Trail& trail() { return trail_; }
    // Where a call that runs off the end of its stack is noted, in memory
    // the parent reads after the check's process has ended; null in the
    // foreground, where such a fault is left to a debugger.
    StackOverflowNote* stackOverflows() const { return stackOverflows_; }
    void setStackOverflows(StackOverflowNote* note) { stackOverflows_ = note; }

    // The module file, loaded on first use the way the host loads it and
    // kept for the whole check. Throws CheckFailure when it cannot be loaded.
    const host::ModuleFile& module();
    const host::ModuleEntries& entries() { return module().entries(); }
    // Every declared pin, described once into guarded records. Throws
    // CheckFailure when the module writes outside a record.
    const std::vector<host::PinDescription>& pins();

private:
    std::string modulePath_;
    uint32_t seed_;
    double seconds_;
    double budgetSeconds_;
    bool foreground_ = false;
    bool strict_ = false;
    StackOverflowNote* stackOverflows_ = nullptr;
    std::mt19937 random_;
    Trail trail_;
    std::unique_ptr<host::ModuleFile> module_;
    std::vector<host::PinDescription> pins_;
    bool pinsDescribed_ = false;
};

// Thrown from inside a check to end it as failed with this message.
class CheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ChildRequest;
struct ChildProgress;

// A task that a check runs in processes of its own, such as each of the
// determinism check's two runs: named so that a child process finds it.
struct InnerTask {
    const char* name = nullptr;
    CheckOutcome (*run)(const ChildRequest&, ChildProgress&) = nullptr;
};

struct CheckDefinition {
    const char* name;     // "realtime", "ownership", ... as --only and --list use them
    const char* summary;  // the one line --list prints
    std::vector<const char*> prerequisites;  // checks that must pass (or warn) first, e.g. {"loading", "properties"}
    CheckOutcome (*run)(CheckContext&);
    InnerTask inner = {};  // none for most checks
    // The name of the module of this system the check knows, or null for a
    // check of the interface, which every module must pass.
    const char* forModule = nullptr;
};

// Every check in the order they run; validator/check_list.cpp, one line each.
// The run functions are declared in validator/checks.h: the real-time and
// ownership checks add their lines to both.
const std::vector<CheckDefinition>& allChecks();

}  // namespace validator
