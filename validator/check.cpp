/*
 * Builds check outcomes, keeps the trail of the host's last action, and gives a check access to
 * its module on demand. pins() goes through entries() to module(), so asking for the pins loads
 * the file first. Both keep their result for later calls and note their step in the trail before
 * starting it. A load or description that goes wrong leaves as a CheckFailure.
 */
#include "check.h"

#include <utility>

#include "guarded_records.h"
#include "unclosed_instances.h"

namespace validator {
namespace {

// Decimal digits of a small number into `out`, without the C library, so
// that a trail note stays a plain copy.
size_t writeNumber(char* out, int32_t value) {
    // The digits arrive lowest first: 305 is stored as 5, 0, 3 and copied out backwards below.
    char digits[12];
    size_t count = 0;
    // Negating as unsigned keeps -2147483648 in range, whose magnitude does not fit an int32_t.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t length = 0;
    if (value < 0) {
        out[length++] = '-';
    }
    while (count > 0) {
        out[length++] = digits[--count];
    }
    return length;
}

}  // namespace

const char* statusName(Status status) {
    switch (status) {
    case Status::Pass:
        return "pass";
    case Status::Warn:
        return "warn";
    case Status::Fail:
        return "fail";
    case Status::Crash:
        return "crash";
    case Status::Hang:
        return "hang";
    case Status::Skip:
        return "skip";
    }
    return "fail";
}

CheckOutcome pass(std::string message, std::vector<std::string> details) {
    return CheckOutcome{Status::Pass, std::move(message), std::move(details)};
}
CheckOutcome warn(std::string message, std::vector<std::string> details) {
    return CheckOutcome{Status::Warn, std::move(message), std::move(details)};
}
CheckOutcome fail(std::string message, std::vector<std::string> details) {
    return CheckOutcome{Status::Fail, std::move(message), std::move(details)};
}

void Trail::note(int32_t round, int32_t step, const char* action) {
    entry_.round = round;
    entry_.step = step;
    size_t length = 0;
    // A null action leaves an empty text; a long one is cut to 159 characters, which keeps room
    // for the terminator.
    for (; action != nullptr && length < actionCapacity - 1 && action[length] != '\0'; ++length) {
        entry_.action[length] = action[length];
    }
    entry_.action[length] = '\0';
}

std::string Trail::describe(const Entry& entry) {
    Entry copy = entry;  // the child may have died halfway through a note
    // A note cut off halfway may lack its terminator, and the append below reads up to one.
    copy.action[actionCapacity - 1] = '\0';
    std::string where;
    if (copy.round > 0) {
        char number[12];
        where = "round " + std::string(number, writeNumber(number, copy.round)) + ", step " +
                std::string(number, writeNumber(number, copy.step));
        if (copy.action[0] != '\0') {
            where += ": ";
        }
    }
    return where + copy.action;
}

CheckContext::CheckContext(std::string modulePath, uint32_t seed, double seconds, Trail::Entry& trailEntry)
    : modulePath_(std::move(modulePath)),
      seed_(seed),
      seconds_(seconds),
      budgetSeconds_(10.0 + seconds),
      random_(seed),
      trail_(trailEntry) {}

CheckContext::~CheckContext() = default;

const host::ModuleFile& CheckContext::module() {
    if (module_ == nullptr) {
        trail_.note("loading the module file");
        host::ModuleFileLoad load = host::ModuleFile::load(modulePath_, false);
        if (load.file == nullptr) {
            throw CheckFailure(load.fault);
        }
        module_ = std::move(load.file);
    }
    return *module_;
}

const std::vector<host::PinDescription>& CheckContext::pins() {
    if (!pinsDescribed_) {
        // Comes before the note below, since loading the module writes its own note over the
        // trail.
        const host::ModuleEntries& moduleEntries = entries();
        trail_.note("describing the pins");
        host::HostInstance instance(moduleEntries);
        if (!instance.created()) {
            throw CheckFailure("makeModule(0, 1) refuses to create an instance");
        }
        host::PinReading reading = host::readPinDescriptions(instance);
        if (!reading.fault.empty()) {
            // Must come before the throw, which destroys `instance` on the way out.
            host::leaveUnclosed(instance.abandon());
            throw CheckFailure(reading.fault);
        }
        pins_ = std::move(reading.pins);
        // A flag rather than pins_.empty(), so that a module without pins is also described once.
        // After a throw it is still false, and the next call tries again.
        pinsDescribed_ = true;
    }
    return pins_;
}

}  // namespace validator
