/*
 * Holds what the LV2 tests share: filters over a plugin's output events, a search of the host's
 * log, printable names for test values, and generated gate signals. The filters keep the events in
 * the order they came. The gates depend only on length and seed, so a test can replay the same
 * input; randomGates hands its generator on to randomKicks by reference.
 */
#include "lv2_fixture.h"

#include <ostream>
#include <random>

namespace lv2_test {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimedMidi. The cast prints bytes as numbers instead of characters.
void PrintTo(const TimedMidi& midi, std::ostream* out) {
    *out << "frame " << midi.frame << ":";
    for (uint8_t byte : midi.bytes) {
        *out << " " << static_cast<int>(byte);
    }
}

std::vector<TimedMidi> midiEvents(const std::vector<OutputEvent>& events) {
    std::vector<TimedMidi> midi;
    for (const OutputEvent& event : events) {
        if (event.type == "http://lv2plug.in/ns/ext/midi#MidiEvent") {
            midi.push_back(TimedMidi{event.frame, event.body});
        }
    }
    return midi;
}

std::vector<std::string> announcedPaths(const std::vector<OutputEvent>& events) {
    std::vector<std::string> paths;
    for (const OutputEvent& event : events) {
        // An event without a patch value type carries no path and is passed over.
        if (!event.patchValueType.empty()) {
            paths.push_back(event.patchValue);
        }
    }
    return paths;
}

bool logHas(const Lv2Host& host, const std::string& text) {
    for (const std::string& entry : host.log) {
        if (entry.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string workerModeName(const ::testing::TestParamInfo<WorkerMode>& mode) {
    switch (mode.param) {
    case WorkerMode::AfterRun:
        return "AfterRun";
    case WorkerMode::InsideSchedule:
        return "InsideSchedule";
    case WorkerMode::Threaded:
        return "Threaded";
    }
    return "";
}

Gates randomGates(int64_t length, uint32_t seed) {
    std::mt19937 random(seed);
    Gates gates;
    const size_t n = static_cast<size_t>(length);
    gates.play.assign(n, 1.0f);
    gates.stop.assign(n, 0.0f);
    // With 48000 frames, PLAY is low for frames 16000 to 18999 and STOP high for 24000 to 24199;
    // shorter signals clip both at their end.
    for (size_t i = n / 3; i < n / 3 + 3000 && i < n; ++i) {
        gates.play[i] = 0.0f;
    }
    for (size_t i = n / 2; i < n / 2 + 200 && i < n; ++i) {
        gates.stop[i] = 1.0f;
    }
    gates.kick = randomKicks(length, random, 1, 400, 150);
    return gates;
}

std::vector<float> randomKicks(int64_t length, std::mt19937& random, int nearest, int farthest, int widest) {
    const size_t n = static_cast<size_t>(length);
    std::vector<float> kick(n, 0.0f);
    std::uniform_int_distribution<int> gap(nearest, farthest);
    std::uniform_int_distribution<int> width(1, widest);
    // Each gap is drawn from the end of the last kick, so `nearest` must be at least 1: a gap of 0
    // would merge two kicks into one, with no new rising edge. The last kick is cut at the
    // signal's end.
    for (size_t at = static_cast<size_t>(gap(random)); at < n;) {
        const size_t end = std::min(n, at + static_cast<size_t>(width(random)));
        for (size_t i = at; i < end; ++i) {
            kick[i] = 1.0f;
        }
        at = end + static_cast<size_t>(gap(random));
    }
    return kick;
}

}  // namespace lv2_test
