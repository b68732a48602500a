/*
 * Plays rounds of randomly chosen calls against instances of a module and stops at the first
 * broken rule, answered as text. runRandomSequences cuts the pin list down to host pins, writes a
 * small note file and then builds one Round after another. A Round opens its instances, lets act
 * pick a call for one of them at each step, and judges the result with invariants and the optional
 * watch. Choices are drawn from the caller's one generator, so adding, dropping or reordering a
 * draw changes what a given seed plays. The totals belong to the caller and run on from round to
 * round.
 */
#include "random_sequences.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "pin_description.h"
#include "unclosed_instances.h"

namespace validator {
namespace {

// Time is looked at only between rounds, so a round that holds plays all its steps even when the
// time runs out midway.
constexpr int stepsPerRound = 400;

struct HostPin {
    int32_t hostIndex = 0;
    int32_t datatype = 0;
    int32_t direction = 0;
    // Empty when the description gives no range; randomEnumValue then draws from all 16-bit
    // values.
    std::optional<host::EnumRange> range;
    std::string name;
};

// Pins with a negative host index are dropped and the rest keep their order. invariants uses a
// host index as a position in this list, so the remaining pins must be numbered 0, 1, 2 and so on,
// in that order.
std::vector<HostPin> hostPinsOf(const std::vector<host::PinDescription>& pins) {
    std::vector<HostPin> hostPins;
    for (size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].hostIndex >= 0) {
            hostPins.push_back(HostPin{pins[i].hostIndex, pins[i].info.datatype, pins[i].info.direction,
                                       pins[i].range, pins[i].name});
        }
    }
    return hostPins;
}

// Every value a block may carry, the awkward ones often.
float randomSample(std::mt19937& random) {
    // nextafter gives the float just below 0.2, so a comparison with 0.2 meets both sides of the
    // boundary. 1e-40 is a denormal, as the smallest normal float is about 1.18e-38.
    static const float specials[] = {0.0f,
                                     -0.0f,
                                     1.0f,
                                     -1.0f,
                                     0.2f,
                                     std::nextafter(0.2f, 0.0f),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::denorm_min(),
                                     1e-40f,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest()};
    if (random() % 2 == 0) {
        return specials[random() % (sizeof specials / sizeof specials[0])];
    }
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

int16_t randomEnumValue(const std::optional<host::EnumRange>& range, std::mt19937& random) {
    // With a range, four draws in five stay inside it and the fifth may be any 16-bit value.
    // Without one the test stops at `range` and spends no draw. The minimum must not exceed the
    // maximum, or the distribution is undefined.
    if (range && random() % 5 != 0) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(range->minimum, range->maximum)(random));
    }
    return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
}

MidiMessageWord randomMidi(std::mt19937& random) {
    // Half the words are raw bits, well formed or not. The others get a status from 0x80 to 0xEF
    // (0x80 plus at most 0x6F), which are the channel messages, and two data bytes from 0 to 127.
    if (random() % 2 == 0) {
        return static_cast<MidiMessageWord>(random());
    }
    const uint32_t status = 0x80u + static_cast<uint32_t>(random() % 0x70u);
    const uint32_t first = random() % 128u;
    return midiWord(static_cast<int32_t>(status), static_cast<int32_t>(first), static_cast<int32_t>(random() % 128u));
}

std::string randomFileName(std::mt19937& random) {
    // notes.vargo is the file writeSeedNoteFile makes. The two long names exceed the 255
    // characters common file systems allow for one name, so opening them should fail.
    static const std::string names[] = {"",
                                        "notes.vargo",
                                        "take.vargo",
                                        "no such folder/notes.vargo",
                                        std::string(399, 'n'),
                                        std::string(600, 'l')};
    return names[random() % (sizeof names / sizeof names[0])];
}

struct Driven {
    std::unique_ptr<host::HostInstance> instance;
    // Stays 0 for an instance without a callback, which then gets no text or status calls and may
    // send no MIDI.
    int32_t tableSize = 0;  // host pins the module set up records for
    int32_t bufferLength = 0;
    // The block's module pointer as it stood right after opening; invariants holds later values
    // against it.
    void* module = nullptr;
    // Position of the next sent message to judge. It goes back to 0 after each good step, which
    // fits only because run empties the list then.
    size_t midiChecked = 0;
};

class Round {
public:
    Round(const host::ModuleEntries& entries, const std::vector<HostPin>& hostPins, std::mt19937& random,
          RandomRunTotals& totals, bool plain, Trail& trail, SequenceWatch* watch, int32_t number)
        : entries_(entries), hostPins_(hostPins), random_(random), totals_(totals), plain_(plain), trail_(trail),
          watch_(watch), number_(number) {}

    std::string run() {
        // A plain round has one instance and spends no draw here; any other has one to three.
        const int count = plain_ ? 1 : 1 + static_cast<int>(random_() % 3);
        for (int i = 0; i < count; ++i) {
            // Notes made while creating bear step 0, which keeps them apart from the steps proper,
            // counted from 1.
            step_ = 0;
            driven_.push_back(create());
        }
        for (step_ = 1; step_ <= stepsPerRound; ++step_) {
            Driven& target = driven_[random_() % driven_.size()];
            const std::string fault = act(target);
            // The first finding wins: a fault from the call itself skips invariants, and the watch
            // is asked only when both found nothing.
            std::string broken = fault.empty() ? invariants(target) : fault;
            if (broken.empty() && watch_ != nullptr) {
                broken = watch_->afterStep(number_, step_, target.instance->sentMidi);
            }
            // Cleared only after invariants and the watch have read it. Left in place, the same
            // messages would be judged and added to totals_.midiSent again at the next step.
            target.instance->sentMidi.clear();
            if (!broken.empty()) {
                // All instances of the round are given up, not just the one that broke.
                abandonAll();
                return "round " + std::to_string(number_) + ", step " + std::to_string(step_) + ": " + broken;
            }
        }
        for (Driven& driven : driven_) {
            // The loop above leaves step_ one past its end, so these notes bear step 401.
            note("close");
            if (driven.instance->close() != 1) {
                return "round " + std::to_string(number_) + ": ModOpClose does not answer 1";
            }
        }
        return "";
    }

private:
    // A broken instance is left alone rather than asked to close.
    void abandonAll() {
        for (Driven& driven : driven_) {
            host::leaveUnclosed(driven.instance->abandon());
        }
    }

    void note(const char* action) { trail_.note(number_, step_, action); }

    Driven create() {
        host::InstanceOptions options;
        const int32_t declared = static_cast<int32_t>(hostPins_.size());
        options.withCallback = plain_ || random_() % 8 != 0;
        // Outside plain rounds, one instance in four gets an explicit count from 0 to all declared
        // pins; with 6 declared, 0 to 6. The others get -1, which the table size below takes as
        // all pins.
        options.pinCount = plain_ || random_() % 4 != 0 ? -1 : static_cast<int32_t>(random_() % (declared + 1));
        options.bufferLength = plain_ ? 64 : 1 + static_cast<int32_t>(random_() % 512);
        options.observer = watch_;
        Driven driven;
        note("makeModule");
        driven.instance = std::make_unique<host::HostInstance>(entries_, options);
        driven.bufferLength = options.bufferLength;
        if (options.withCallback) {
            // An explicit count cuts the table short: 2 of 6 declared pins gives 2, and pins 2 to
            // 5 then get no text or status calls.
            driven.tableSize = options.pinCount < 0 ? declared : std::min(options.pinCount, declared);
        }
        note("open");
        driven.instance->open();
        // Read only after open, so that what opening stores there becomes the reference.
        driven.module = driven.instance->block()->module;
        if (watch_ != nullptr) {
            watch_->opened(*driven.instance);
        }
        return driven;
    }

    // A negative datatype matches any type. `below` bounds the host index: callers pass the
    // instance's table size where the module needs a record of the pin, else the number of host
    // pins.
    const HostPin* randomPin(int32_t datatype, int32_t below) {
        std::vector<const HostPin*> candidates;
        for (const HostPin& pin : hostPins_) {
            if ((datatype < 0 || pin.datatype == datatype) && pin.hostIndex < below) {
                candidates.push_back(&pin);
            }
        }
        // The empty case comes first because a remainder by zero is undefined; it also spends no
        // draw.
        return candidates.empty() ? nullptr : candidates[random_() % candidates.size()];
    }

    std::string act(Driven& target) {
        host::HostInstance& instance = *target.instance;
        const int32_t allPins = static_cast<int32_t>(hostPins_.size());
        // Out of 100 steps about 40 are process calls, 15 fill audio, 10 set an enum, 5 set
        // another scalar, 5 set a text, 5 send a status, 15 send MIDI and 5 dispatch an opcode. If
        // no pin suits the choice, the step does nothing but still counts as an event.
        const unsigned choice = static_cast<unsigned>(random_() % 100);
        if (choice < 40) {
            // From 0 to the last sample of the buffer: a length of 64 gives 0 to 63.
            const int32_t offset = static_cast<int32_t>(random_() % static_cast<unsigned>(target.bufferLength));
            noteProcess(instance, offset);
            instance.process(offset);
            ++totals_.blocks;
            return watch_ != nullptr ? watch_->processFault() : "";
        }
        ++totals_.events;
        if (choice < 55) {
            // Direction is not looked at, so an output's buffer may be filled too. The whole
            // buffer is overwritten, so a later process call finds these values at whatever offset
            // it draws.
            if (const HostPin* pin = randomPin(PinTypeAudio, allPins)) {
                float* samples = instance.audio(pin->hostIndex);
                for (int32_t i = 0; i < target.bufferLength; ++i) {
                    samples[i] = randomSample(random_);
                }
            }
        } else if (choice < 65) {
            if (const HostPin* pin = randomPin(PinTypeEnum, allPins)) {
                instance.setEnum(pin->hostIndex, randomEnumValue(pin->range, random_));
            }
        } else if (choice < 70) {
            setScalar(instance, randomPin(-1, allPins));
        } else if (choice < 75) {
            if (const HostPin* pin = randomPin(PinTypeText, target.tableSize)) {
                const std::string name = randomFileName(random_);
                // The note names the pin, not the file name drawn for it.
                noteAction("text of pin %d \"%s\"", pin->hostIndex, pin->name.c_str());
                instance.setText(pin->hostIndex, name);
            }
        } else if (choice < 80) {
            if (const HostPin* pin = randomPin(-1, target.tableSize)) {
                static const int32_t statuses[] = {0, PinStatusUpdated, 2, -1, 1000};
                const int32_t status = statuses[random_() % 5];
                noteAction("status %d of pin %d", status, pin->hostIndex);
                instance.pinStatus(pin->hostIndex, status);
            }
        } else if (choice < 95) {
            // All three parts are drawn in statements of their own, which fixes the order of the
            // draws.
            const MidiMessageWord message = randomMidi(random_);
            const int32_t firstWord = static_cast<int32_t>(random_());
            const uint16_t extraWord = static_cast<uint16_t>(random_());
            noteAction("MIDI 0x%08x%s", static_cast<unsigned>(message), "");
            instance.midi(message, firstWord, extraWord);
        } else {
            return dispatchSomething(instance);
        }
        return "";
    }

    void setScalar(host::HostInstance& instance, const HostPin* pin) {
        if (pin == nullptr) {
            return;
        }
        switch (pin->datatype) {
        case PinTypeBool:
            instance.setBool(pin->hostIndex, random_() % 2 == 0);
            break;
        case PinTypeFloat:
            instance.setFloat(pin->hostIndex, randomSample(random_));
            break;
        case PinTypeInt:
            instance.setInt(pin->hostIndex, static_cast<int32_t>(random_()));
            break;
        // Audio, enum, text and MIDI pins end up here: randomPin was asked for any type, and those
        // have their own branches in act.
        default:
            break;
        }
    }

    // The trail's text of one action, with up to two numbers or a number and
    // a text, formatted before the call it names.
    template <typename First, typename Second>
    void noteAction(const char* format, First first, Second second) {
        // snprintf cuts a long text to the buffer and still ends it with a null. Exactly two
        // values are passed, so a format with one number must spend the other on a %s. The
        // conversions must match the types given, as the format is only known at run time.
        char action[Trail::actionCapacity];
        std::snprintf(action, sizeof action, format, first, second);
        note(action);
    }

    // "process at offset 12 (PLAY 1, KICK nan)": the first sample each audio
    // input carries is what the module looks at.
    void noteProcess(host::HostInstance& instance, int32_t offset) {
        char action[Trail::actionCapacity];
        int length = std::snprintf(action, sizeof action, "process at offset %d", offset);
        const char* separator = " (";
        for (const HostPin& pin : hostPins_) {
            // length counts what snprintf wanted to write, so it can pass the buffer's size after
            // a cut. Skipping the remaining pins then keeps the pointer inside the buffer and the
            // remaining size from wrapping round to a huge number.
            if (pin.datatype != PinTypeAudio || pin.direction != PinDirIn || length >= static_cast<int>(sizeof action)) {
                continue;
            }
            length += std::snprintf(action + length, sizeof action - static_cast<size_t>(length), "%s%s %g",
                                    separator, pin.name.c_str(),
                                    static_cast<double>(instance.audio(pin.hostIndex)[offset]));
            separator = ", ";
        }
        // The separator starts with a comma only once a pin was written, so a bare "process at
        // offset 12" gets no closing bracket. The bracket also needs room for itself and the final
        // null.
        if (*separator == ',' && length < static_cast<int>(sizeof action) - 1) {
            std::snprintf(action + length, sizeof action - static_cast<size_t>(length), ")");
        }
        note(action);
    }

    std::string dispatchSomething(host::HostInstance& instance) {
        switch (random_() % 4) {
        case 0: {
            // May be NaN, infinite, zero or negative; the module has to survive it, and its answer
            // is not judged.
            const float rate = randomSample(random_);
            noteAction("ModOpSetSampleRate %g%s", static_cast<double>(rate), "");
            instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, rate);
            return "";
        }
        case 1: {
            // Any 32-bit value, negative ones included.
            const int32_t size = static_cast<int32_t>(random_());
            noteAction("ModOpSetBlockSize %d%s", size, "");
            instance.dispatch(ModOpSetBlockSize, 0, size);
            return "";
        }
        case 2: {
            const int32_t index = static_cast<int32_t>(random_() % 8);
            noteAction("ModOpNotify %d%s", index, "");
            instance.dispatch(ModOpNotify, index);
            return "";
        }
        default: {
            // The remainder below must equal the number of entries here. These are the only
            // opcodes whose answer is judged: it has to be 0, whatever the two random arguments
            // are.
            static const int32_t unknown[] = {4, 5, 7, 9, 10, 11, 14, -1, 99};
            const int32_t opcode = unknown[random_() % 9];
            noteAction("unknown opcode %d%s", opcode, "");
            const SEPointerSized answer = instance.dispatch(opcode, static_cast<int32_t>(random_()),
                                                            static_cast<int32_t>(random_()));
            return answer == 0 ? "" : "the unknown opcode " + std::to_string(opcode) + " answers " +
                                          std::to_string(static_cast<long long>(answer)) + ", not 0";
        }
        }
    }

    std::string invariants(Driven& target) {
        const SEHostBlock* block = target.instance->block();
        if (block->magic != SEHostBlockMagic) {
            return "the instance block's magic changed";
        }
        if (block->module != target.module) {
            return "the instance block's module field changed";
        }
        if (block->processEntry == nullptr) {
            return "the instance block's process entry became null";
        }
        const std::vector<host::SentMidi>& sent = target.instance->sentMidi;
        for (; target.midiChecked < sent.size(); ++target.midiChecked) {
            const int32_t pin = sent[target.midiChecked].pin;
            // The bounds are tested before the list is indexed. With a table of 3, a message on
            // pin 3 is a fault even if the module declares that pin as a MIDI output, because this
            // instance set up no record for it.
            const bool isMidiOutput = pin >= 0 && pin < target.tableSize &&
                                      hostPins_[static_cast<size_t>(pin)].datatype == PinTypeMidi &&
                                      hostPins_[static_cast<size_t>(pin)].direction == PinDirOut;
            if (!isMidiOutput) {
                return "MIDI sent on host pin " + std::to_string(pin) + ", which is no MIDI output of the instance";
            }
        }
        // Reached only when all messages of the step were legal, so those of a faulty step are not
        // counted.
        totals_.midiSent += static_cast<int64_t>(sent.size());
        target.midiChecked = 0;
        return "";
    }

    const host::ModuleEntries& entries_;
    const std::vector<HostPin>& hostPins_;
    std::mt19937& random_;
    RandomRunTotals& totals_;
    bool plain_;
    Trail& trail_;
    SequenceWatch* watch_;
    int32_t number_;
    int32_t step_ = 0;
    std::vector<Driven> driven_;
};

void writeSeedNoteFile(std::mt19937& random) {
    // Written before the first round, so that notes.vargo exists when a text pin first names it.
    // Its 24 bytes are random, and truncating drops whatever an earlier run left there.
    std::ofstream file("notes.vargo", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 24; ++i) {
        file.put(static_cast<char>(random() % 256));
    }
}

}  // namespace

std::string runRandomSequences(const host::ModuleEntries& entries, const std::vector<host::PinDescription>& pins,
                               std::mt19937& random, SequenceLength length, RandomRunTotals& totals, Trail& trail,
                               SequenceWatch* watch) {
    const std::vector<HostPin> hostPins = hostPinsOf(pins);
    writeSeedNoteFile(random);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // A round count wins over the time. With 3 rounds and fresh totals, the loop goes on at 1 and
    // 2 and stops at 3.
    const auto more = [&] { return length.rounds > 0 ? totals.rounds < length.rounds : elapsed() < length.seconds; };
    // The test comes last, so at least one round runs even when the length is 0 seconds.
    do {
        // The round is plain only while totals.rounds is 0, so a caller passing totals already in
        // use gets no plain round and its numbering goes on from there.
        Round round(entries, hostPins, random, totals, totals.rounds == 0, trail, watch, totals.rounds + 1);
        const std::string fault = round.run();
        // Counted before the fault is looked at, so a failed round is part of the total.
        ++totals.rounds;
        if (!fault.empty()) {
            totals.seconds = elapsed();
            return fault;
        }
    } while (more());
    totals.seconds = elapsed();
    return "";
}

}  // namespace validator
