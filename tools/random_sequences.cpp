/*
 * Plays random steps against instances of the module until the time is spent or a step breaks a
 * rule. runRandomSequences works out the host pins once, seeds a note file and builds a fresh
 * Round for each pass. A Round opens its instances, then step after step picks one, lets act() do
 * one thing to it and has invariants() check that same instance. Faults travel upward as text, and
 * an empty text means that the rules held. One random engine, passed down by reference, makes the
 * choices, so in one build the same engine state gives the same steps; the clock decides only how
 * many rounds there are.
 */
#include "random_sequences.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "pin_facts.h"
#include "unclosed_instances.h"

namespace vargo {
namespace {

// Shared by the one to three instances of a round, not taken by each. The time is looked at only
// between rounds, so a larger number also lets a run overshoot its seconds by more.
constexpr int stepsPerRound = 400;

// What act() needs to choose a pin and a fitting value for it. Without a range, randomEnumValue
// draws from all 16-bit values.
struct HostPin {
    int32_t hostIndex = 0;
    int32_t datatype = 0;
    std::optional<EnumRange> range;
};

// Pins with a negative host index are left out and the others keep their order. invariants() uses
// a host index as a position in this list, so the two have to agree: host index 3 must be the
// fourth entry.
std::vector<HostPin> hostPinsOf(const std::vector<host::PinDescription>& pins) {
    std::vector<HostPin> hostPins;
    const std::vector<int32_t> indices = hostIndices(pins);
    for (size_t i = 0; i < pins.size(); ++i) {
        if (indices[i] >= 0) {
            hostPins.push_back(HostPin{indices[i], pins[i].info.datatype, parseEnumRange(pins[i].extra)});
        }
    }
    return hostPins;
}

// Every value a block may carry, the awkward ones often.
float randomSample(std::mt19937& random) {
    // Half of the samples come from this table, the others evenly from -2 up to 2. The nextafter
    // entry is the largest float below 0.2, so a comparison with 0.2 is tried on both sides of its
    // edge; 1e-40 is a denormal, well below the smallest normal float of about 1.18e-38.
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

int16_t randomEnumValue(const std::optional<EnumRange>& range, std::mt19937& random) {
    // With a range, four values in five lie within it, both ends included. The fifth, and every
    // value of a pin without a range, may be any 16-bit number. The distribution needs a minimum
    // that is not above the maximum.
    if (range && random() % 5 != 0) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(range->minimum, range->maximum)(random));
    }
    return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
}

MidiMessageWord randomMidi(std::mt19937& random) {
    // Half of the words are raw random bits. The others are well-formed channel messages with the
    // status, 0x80 to 0xEF, in the lowest byte and two data bytes below 128 above it: status 0x90,
    // note 60 and velocity 100 give 0x643C90.
    if (random() % 2 == 0) {
        return static_cast<MidiMessageWord>(random());
    }
    const uint32_t status = 0x80u + static_cast<uint32_t>(random() % 0x70u);
    return static_cast<MidiMessageWord>(status + 256u * (random() % 128u) + 65536u * (random() % 128u));
}

std::string randomFileName(std::mt19937& random) {
    // The names are relative, so files land in the working folder. notes.vargo already holds the
    // bytes of writeSeedNoteFile, and the two long names, of 399 and 600 characters, try the
    // limits of a text pin.
    static const std::string names[] = {"",
                                        "notes.vargo",
                                        "take.vargo",
                                        "no such folder/notes.vargo",
                                        std::string(399, 'n'),
                                        std::string(600, 'l')};
    return names[random() % (sizeof names / sizeof names[0])];
}

// One instance with what the checks expect of it. The unique_ptr keeps the HostInstance at one
// address while driven_ grows and moves its elements.
struct Driven {
    std::unique_ptr<host::HostInstance> instance;
    int32_t tableSize = 0;  // host pins the module set up records for
    int32_t bufferLength = 0;
    // The block's module pointer as open() left it; invariants() compares against it after each
    // step.
    void* module = nullptr;
    // Index of the next entry of sentMidi to check, back at 0 whenever the list has been checked
    // and cleared.
    size_t midiChecked = 0;
};

class Round {
public:
    // Keeps references to all but `plain`, so the entries, pins, engine and totals must outlive
    // the round. A plain round has a single instance with the callback, all pins and a buffer of
    // 64 samples, so the ordinary setup is tried before the odd ones.
    Round(const host::ModuleEntries& entries, const std::vector<HostPin>& hostPins, std::mt19937& random,
          RandomRunTotals& totals, bool plain)
        : entries_(entries), hostPins_(hostPins), random_(random), totals_(totals), plain_(plain) {}

    std::string run(CrashReport& crashReport, int roundNumber) {
        const int count = plain_ ? 1 : 1 + static_cast<int>(random_() % 3);
        for (int i = 0; i < count; ++i) {
            driven_.push_back(create());
        }
        for (int step = 0; step < stepsPerRound; ++step) {
            const std::string where = "round " + std::to_string(roundNumber) + ", step " + std::to_string(step);
            // Set before the step, because a crash inside the module leaves no chance to say
            // afterwards where it happened.
            crashReport.at(where);
            Driven& target = driven_[random_() % driven_.size()];
            const std::string fault = act(target);
            // A fault that act() itself reports wins; the instance's state is looked at only when
            // there is none.
            const std::string broken = fault.empty() ? invariants(target) : fault;
            if (!broken.empty()) {
                abandonAll();
                return where + ": " + broken;
            }
        }
        crashReport.at("round " + std::to_string(roundNumber) + ", closing");
        for (Driven& driven : driven_) {
            if (driven.instance->close() != 1) {
                return "round " + std::to_string(roundNumber) + ": ModOpClose does not answer 1";
            }
        }
        return "";
    }

private:
    // A broken instance is left alone rather than asked to close.
    void abandonAll() {
        for (Driven& driven : driven_) {
            leaveUnclosed(driven.instance->abandon());
        }
    }

    Driven create() {
        host::InstanceOptions options;
        const int32_t declared = static_cast<int32_t>(hostPins_.size());
        options.withCallback = plain_ || random_() % 8 != 0;
        // -1 stands for all declared pins. One time in four, outside a plain round, the count is
        // drawn from 0 up to and including the declared number, so an instance may have fewer pins
        // than the module declares, or none.
        options.pinCount = plain_ || random_() % 4 != 0 ? -1 : static_cast<int32_t>(random_() % (declared + 1));
        options.bufferLength = plain_ ? 64 : 1 + static_cast<int32_t>(random_() % 512);
        Driven driven;
        driven.instance = std::make_unique<host::HostInstance>(entries_, options);
        driven.bufferLength = options.bufferLength;
        // Without the callback tableSize stays 0. Then randomPin finds no pin for text or status
        // events, and any MIDI the instance sends counts as a fault.
        if (options.withCallback) {
            driven.tableSize = options.pinCount < 0 ? declared : std::min(options.pinCount, declared);
        }
        driven.instance->open();
        // Read only after open(), so that the value kept is the one the module works with from
        // then on.
        driven.module = driven.instance->block()->module;
        return driven;
    }

    // Picks evenly among the pins of one datatype, or of any when `datatype` is negative, whose
    // host index is less than `below`. Answers null when none fits, which each caller must allow
    // for. The pointer goes into hostPins_ and lives as long as that list.
    const HostPin* randomPin(int32_t datatype, int32_t below) {
        std::vector<const HostPin*> candidates;
        for (const HostPin& pin : hostPins_) {
            if ((datatype < 0 || pin.datatype == datatype) && pin.hostIndex < below) {
                candidates.push_back(&pin);
            }
        }
        return candidates.empty() ? nullptr : candidates[random_() % candidates.size()];
    }

    std::string act(Driven& target) {
        host::HostInstance& instance = *target.instance;
        const int32_t allPins = static_cast<int32_t>(hostPins_.size());
        // The bounds below are cumulative percentages: 40 in 100 steps process, 15 fill an audio
        // buffer, 10 set an enum, 5 each go to scalars, text and pin status, 15 send MIDI and 5
        // dispatch an opcode. Moving one bound changes the share of both neighbours.
        const unsigned choice = static_cast<unsigned>(random_() % 100);
        if (choice < 40) {
            instance.process(static_cast<int32_t>(random_() % static_cast<unsigned>(target.bufferLength)));
            ++totals_.blocks;
            return "";
        }
        // Counted before a pin is looked for, so a step that finds no fitting pin is still an
        // event.
        ++totals_.events;
        if (choice < 55) {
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
            // Text and status events keep to pins below tableSize, those the module set up records
            // for; the audio, enum and scalar steps above choose from all declared pins.
            if (const HostPin* pin = randomPin(PinTypeText, target.tableSize)) {
                instance.setText(pin->hostIndex, randomFileName(random_));
            }
        } else if (choice < 80) {
            if (const HostPin* pin = randomPin(-1, target.tableSize)) {
                static const int32_t statuses[] = {0, PinStatusUpdated, 2, -1, 1000};
                instance.pinStatus(pin->hostIndex, statuses[random_() % 5]);
            }
        } else if (choice < 95) {
            instance.midi(randomMidi(random_), static_cast<int32_t>(random_()), static_cast<uint16_t>(random_()));
        } else {
            return dispatchSomething(instance);
        }
        return "";
    }

    void setScalar(host::HostInstance& instance, const HostPin* pin) {
        if (pin == nullptr) {
            return;
        }
        // The pin was drawn from all datatypes, so a step that hits an audio, enum, text or MIDI
        // pin changes nothing.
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
        default:
            break;
        }
    }

    std::string dispatchSomething(host::HostInstance& instance) {
        switch (random_() % 4) {
        case 0:
            // The rate comes from randomSample and can be NaN, infinite, zero or negative; the
            // block size in the next case can be any 32-bit number.
            instance.dispatch(ModOpSetSampleRate, 0, 0, nullptr, randomSample(random_));
            return "";
        case 1:
            instance.dispatch(ModOpSetBlockSize, 0, static_cast<int32_t>(random_()));
            return "";
        case 2:
            instance.dispatch(ModOpNotify, static_cast<int32_t>(random_() % 8));
            return "";
        default: {
            // Opcodes that the module is expected to answer with 0 whatever their arguments. The 9
            // below is the length of this list and must change with it.
            static const int32_t unknown[] = {4, 5, 7, 9, 10, 11, 14, -1, 99};
            const int32_t opcode = unknown[random_() % 9];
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
        // Holds what the instance sent since it was last checked, including anything sent while it
        // was opened.
        const std::vector<host::SentMidi>& sent = target.instance->sentMidi;
        for (; target.midiChecked < sent.size(); ++target.midiChecked) {
            const int32_t pin = sent[target.midiChecked].pin;
            // The bounds come first, since `pin` is the module's own number and would otherwise
            // index hostPins_ unchecked.
            const bool isMidiPin = pin >= 0 && pin < target.tableSize &&
                                   hostPins_[static_cast<size_t>(pin)].datatype == PinTypeMidi;
            if (!isMidiPin) {
                return "MIDI sent on host pin " + std::to_string(pin) + ", which is no MIDI pin of the instance";
            }
        }
        totals_.midiSent += static_cast<int64_t>(sent.size());
        // Emptied after counting, so that no message is added to the totals twice and the list
        // stays short over a long run.
        target.instance->sentMidi.clear();
        target.midiChecked = 0;
        return "";
    }

    const host::ModuleEntries& entries_;
    const std::vector<HostPin>& hostPins_;
    std::mt19937& random_;
    RandomRunTotals& totals_;
    bool plain_;
    std::vector<Driven> driven_;
};

// Replaces notes.vargo in the working folder with 24 random bytes, so a run belongs in a scratch
// folder. The module then also meets an existing file that it did not write.
void writeSeedNoteFile(std::mt19937& random) {
    std::ofstream file("notes.vargo", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 24; ++i) {
        file.put(static_cast<char>(random() % 256));
    }
}

}  // namespace

std::string runRandomSequences(const host::ModuleEntries& entries, const std::vector<host::PinDescription>& pins,
                               std::mt19937& random, double seconds, RandomRunTotals& totals,
                               CrashReport& crashReport) {
    const std::vector<HostPin> hostPins = hostPinsOf(pins);
    writeSeedNoteFile(random);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // The loop tests the time at its end, so even with 0 seconds one round runs. Only the round
    // that starts with totals.rounds at 0 is plain.
    do {
        Round round(entries, hostPins, random, totals, totals.rounds == 0);
        const std::string fault = round.run(crashReport, totals.rounds + 1);
        // Raised before the fault is looked at, so a failed round counts too.
        ++totals.rounds;
        if (!fault.empty()) {
            totals.seconds = elapsed();
            return fault;
        }
    } while (elapsed() < seconds);
    totals.seconds = elapsed();
    return "";
}

}  // namespace vargo
