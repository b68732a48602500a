// The parallel check: instances of one plug-in, each on a thread of its
// own, all running their periods at the same time as a host with several
// cores runs them, give instance for instance what they give run one after
// the other on one thread. A plug-in whose instances share state by design
// is held to the same output as a whole: the same events across all its
// instances, none lost, none doubled.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lv2_checks.h"

namespace validator::lv2 {
namespace {

constexpr int instanceCount = 4;
constexpr int rounds = 3;
constexpr int64_t frames = 48000;

// All threads start each period together, so that the instances' runs
// overlap as much as they can.
class Barrier {
public:
    explicit Barrier(int count) : count_(count) {}
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const int generation = generation_;
        if (++waiting_ == count_) {
            waiting_ = 0;
            ++generation_;
            changed_.notify_all();
            return;
        }
        changed_.wait(lock, [&] { return generation != generation_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const int count_;
    int waiting_ = 0;
    int generation_ = 0;
};

// The controls of one setting of the check: each switch's value, by port.
using Switches = std::vector<std::pair<uint32_t, float>>;

// Every control that is a switch (a range of exactly 0 to 1) at the other
// end from its default: a plug-in whose instances share state on request,
// such as our player's sequence control, shows that way too.
Switches flippedSwitches(const PluginInfo& info) {
    Switches switches;
    for (const PortInfo* port : info.portsOf(PortKind::Control, true)) {
        if (port->minimum == 0.0f && port->maximum == 1.0f) {
            switches.emplace_back(port->index, port->defaultValue >= 0.5f ? 0.0f : 1.0f);
        }
    }
    return switches;
}

std::vector<std::unique_ptr<Instance>> makeInstances(Lv2Context& context, const Switches& switches,
                                                     const char* action) {
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < instanceCount; ++i) {
        HostSettings settings = context.settings();
        settings.inputSeed = static_cast<uint32_t>(i + 1);
        instances.push_back(context.instantiate(settings, action));
        for (const auto& [port, value] : switches) {
            instances.back()->setControl(port, value);
        }
        instances.back()->activate();
    }
    return instances;
}

// How many periods the cycle takes for `frames` frames.
int64_t periodsFor(const PeriodCycle& cycle) {
    int64_t count = 0;
    for (int64_t done = 0; done < frames; ++count) {
        done += cycle(count);
    }
    return count;
}

// Every event of every instance as two lists: what was sent, and where,
// each sorted on its own; for instances that share state by design, which
// instance sends which event, and so at which of its frames, may vary.
struct EventsAsAWhole {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sent;
    std::vector<std::pair<uint32_t, int64_t>> where;
    bool operator==(const EventsAsAWhole& other) const { return sent == other.sent && where == other.where; }
};

EventsAsAWhole asAWhole(const std::vector<OutputRecord>& outputs) {
    EventsAsAWhole whole;
    for (const OutputRecord& output : outputs) {
        for (const OutputRecord::Event& event : output.events) {
            whole.sent.emplace_back(event.type, event.body);
            whole.where.emplace_back(event.port, event.frame);
        }
    }
    std::sort(whole.sent.begin(), whole.sent.end());
    std::sort(whole.where.begin(), whole.where.end());
    return whole;
}

// The instances' periods one after the other, on one thread.
std::vector<OutputRecord> runSerially(Lv2Context& context, const Switches& switches, const PeriodCycle& cycle) {
    auto instances = makeInstances(context, switches, "instantiate for the run on one thread");
    context.trail().note("the instances' periods one after the other, on one thread");
    const int64_t periods = periodsFor(cycle);
    for (int64_t p = 0; p < periods; ++p) {
        for (auto& instance : instances) {
            instance->run(cycle(p));
        }
    }
    std::vector<OutputRecord> outputs;
    for (size_t i = 0; i < instances.size(); ++i) {
        requireSoundOutputs(*instances[i], "instance " + std::to_string(i + 1) + " on one thread");
        outputs.push_back(instances[i]->output());
    }
    return outputs;
}

// The instances' periods at the same time, each on a thread of its own.
std::vector<OutputRecord> runInParallel(Lv2Context& context, const Switches& switches, const PeriodCycle& cycle,
                                        int round) {
    auto instances = makeInstances(context, switches, "instantiate for the run on threads of their own");
    context.trail().note(round, 0, "the instances' periods at the same time, each on a thread of its own");
    const int64_t periods = periodsFor(cycle);
    Barrier barrier(instanceCount);
    std::vector<std::thread> threads;
    for (auto& instance : instances) {
        threads.emplace_back([&barrier, &cycle, periods, raw = instance.get()] {
            for (int64_t p = 0; p < periods; ++p) {
                barrier.wait();
                raw->run(cycle(p));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<OutputRecord> outputs;
    for (size_t i = 0; i < instances.size(); ++i) {
        requireSoundOutputs(*instances[i], "instance " + std::to_string(i + 1) + " on a thread of its own");
        outputs.push_back(instances[i]->output());
    }
    return outputs;
}

std::string switchesText(const Switches& switches, const PluginInfo& info) {
    if (switches.empty()) {
        return "every control at its default";
    }
    std::string text = "switched: ";
    for (size_t i = 0; i < switches.size(); ++i) {
        text += (i == 0 ? "" : ", ") + info.ports[switches[i].first].symbol + " " +
                std::to_string(static_cast<int>(switches[i].second));
    }
    return text;
}

}  // namespace

CheckOutcome checkParallel(Lv2Context& context) {
    const PeriodCycle cycle{context.acceptedPeriods({256, 64, 1024, 31, 512})};
    // Two rounds as the plug-in comes, one with its switches flipped.
    std::vector<Switches> settings = {{}, {}, flippedSwitches(context.info())};
    bool shared = false;
    std::vector<OutputRecord> serial;
    for (int round = 1; round <= rounds; ++round) {
        const Switches& switches = settings[static_cast<size_t>(round - 1)];
        if (round == 1 || switches != settings[static_cast<size_t>(round - 2)]) {
            serial = runSerially(context, switches, cycle);
        }
        const std::vector<OutputRecord> parallel = runInParallel(context, switches, cycle, round);
        for (size_t i = 0; i < parallel.size(); ++i) {
            const std::string difference = serial[i].firstDifference(parallel[i], context.info());
            if (difference.empty()) {
                continue;
            }
            if (serial[i].audio == parallel[i].audio && asAWhole(serial) == asAWhole(parallel)) {
                // The same events, shared out otherwise among the instances.
                shared = true;
                continue;
            }
            return fail("instance " + std::to_string(i + 1) + " of " + std::to_string(instanceCount) +
                            " gives other output when the instances run at the same time: " + difference,
                        {"round " + std::to_string(round) + " of " + std::to_string(rounds) + ", " +
                             std::to_string(frames) + " frames each, each instance its own input, " +
                             switchesText(switches, context.info()),
                         "instances that share state without a lock or atomics do this"});
        }
    }
    const std::string done = std::to_string(instanceCount) + " instances on " + std::to_string(instanceCount) +
                             " threads at once, " + std::to_string(rounds) + " times";
    if (shared) {
        return pass(done + ": the same events as on one thread, shared out otherwise among the instances",
                    {"its instances share state by design; none lost, none doubled"});
    }
    return pass(done + ": each gives what it gives on one thread");
}

}  // namespace validator::lv2
