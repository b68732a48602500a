/*
 * Drives one module through scripted calls and then random ones, counting the process and MIDI
 * calls. A Driver opens three instances, learns the pins from the first, runs the phases and
 * closes what it opened. Opening, processing, MIDI and closing go through call(), which labels
 * each with action, round and step and uses the guarded stack if one was given. block() and midi()
 * share levels_, the inputs as last set, to say in the label which pins rose, fell or stayed high.
 * Pins must be learnt before the first block, because their number sizes each set of levels.
 */
#include "scenario_run.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pin_description.h"

namespace validator {
namespace {

// A double, so samples are widened for the comparison: 0.2f is about 0.200000003 and counts as
// above it.
constexpr double gate = 0.2;

// Eight notes, so that a player has a sequence to step through.
constexpr const char* noteFileBytes = "<>@ACEGH";

// Past the size of a stream buffer, so that buffered writes of one byte per
// note reach the file several times.
constexpr int longNoteRun = 6000;

struct MidiCase {
    const char* name;
    MidiMessageWord word;
};

// The plain note-on must stay first, since the long run in midiMessages() sends midiCases[0]. In
// MIDI a note-on with velocity 0 acts as a note-off, and the low four bits of 0x9F are 15, which
// is channel 16.
const MidiCase midiCases[] = {
    {"note-on", midiWord(0x90, 60, 100)},
    {"note-on with velocity 0", midiWord(0x90, 61, 0)},
    {"note-off", midiWord(0x80, 60, 64)},
    {"note-on on channel 16", midiWord(0x9F, 127, 127)},
    {"control change", midiWord(0xB0, 7, 100)},
    {"program change", midiWord(0xC0, 5, 0)},
    {"pitch bend", midiWord(0xE0, 0, 64)},
    {"channel pressure", midiWord(0xD0, 90, 0)},
    {"clock", midiWord(0xF8, 0, 0)},
    {"system exclusive start", midiWord(0xF0, 0x7E, 0)},
    {"zero word", 0},
    {"word of all ones", -1},
};

struct AudioInput {
    int32_t hostIndex;
    std::string name;
};

struct EnumInput {
    int32_t hostIndex;
    host::EnumRange range;
};

struct TextInput {
    int32_t hostIndex;
    std::string name;
    std::string file;
};

// NaN compares false and so counts as low; +infinity counts as high.
bool isHigh(float value) { return static_cast<double>(value) > gate; }

// What a pin's new value is, for the call's name; empty for a pin that
// stayed low.
std::string change(float before, float now) {
    // Special values are named whatever the pin held before. NaN needs its own test, since every
    // comparison below is false for it and it would pass for a low sample.
    if (std::isnan(now)) {
        return "NaN";
    }
    if (std::isinf(now)) {
        return now > 0 ? "at +infinity" : "at -infinity";
    }
    // Tested ahead of the sign, so a denormal below zero is still called denormal.
    if (now != 0.0f && std::fpclassify(now) == FP_SUBNORMAL) {
        return "denormal";
    }
    if (now < 0.0f) {
        return "negative";
    }
    if (now == static_cast<float>(gate)) {
        return "at the threshold";
    }
    // A module may count a sample at the threshold as high or as low (0.2
    // in single precision lies just above 0.2 in double): after one, a high
    // sample is a rising edge and a low one no edge.
    const bool wasHigh = isHigh(before) && before != static_cast<float>(gate);
    // From 0 to 1 is rising, 1 to 1 high, 1 to 0 falling, and 0 to 0 gives an empty string. A 1
    // after NaN is rising too, because NaN was not high.
    if (isHigh(now)) {
        return wasHigh ? "high" : "rising";
    }
    return wasHigh ? "falling" : "";
}

// Good for one run: the pin lists and counters are not reset, so a second run() would append the
// pins again. The entries, generator and observer are held by reference and must outlive it.
class Driver {
public:
    Driver(const host::ModuleEntries& entries, std::mt19937& random, host::CallObserver& observer, int randomBlocks,
           GuardedStack* stack)
        : entries_(entries), random_(random), observer_(observer), randomBlocks_(randomBlocks), stack_(stack) {}

    ScenarioTotals run() {
        openInstances();
        // Pins are learnt from the first instance and the phases play into it, so without it only
        // the closing is left to do.
        if (instances_[0]->created()) {
            eachInputAlone();
            withTheOthersHigh();
            midiMessages();
            randomGates(first, randomBlocks_);
            otherInstances();
        }
        closeInstances();
        return totals_;
    }

private:
    // The values index instances_, suffix_ and levels_; instanceCount sizes those arrays and must
    // stay last.
    enum Instance { first, second, withoutCallback, instanceCount };

    void newRound() {
        ++round_;
        step_ = 0;
    }

    // The text is kept in action_, so the pointer given to the label stays valid while the call
    // runs, and the label lives until the call is over on either path. Callables capture locals by
    // reference, so they must finish before this returns.
    template <typename Call>
    void call(const std::string& action, Call&& made) {
        action_ = action;
        const host::CallLabel label(action_.c_str(), round_, ++step_);
        if (stack_ != nullptr) {
            stack_->run(made);
        } else {
            made();
        }
    }

    // All instances are made before one is opened, with the pins described in between. An instance
    // that could not be created is passed over.
    void openInstances() {
        newRound();
        const char* names[instanceCount] = {"", " (second instance)", " (instance without host callback)"};
        for (int i = 0; i < instanceCount; ++i) {
            suffix_[i] = names[i];
            host::InstanceOptions options;
            options.observer = &observer_;
            options.withCallback = i != withoutCallback;
            call(std::string("makeModule") + suffix_[i], [&] {
                instances_[i] = std::make_unique<host::HostInstance>(entries_, options);
            });
        }
        if (!instances_[first]->created()) {
            return;
        }
        std::vector<host::PinDescription> pins;
        call("describe the pins", [&] { pins = instances_[first]->describePins(); });
        learnPins(pins);
        for (int i = 0; i < instanceCount; ++i) {
            if (instances_[i]->created()) {
                call(std::string("open") + suffix_[i], [&] { instances_[i]->open(); });
            }
        }
        for (TextInput& text : texts_) {
            // The temporary stream ends with this statement, which flushes and closes the file
            // before the module is told its name.
            std::ofstream(text.file, std::ios::binary) << noteFileBytes;
            call(text.name + " names a note file",
                 [&] { instances_[first]->setText(text.hostIndex, text.file); });
        }
    }

    // The order of audio_ decides which pin each entry of a levels vector belongs to.
    void learnPins(const std::vector<host::PinDescription>& pins) {
        for (const host::PinDescription* pin : host::hostPinsOf(pins, PinTypeAudio, host::PinFlow::Read)) {
            audio_.push_back(AudioInput{pin->hostIndex, pin->name});
        }
        takesMidi_ = !host::hostPinsOf(pins, PinTypeMidi, host::PinFlow::Read).empty();
        for (const host::PinDescription* pin : host::hostPinsOf(pins, PinTypeEnum, host::PinFlow::Read)) {
            // An enum pin without a range is treated as taking 0 and 1.
            enums_.push_back(EnumInput{pin->hostIndex, pin->range.value_or(host::EnumRange{0, 1})});
        }
        for (const host::PinDescription* pin : host::hostPinsOf(pins, PinTypeText, host::PinFlow::Read)) {
            texts_.push_back(TextInput{pin->hostIndex, pin->name, "scenario-" + std::to_string(pin->hostIndex) + ".vargo"});
        }
    }

    // One block through `instance` with each audio input at `values`.
    void block(Instance instance, const std::vector<float>& values) {
        // Changes go into action and steady highs into highs, which is appended last: with PLAY
        // the earlier pin, the label still reads "process, KICK rising, PLAY high".
        std::string action = "process";
        std::string highs;
        std::vector<float>& levels = levels_[instance];
        // Before its first block an instance's inputs count as low, so a 1 there is named rising.
        levels.resize(audio_.size(), 0.0f);
        for (size_t i = 0; i < audio_.size(); ++i) {
            const std::string what = change(levels[i], values[i]);
            if (!what.empty()) {
                (what == "high" ? highs : action) += ", " + audio_[i].name + " " + what;
            }
            // Stored only after change() has compared the old level with the new one.
            levels[i] = values[i];
            instances_[instance]->setAudio(audio_[i].hostIndex, values[i]);
        }
        action += highs;
        if (action == "process" && !audio_.empty()) {
            action += ", inputs low";
        }
        call(action + suffix_[instance], [&] { instances_[instance]->process(0); });
        ++totals_.processCalls;
    }

    // Names the gates left by the instance's last block. Here a pin at the threshold is listed as
    // high, since isHigh() alone decides, unlike in change().
    void midi(Instance instance, const MidiCase& midi) {
        std::string action = std::string("midiIn, ") + midi.name;
        const std::vector<float>& levels = levels_[instance];
        for (size_t i = 0; i < levels.size(); ++i) {
            if (isHigh(levels[i])) {
                action += ", " + audio_[i].name + " high";
            }
        }
        call(action + suffix_[instance], [&] { instances_[instance]->midi(midi.word); });
        ++totals_.midiCalls;
    }

    std::vector<float> all(float value) const { return std::vector<float>(audio_.size(), value); }

    // Each pin gets 11 blocks while the others stay at 0, so two pins make 1 + 2 * 11 = 23 process
    // calls. The closing 0 leaves the pin low for the next one's turn.
    void eachInputAlone() {
        newRound();
        block(first, all(0.0f));
        const float values[] = {1.0f,
                                1.0f,
                                0.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                1.0f,
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::denorm_min(),
                                -1.0f,
                                static_cast<float>(gate),
                                0.0f};
        for (size_t pin = 0; pin < audio_.size(); ++pin) {
            for (float value : values) {
                std::vector<float> levels = all(0.0f);
                levels[pin] = value;
                block(first, levels);
            }
        }
    }

    // Each pin falls, rises and is held, ending high as the next one's turn needs: two pins make 1
    // + 2 * 3 = 7 blocks.
    void withTheOthersHigh() {
        newRound();
        block(first, all(1.0f));
        for (size_t pin = 0; pin < audio_.size(); ++pin) {
            std::vector<float> levels = all(1.0f);
            for (float value : {0.0f, 1.0f, 1.0f}) {
                levels[pin] = value;
                block(first, levels);
            }
        }
    }

    void midiMessages() {
        // Returns before newRound(), so without a MIDI input the later phases have round numbers
        // one lower.
        if (!takesMidi_) {
            return;
        }
        newRound();
        for (float level : {0.0f, 1.0f}) {
            block(first, all(level));
            for (const MidiCase& each : midiCases) {
                midi(first, each);
            }
        }
        // The inputs are still at 1 from the last block, and no process call comes between these
        // notes. With 12 cases at two levels, the phase makes 2 * 12 + 6000 = 6024 MIDI calls.
        for (int i = 0; i < longNoteRun; ++i) {
            midi(first, midiCases[0]);
        }
        block(first, all(0.0f));
    }

    // Of 16 picks, 0 gives NaN and 1 the threshold; the even ones from 2 to 14 give high and the
    // odd ones from 3 to 15 low, 7 each.
    float randomLevel() {
        const int pick = std::uniform_int_distribution<int>(0, 15)(random_);
        if (pick == 0) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (pick == 1) {
            return static_cast<float>(gate);
        }
        return pick % 2 == 0 ? 1.0f : 0.0f;
    }

    // Draws come from the caller's generator in a fixed order, so one more draw shifts all the
    // patterns after it for the same seed.
    void randomGates(Instance instance, int blocks) {
        newRound();
        for (int i = 0; i < blocks; ++i) {
            // On blocks 0, 8, 16 and so on, one enum input gets a value from its range, both ends
            // included. The test for empty guards size() - 1, which would wrap around.
            if (!enums_.empty() && i % 8 == 0) {
                const EnumInput& input =
                    enums_[std::uniform_int_distribution<size_t>(0, enums_.size() - 1)(random_)];
                const int value = std::uniform_int_distribution<int>(input.range.minimum, input.range.maximum)(random_);
                instances_[instance]->setEnum(input.hostIndex, static_cast<int16_t>(value));
            }
            std::vector<float> levels;
            for (size_t pin = 0; pin < audio_.size(); ++pin) {
                levels.push_back(randomLevel());
            }
            block(instance, levels);
            if (takesMidi_ && std::uniform_int_distribution<int>(0, 3)(random_) == 0) {
                midi(instance, midiCases[std::uniform_int_distribution<size_t>(0, std::size(midiCases) - 1)(random_)]);
            }
        }
    }

    // The two further instances get 400 / 4 = 100 blocks each, whatever randomBlocks was passed.
    // The first then gets its file names again, without the files being rewritten here, and one
    // block high and one low.
    void otherInstances() {
        for (Instance instance : {second, withoutCallback}) {
            if (instances_[instance]->created()) {
                randomGates(instance, usualRandomBlocks / 4);
            }
        }
        newRound();
        for (TextInput& text : texts_) {
            call(text.name + " names the note file again",
                 [&] { instances_[first]->setText(text.hostIndex, text.file); });
        }
        block(first, all(1.0f));
        block(first, all(0.0f));
    }

    // Closes every created instance before destroying any, so each is closed while the others
    // still exist.
    void closeInstances() {
        newRound();
        for (int i = 0; i < instanceCount; ++i) {
            if (instances_[i] != nullptr && instances_[i]->created()) {
                call(std::string("ModOpClose") + suffix_[i], [&] { instances_[i]->close(); });
            }
        }
        for (auto& instance : instances_) {
            instance.reset();
        }
    }

    const host::ModuleEntries& entries_;
    std::mt19937& random_;
    host::CallObserver& observer_;
    const int randomBlocks_;
    GuardedStack* const stack_;
    ScenarioTotals totals_;
    std::unique_ptr<host::HostInstance> instances_[instanceCount];
    const char* suffix_[instanceCount] = {};
    std::vector<AudioInput> audio_;
    std::vector<float> levels_[instanceCount];  // each instance's audio inputs as last set
    std::vector<EnumInput> enums_;
    std::vector<TextInput> texts_;
    bool takesMidi_ = false;
    std::string action_;
    int32_t round_ = 0;
    int32_t step_ = 0;
};

}  // namespace

ScenarioTotals runScenario(const host::ModuleEntries& entries, std::mt19937& random, host::CallObserver& observer,
                           int randomBlocks, GuardedStack* stack) {
    return Driver(entries, random, observer, randomBlocks, stack).run();
}

}  // namespace validator
