/*
 * Puts one module file through a fixed series of checks and reports each as passed or failed.
 * checkModule walks a table of steps that share one Subject: loading fills in its file, whose
 * entries the later steps call, and the pin table step fills in the pins that the last steps use.
 * The order of the steps therefore matters, and a failure in one that others build on ends the
 * run. Each check makes its own instances and answers with an Outcome, whose text becomes the line
 * of the report.
 */
#include "module_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "guarded_records.h"
#include "host_instance.h"
#include "module_file.h"
#include "pin_facts.h"
#include "random_sequences.h"
#include "text_table.h"
#include "unclosed_instances.h"

namespace vargo {
namespace {

constexpr int openCloseInstances = 64;
constexpr int instancesWithoutHost = 4;
// Each of these must answer 0 in checkDispatcher, so an opcode that gains a meaning has to leave
// the list. The last one is the smallest 32-bit integer, written as a difference because
// 2147483648 does not fit an int before the minus is applied.
const int32_t unknownOpcodes[] = {4, 5, 7, 9, 10, 11, 14, -1, 1000, -2147483647 - 1};

// The detail is reported either way: what was found when the check passed, the first fault when it
// did not.
struct Outcome {
    bool passed = true;
    std::string detail;
};

Outcome pass(const std::string& detail) { return Outcome{true, detail}; }
Outcome fail(const std::string& detail) { return Outcome{false, detail}; }

std::string hexWord(int32_t value) {
    char text[16];
    // The cast keeps negative values well defined for %x, so -1 gives 0xffffffff. The text takes
    // 11 bytes with its terminator.
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

// What the checks hand on to each other. It lives for the whole of checkModule, while the
// instances are local to a check, so the file outlasts the instances made from its entries.
struct Subject {
    std::string path;
    std::unique_ptr<host::ModuleFile> file;
    std::vector<host::PinDescription> pins;
    // Borrowed from the caller of checkModule, so that all random choices of a run come from one
    // generator.
    std::mt19937* random = nullptr;
    double seconds = 0.0;

    // Needs a loaded file: only checkLoading may run before file is set.
    const host::ModuleEntries& entries() const { return file->entries(); }
    // Pins without a place among the host's pins have a negative index and are not counted:
    // indices 0, -1 and 1 give 2. Before checkPins has filled in the pins the answer is 0.
    int32_t hostPinCount() const {
        const std::vector<int32_t> indices = hostIndices(pins);
        return static_cast<int32_t>(std::count_if(indices.begin(), indices.end(), [](int32_t i) { return i >= 0; }));
    }
};

Outcome checkLoading(Subject& subject) {
    std::string error;
    subject.file = host::ModuleFile::load(subject.path, false, error);
    if (subject.file == nullptr) {
        return fail(error);
    }
    const host::ModuleEntries byOrdinal = subject.file->entriesByOrdinal();
    // Ordinals count only where the file answers to at least one of them. Then both must lead to
    // the same functions as the names; when neither is found, the exports by name are enough to
    // pass.
    if (byOrdinal.getModuleProperties != nullptr || byOrdinal.makeModule != nullptr) {
        if (byOrdinal.getModuleProperties != subject.entries().getModuleProperties ||
            byOrdinal.makeModule != subject.entries().makeModule) {
            return fail("export ordinals 1 and 2 are not getModuleProperties and makeModule");
        }
        return pass("exports getModuleProperties and makeModule by name and as ordinals 1 and 2");
    }
    return pass("exports getModuleProperties and makeModule");
}

Outcome checkProperties(Subject& subject) {
    const GuardedProperties first = readPropertiesGuarded(subject.entries(), 0);
    const host::ModuleProperties& properties = first.properties;
    // Writes outside the fields come first, before any of the values that were read is judged.
    if (first.wroteOutside || first.hostWordsTouched) {
        return fail("getModuleProperties writes outside the four fields of SEModuleInfo it fills");
    }
    if (properties.answer != 1) {
        return fail("getModuleProperties answers " + std::to_string(properties.answer) + " for module 0, not 1");
    }
    if (properties.interfaceVersion != SEInterfaceVersion) {
        return fail("interface version " + std::to_string(properties.interfaceVersion) + ", not " +
                    std::to_string(SEInterfaceVersion));
    }
    if (properties.name.empty() || properties.id.empty()) {
        return fail("the module name or identifier is missing or empty");
    }
    // The texts are compared by content, so the module may answer from another address the second
    // time but not with other words.
    const GuardedProperties again = readPropertiesGuarded(subject.entries(), 0);
    if (again.properties.name != properties.name || again.properties.id != properties.id ||
        again.properties.about != properties.about) {
        return fail("a second getModuleProperties gives other texts");
    }
    // Module 1 is the first index past the only module a library holds, so it must be answered
    // with 0 and without texts.
    const GuardedProperties other = readPropertiesGuarded(subject.entries(), 1);
    if (other.wroteOutside || other.hostWordsTouched) {
        return fail("getModuleProperties for module 1 writes outside SEModuleInfo's interface version");
    }
    if (other.properties.answer != 0 || !other.properties.name.empty() || !other.properties.about.empty()) {
        return fail("getModuleProperties describes a module 1; a library holds module 0 only");
    }
    return pass(quotedText(properties.name) + ", interface version " + std::to_string(properties.interfaceVersion));
}

Outcome checkCreation(Subject& subject) {
    // Each pair breaks one of the two arguments of the valid call (0, 1): the index is 1 or -1, or
    // the value is 2 or 0.
    const struct {
        int32_t index;
        int32_t value;
    } refused[] = {{1, 1}, {0, 2}, {-1, 1}, {0, 0}};
    for (const auto& arguments : refused) {
        SEHostBlock* block = subject.entries().makeModule(arguments.index, arguments.value, nullptr, nullptr);
        if (block != nullptr) {
            // This block has no HostInstance to own it, and a module that creates it wrongly may
            // not close it rightly either, so it is left as it is.
            leaveUnclosed(block);
            return fail("makeModule(" + std::to_string(arguments.index) + ", " + std::to_string(arguments.value) +
                        ") creates an instance; only makeModule(0, 1) may");
        }
    }
    host::HostInstance first(subject.entries());
    // Both instances have to exist at the same time. If the first were gone, the module could
    // rightly reuse its address for the second and the comparison below would mean nothing.
    host::HostInstance second(subject.entries());
    if (!first.created() || !second.created()) {
        return fail("makeModule(0, 1) refuses to create an instance");
    }
    if (first.block() == second.block()) {
        // Both owners hold the same block here, so each has to give it up; otherwise one block
        // would be closed through two instances.
        leaveUnclosed(first.abandon());
        leaveUnclosed(second.abandon());
        return fail("two calls of makeModule answer the same block");
    }
    return pass("makeModule(0, 1) creates a new instance each time and refuses other arguments");
}

Outcome checkBlock(Subject& subject) {
    host::HostInstance instance(subject.entries());
    const SEHostBlock* block = instance.block();
    if (block == nullptr) {
        return fail("makeModule(0, 1) refuses to create an instance");
    }
    // The magic is judged before any other field: without it there is no reason to believe that
    // the rest of the memory is laid out as an SEHostBlock.
    if (block->magic != SEHostBlockMagic) {
        leaveUnclosed(instance.abandon());
        return fail("the block's magic is " + hexWord(block->magic) + ", not " + hexWord(SEHostBlockMagic));
    }
    // Holds the first deviation found, or stays empty. The entries are only tested for null here
    // and none of them is called.
    std::string wrong;
    if (block->version != SEHostBlockVersion) {
        // The host pointer is the address of the HostInstance itself, so the object must stay
        // where it was constructed.
        wrong = "its version is " + std::to_string(block->version) + ", not 1";
    } else if (block->hostData != static_cast<void*>(&instance)) {
        wrong = "hostData is not the host's pointer given to makeModule";
    } else if (block->module == nullptr || block->dispatcherEntry == nullptr || block->processEntry == nullptr ||
               block->eventEntry == nullptr) {
        wrong = "its module field or one of its entries is null";
    } else if (block->reserved0 != 0 || block->reserved1[0] != 0 || block->reserved1[1] != 0 ||
               block->reserved1[2] != 0 || block->reserved1[3] != 0) {
        wrong = "its reserved words are not 0";
    }
    float sampleRate = 0.0f;
    int32_t blockSize = 0;
    // Two words follow the block directly: the sample rate as a float at offset 0 and the block
    // size as a 32-bit integer at offset 4. They are copied out with memcpy because no declared
    // type covers them. The instance has not been opened or told any values yet, so these are the
    // ones makeModule itself stored.
    const unsigned char* behind = reinterpret_cast<const unsigned char*>(block) + sizeof(SEHostBlock);
    std::memcpy(&sampleRate, behind, sizeof sampleRate);
    std::memcpy(&blockSize, behind + sizeof sampleRate, sizeof blockSize);
    if (wrong.empty() && (sampleRate != 44100.0f || blockSize != 1024)) {
        wrong = "behind it lie " + std::to_string(sampleRate) + " and " + std::to_string(blockSize) +
                " instead of the sample rate 44100 and the block size 1024";
    }
    if (!wrong.empty()) {
        // The block is given up instead of closed, since closing would go through the very fields
        // just found wrong.
        leaveUnclosed(instance.abandon());
        return fail("the block is not laid out right: " + wrong);
    }
    return pass("magic " + hexWord(block->magic) + ", version 1, host pointer, entries, sample rate and block size");
}

// Answers what is wrong as the end of a sentence that checkPins begins with the pin's number and
// name, or an empty text when the pin is right. Only the first fault is named.
std::string checkPinDescription(const host::PinDescription& pin) {
    static const std::set<int32_t> datatypes = {PinTypeEnum,  PinTypeText,  PinTypeMidi, PinTypeBool,
                                                PinTypeAudio, PinTypeFloat, PinTypeInt};
    static const std::set<int32_t> directions = {PinDirIn, PinDirOut, PinDirSetting};
    const SEPinInfo& info = pin.info;
    if (pin.name.empty()) {
        return "has no name";
    }
    if (datatypes.count(info.datatype) == 0) {
        return "has the unknown datatype " + std::to_string(info.datatype);
    }
    if (directions.count(info.direction) == 0) {
        return "has the unknown direction " + std::to_string(info.direction);
    }
    if (info.reserved != 0) {
        return "writes the reserved word of its record";
    }
    if ((info.flags & PinFlagFileName) != 0 && info.datatype != PinTypeText) {
        return "is marked as a file name but is no text pin";
    }
    if (info.datatype == PinTypeEnum) {
        // The range is needed even when the pin has no default; a default is held against it only
        // when the record points to one. With a range of 0 to 3, a default of "5" is refused,
        // while both ends are allowed.
        const std::optional<EnumRange> range = parseEnumRange(pin.extra);
        if (!range) {
            return "is an enum pin without a range \"range A,B\" (extra is " + quotedText(pin.extra) + ")";
        }
        const long value = std::strtol(pin.defaultValue.c_str(), nullptr, 10);
        if (info.defaultValue != nullptr && (value < range->minimum || value > range->maximum)) {
            return "has the default " + pin.defaultValue + " outside its range";
        }
    }
    return "";
}

Outcome checkPins(Subject& subject) {
    host::HostInstance instance(subject.entries());
    std::string fault;
    // Fills subject.pins for this and the later checks. On a fault the list is cleared again, so
    // no half-read table stays behind.
    if (!describeAllPinsGuarded(instance, subject.pins, fault)) {
        leaveUnclosed(instance.abandon());  // its open would describe the pins into records without guards
        subject.pins.clear();
        return fail(fault);
    }
    std::set<void*> variables;
    for (const host::PinDescription& pin : subject.pins) {
        const std::string index = std::to_string(pin.declarationIndex);
        const std::string wrong = checkPinDescription(pin);
        if (!wrong.empty()) {
            return fail("pin " + index + " " + quotedText(pin.name) + " " + wrong);
        }
        // insert answers false when the address is already in the set. A null variable is passed
        // over, so several pins may go without one.
        if (pin.info.variable != nullptr && !variables.insert(pin.info.variable).second) {
            return fail("pin " + index + " " + quotedText(pin.name) + " shares its variable with another pin");
        }
        // The whole record is compared byte by byte, pointers included. The module must therefore
        // point to the same strings and variable each time, not just to equal texts.
        const GuardedPinInfo again = describePinGuarded(instance, pin.declarationIndex);
        if (again.wroteOutside || std::memcmp(&again.info, &pin.info, sizeof pin.info) != 0) {
            return fail("pin " + index + " is described differently the second time");
        }
    }
    const SEPinInfo cleared{};
    // Indices around and far beyond the table: with 12 pins the declared ones are 0 to 11, so -1,
    // 12 and 100000 are asked for. Each must answer 0 and leave the record all zero.
    for (const int32_t beyond : {-1, static_cast<int32_t>(subject.pins.size()), 100000}) {
        const GuardedPinInfo none = describePinGuarded(instance, beyond);
        if (none.answer != 0 || none.wroteOutside || std::memcmp(&none.info, &cleared, sizeof cleared) != 0) {
            return fail("ModOpGetPinInfo for pin " + std::to_string(beyond) +
                        ", which is not declared, answers or writes something");
        }
    }
    return pass(std::to_string(subject.pins.size()) +
                " pins with names, known datatypes and directions, enum ranges and their own variables");
}

Outcome checkDispatcher(Subject& subject) {
    host::HostInstance instance(subject.entries());
    // The instance is opened first because the module may choose another process entry while
    // opening, and the process record is compared with the entry in force afterwards.
    instance.open();
    for (const int32_t opcode : unknownOpcodes) {
        if (instance.dispatch(opcode, 1, 1) != 0) {
            return fail("the unknown opcode " + std::to_string(opcode) + " does not answer 0");
        }
    }
    // The dispatcher answers with an address in an integer, which is read as a record of four
    // fields. The null tests come before the fields are followed.
    const auto* answer = reinterpret_cast<const ProcessRecordAnswer*>(instance.dispatch(ModOpGetProcessRecord));
    if (answer == nullptr || answer->one != 1 || answer->size != 16 || answer->record == nullptr ||
        answer->zero != 0) {
        return fail("ModOpGetProcessRecord does not answer the words 1, 16, a process record and 0");
    }
    if (answer->record->function != instance.block()->processEntry) {
        return fail("the process record's function is not the block's process entry");
    }
    // Both values differ from the 44100 and 1024 that checkBlock expects in a new instance, so a
    // module that ignores the opcodes is noticed.
    instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance.dispatch(ModOpSetBlockSize, 0, 256);
    float sampleRate = 0.0f;
    int32_t blockSize = 0;
    const unsigned char* behind = reinterpret_cast<const unsigned char*>(instance.block()) + sizeof(SEHostBlock);
    std::memcpy(&sampleRate, behind, sizeof sampleRate);
    std::memcpy(&blockSize, behind + sizeof sampleRate, sizeof blockSize);
    if (sampleRate != 48000.0f || blockSize != 256) {
        return fail("ModOpSetSampleRate and ModOpSetBlockSize do not store their values behind the block");
    }
    if (instance.close() != 1) {
        return fail("ModOpClose does not answer 1");
    }
    return pass("unknown opcodes answer 0; the process record, sample rate, block size and ModOpClose answer right");
}

// Opens the instance and answers what is wrong, or an empty text. The module may replace its
// process entry during open, but then the host's count of process function changes must have moved
// as well; an entry that stays the same needs no notice.
std::string openChecked(host::HostInstance& instance) {
    const ProcessFunction before = instance.block()->processEntry;
    const int changesBefore = instance.processFunctionChanges;
    instance.open();
    if (instance.block()->processEntry == nullptr) {
        return "an opened instance has no process entry";
    }
    if (instance.block()->processEntry != before && instance.processFunctionChanges == changesBefore) {
        return "open changes the process entry without telling the host";
    }
    return "";
}

// Three rounds: many instances alive at once, instances without a callback, and instances whose
// host offers too few pins. In each one the instance is processed with a length of 0 before it is
// closed.
Outcome checkOpenAndClose(Subject& subject) {
    std::vector<std::unique_ptr<host::HostInstance>> instances;
    // All instances are opened before the first is closed, so state that the module wrongly shares
    // between them has a chance to show.
    for (int i = 0; i < openCloseInstances; ++i) {
        instances.push_back(std::make_unique<host::HostInstance>(subject.entries()));
        const std::string wrong = openChecked(*instances.back());
        if (!wrong.empty()) {
            return fail(wrong);
        }
    }
    // The order of closing is made independent of the order of opening, which catches modules that
    // only cope with first or last in, first out.
    std::shuffle(instances.begin(), instances.end(), *subject.random);
    for (auto& instance : instances) {
        instance->process(0);
        if (instance->close() != 1) {
            return fail("ModOpClose does not answer 1");
        }
    }
    for (int i = 0; i < instancesWithoutHost; ++i) {
        host::InstanceOptions options;
        options.withCallback = false;
        host::HostInstance instance(subject.entries(), options);
        instance.open();
        instance.process(0);
        // A MIDI note-on packed into one integer, with the status in the lowest byte: 0x90, then
        // note 60, then velocity 100, together 0x643C90. Without a callback the module has no host
        // to call while it handles the event.
        instance.midi(0x90 + 60 * 256 + 100 * 65536);
        if (instance.close() != 1) {
            return fail("ModOpClose does not answer 1 for an instance without a host callback");
        }
    }
    // Runs through every count short of the full one: with 5 host pins it tries 0, 1, 2, 3 and 4.
    // That makes as many instances as there are host pins, which is the number the summary gives.
    for (int32_t count = 0; count < subject.hostPinCount(); ++count) {
        host::InstanceOptions options;
        options.pinCount = count;
        host::HostInstance instance(subject.entries(), options);
        instance.open();
        instance.process(0);
        if (instance.close() != 1) {
            return fail("ModOpClose does not answer 1 for an instance with " + std::to_string(count) + " host pins");
        }
    }
    return pass(std::to_string(openCloseInstances) + " instances opened together and closed in random order, " +
                std::to_string(instancesWithoutHost) + " without a host callback, " +
                std::to_string(subject.hostPinCount()) + " with fewer host pins than declared");
}

Outcome checkRandomSequences(Subject& subject, CrashReport& crashReport) {
    RandomRunTotals totals;
    // An empty text means that no fault was found; the totals are filled in by the run and only
    // used for the summary.
    const std::string fault =
        runRandomSequences(subject.entries(), subject.pins, *subject.random, subject.seconds, totals, crashReport);
    if (!fault.empty()) {
        return fail(fault);
    }
    // Formatted by hand for one decimal, as std::to_string would write 2.0 as 2.000000.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", totals.seconds);
    return pass(std::to_string(totals.rounds) + " rounds, " + std::to_string(totals.blocks) + " blocks and " +
                std::to_string(totals.events) + " events in " + seconds + " s, " +
                std::to_string(totals.midiSent) + " MIDI messages sent");
}

}  // namespace

void checkModule(const std::string& path, double seconds, std::mt19937& random, CheckReport& report) {
    Subject subject;
    subject.path = path;
    subject.random = &random;
    subject.seconds = seconds;
    // The check is a plain function pointer. The lambdas in the table capture nothing, so they
    // convert to it, and they drop the crash report that only the random sequences take.
    struct Step {
        const char* name;
        bool stopsOnFailure;
        Outcome (*check)(Subject&, CrashReport&);
    };
    // The first five steps stop the run when they fail, because the later ones rely on what they
    // establish: callable entries, a valid block and a readable pin table. The last three do not
    // build on each other, so a failure in one still lets the next run.
    const Step steps[] = {
        {"loading", true, [](Subject& s, CrashReport&) { return checkLoading(s); }},
        {"properties", true, [](Subject& s, CrashReport&) { return checkProperties(s); }},
        {"block", true, [](Subject& s, CrashReport&) { return checkBlock(s); }},
        {"instances", true, [](Subject& s, CrashReport&) { return checkCreation(s); }},
        {"pin table", true, [](Subject& s, CrashReport&) { return checkPins(s); }},
        {"dispatcher", false, [](Subject& s, CrashReport&) { return checkDispatcher(s); }},
        {"open and close", false, [](Subject& s, CrashReport&) { return checkOpenAndClose(s); }},
        {"random sequences", false, checkRandomSequences},
    };
    for (const Step& step : steps) {
        Outcome outcome;
        {
            // The inner scope ends the crash report together with the check, so it is gone before
            // the step's own result is written to the report.
            CrashReport crashReport(report, step.name);
            outcome = step.check(subject, crashReport);
        }
        if (outcome.passed) {
            report.pass(step.name, outcome.detail);
        } else {
            report.fail(step.name, outcome.detail);
            if (step.stopsOnFailure) {
                report.note("the later checks are not run: a module that fails this cannot be driven safely");
                return;
            }
        }
    }
}

}  // namespace vargo
