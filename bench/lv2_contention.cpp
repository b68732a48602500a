// Players of one plug-in library contending for its exclusion: each on a
// thread of its own, all running runs of 64 frames at once as fast as they
// can, every run timed. The worst wait for the exclusion is at most the
// worst run under contention less the run alone; the worst run also holds
// whatever the operating system took from the thread, which eight empty
// plug-ins run the same way (they share nothing) show by themselves.
// Prints one table.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "lv2_players.h"

namespace bench {
namespace {

struct Figures {
    double median = 0.0, p999 = 0.0, worst = 0.0;  // nanoseconds
};

Figures contend(bool empty, int players, int runs) {
    std::vector<std::unique_ptr<Lv2BenchInstance>> instances;
    for (int i = 0; i < players; ++i) {
        instances.push_back(empty ? std::make_unique<Lv2BenchInstance>(lv2World(), emptyPluginUri)
                                  : loadedPlayer(lv2World(), lv2NoteFile(i)));
    }
    std::vector<std::vector<double>> times(static_cast<size_t>(players), std::vector<double>(static_cast<size_t>(runs)));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < players; ++i) {
        threads.emplace_back([&, i] {
            Lv2BenchInstance& player = *instances[static_cast<size_t>(i)];
            std::vector<double>& mine = times[static_cast<size_t>(i)];
            ready.fetch_add(1);
            while (ready.load() < players) {
            }
            for (double& time : mine) {
                const auto started = std::chrono::steady_clock::now();
                player.run(64);
                time = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<double> all;
    for (const auto& mine : times) {
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::sort(all.begin(), all.end());
    return Figures{all[all.size() / 2], all[all.size() * 999 / 1000], all.back()};
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200000;
    const unsigned cores = std::thread::hardware_concurrency();
    const bench::Figures alone = bench::contend(false, 1, runs);
    const bench::Figures eight = bench::contend(false, 8, runs);
    const bench::Figures empty = bench::contend(true, 8, runs);
    std::printf("| instances, each on its own thread | runs of 64 frames each | median run() | 99.9 %% of runs within | worst run() |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    const std::pair<const char*, bench::Figures> rows[] = {
        {"1 player", alone}, {"8 players", eight}, {"8 empty plug-ins (no exclusion)", empty}};
    for (const auto& [instances, figures] : rows) {
        std::printf("| %s | %d | %.0f ns | %.0f ns | %.1f us |\n", instances, runs, figures.median, figures.p999,
                    figures.worst / 1000.0);
    }
    std::printf("\nworst wait for the exclusion, eight players contending on %u cores: at most %.1f us "
                "(the worst run less the median run alone)\n",
                cores, (eight.worst - alone.median) / 1000.0);
    return 0;
}
