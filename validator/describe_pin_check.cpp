// describePin answers 0 and writes nothing for every index outside the
// declared pins, and gives the same answer for a pin every time it is asked:
// the host describes each pin more than once and trusts what it reads.
#include <climits>
#include <cstring>

#include "checks.h"
#include "quoted_text.h"
#include "unclosed_instances.h"

namespace validator {
namespace {

constexpr unsigned char guardByte = 0xA5;
constexpr size_t guardSize = 32;
constexpr int randomIndices = 64;

struct FilledRecord {
    unsigned char before[guardSize];
    SEPinInfo info;
    unsigned char behind[guardSize];
};

struct Described {
    SEPointerSized answer = 0;
    SEPinInfo info{};
};

Described describeCleared(host::HostInstance& instance, int32_t index) {
    Described described;
    described.answer = instance.dispatch(ModOpGetPinInfo, index, 0, &described.info);
    return described;
}

// The description of a pin without the variable, which belongs to the
// instance and so differs from one instance to the next.
bool sameButVariable(SEPinInfo one, SEPinInfo two) {
    one.variable = nullptr;
    two.variable = nullptr;
    return std::memcmp(&one, &two, sizeof one) == 0;
}

}  // namespace

CheckOutcome checkDescribePin(CheckContext& context) {
    const std::vector<host::PinDescription>& pins = context.pins();
    const int32_t declared = static_cast<int32_t>(pins.size());
    Trail& trail = context.trail();
    trail.note("makeModule(0, 1)");
    host::HostInstance instance(context.entries());
    if (!instance.created()) {
        return fail("makeModule(0, 1) refuses to create an instance");
    }
    std::vector<int32_t> outside = {-1, -2, declared, declared + 1, declared + 100, 100000, INT_MAX, INT_MIN};
    std::uniform_int_distribution<int32_t> anyIndex(INT_MIN, INT_MAX);
    for (int i = 0; i < randomIndices; ++i) {
        const int32_t index = anyIndex(context.random());
        if (index < 0 || index >= declared) {
            outside.push_back(index);
        }
    }
    for (const int32_t index : outside) {
        FilledRecord filled;
        std::memset(&filled, guardByte, sizeof filled);
        FilledRecord expected = filled;
        const std::string action = "ModOpGetPinInfo for pin " + std::to_string(index);
        trail.note(action.c_str());
        const SEPointerSized answer = instance.dispatch(ModOpGetPinInfo, index, 0, &filled.info);
        if (answer != 0 || std::memcmp(&filled, &expected, sizeof filled) != 0) {
            host::leaveUnclosed(instance.abandon());
            return fail("ModOpGetPinInfo for pin " + std::to_string(index) + ", past the " + std::to_string(declared) +
                        " declared pins, " + (answer != 0 ? "answers " + std::to_string(answer) : "writes into the record"));
        }
    }
    // Every pin again, in both directions, before and after open and from a
    // second instance: each answer as the first.
    trail.note("ModOpGetPinInfo for every pin, again, before and after ModOpOpen");
    host::HostInstance other(context.entries());
    std::vector<Described> first;
    for (int32_t index = 0; index < declared; ++index) {
        first.push_back(describeCleared(instance, index));
    }
    for (int sweep = 0; sweep < 4; ++sweep) {
        if (sweep == 2) {
            instance.open();
            instance.process(0);
        }
        for (int32_t step = 0; step < declared; ++step) {
            const int32_t index = sweep % 2 == 0 ? step : declared - 1 - step;
            const Described again = describeCleared(instance, index);
            const Described fromOther = describeCleared(other, index);
            const size_t at = static_cast<size_t>(index);
            if (again.answer != first[at].answer || std::memcmp(&again.info, &first[at].info, sizeof again.info) != 0) {
                return fail("pin " + std::to_string(index) + " " + host::quotedText(pins[at].name) +
                            " is described differently when asked again");
            }
            if (fromOther.answer != first[at].answer || !sameButVariable(fromOther.info, first[at].info)) {
                return fail("pin " + std::to_string(index) + " " + host::quotedText(pins[at].name) +
                            " is described differently by another instance");
            }
        }
    }
    trail.note("ModOpClose");
    return pass(std::to_string(outside.size()) + " indices outside the " + std::to_string(declared) +
                " pins answer 0 and write nothing; every pin is described alike each time");
}

}  // namespace validator
