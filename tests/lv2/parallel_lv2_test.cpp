// The plug-ins as a DAW runs them: several instances of one plug-in on
// several threads at once, each with a worker of its own, against the same
// instances run one after the other.
#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "parallel_host.h"

namespace lv2_test {
namespace {

constexpr int playerCount = 8;
constexpr int recorderCount = 8;

// Notes of a player's own: distinct numbers from `first` on, wrapping
// within 1 to 127.
std::string noteBytes(int first, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>(1 + (first + i) % 127));
    }
    return bytes;
}

std::vector<const char*> failuresOf(const std::vector<std::unique_ptr<PlayerTrack>>& tracks) {
    std::vector<const char*> failures;
    for (const auto& track : tracks) {
        if (!track->failure().empty()) {
            failures.push_back(track->failure().c_str());
        }
    }
    return failures;
}

std::vector<Track*> pointers(const std::vector<std::unique_ptr<PlayerTrack>>& tracks) {
    std::vector<Track*> all;
    for (const auto& track : tracks) {
        all.push_back(track.get());
    }
    return all;
}

// Every entry of the log that says something went wrong.
std::vector<std::string> complaints(const Lv2Host& host) {
    std::vector<std::string> found;
    for (const std::string& entry : host.log) {
        if (entry.find("cannot") != std::string::npos || entry.find("not recorded") != std::string::npos ||
            entry.find("lost") != std::string::npos || entry.find("no room") != std::string::npos) {
            found.push_back(entry);
        }
    }
    return found;
}

class ParallelLv2 : public Lv2Test {
protected:
    std::string writeNotes(const std::string& name, const std::string& bytes) {
        testing_support::writeFileBytes(file(name), bytes);
        return file(name);
    }

    // Players in their own sequences, each with its gates and loads, run
    // as `schedule` says; their notes, one list per player.
    std::vector<std::vector<TimedMidi>> playOwn(Schedule schedule, const std::vector<Gates>& gates,
                                                const std::vector<std::vector<Load>>& loads, uint32_t period) {
        std::vector<std::unique_ptr<PluginInstance>> players;
        std::vector<std::unique_ptr<PlayerTrack>> tracks;
        for (size_t i = 0; i < gates.size(); ++i) {
            players.push_back(makePlayer(host, Sequence::Own, dawWorker(schedule)));
            if (players.back() == nullptr) {
                ADD_FAILURE() << "the player cannot be instantiated";
                return {};
            }
            tracks.push_back(std::make_unique<PlayerTrack>(*players.back(), gates[i], loads[i], period));
        }
        runTracks(pointers(tracks), schedule);
        EXPECT_EQ(failuresOf(tracks), std::vector<const char*>()) << ::testing::PrintToString(schedule);
        std::vector<std::vector<TimedMidi>> notes;
        for (size_t i = 0; i < players.size(); ++i) {
            players[i]->deactivate();
            notes.push_back(tracks[i]->notes());
        }
        return notes;
    }
};

class EveryParallelSchedule : public ParallelLv2, public ::testing::WithParamInterface<Schedule> {
protected:
    uint32_t period() const { return GetParam() == Schedule::Lockstep ? 256 : 128; }
};

// Eight players each in its own sequence, each loading one of its four
// note files (of 2 to 127 notes) every 512 frames, about 10 ms: every
// player's notes are the ones it sends run alone.
TEST_P(EveryParallelSchedule, EightPlayersLoadingEveryFewMillisecondsEachPlayWhatTheyPlaySerially) {
    constexpr int64_t length = 64 * 640;
    const int sizes[] = {2, 127, 5, 3};
    std::vector<Gates> gates;
    std::vector<std::vector<Load>> loads;
    for (int p = 0; p < playerCount; ++p) {
        std::vector<std::string> files;
        for (int f = 0; f < 4; ++f) {
            files.push_back(writeNotes("p" + std::to_string(p) + "f" + std::to_string(f) + ".vargo",
                                       noteBytes(p * 16 + f * 3, sizes[f])));
        }
        std::vector<Load> playerLoads;
        std::vector<int64_t> quiet;
        for (int64_t frame = 0, n = p; frame < length; frame += 512, ++n) {
            playerLoads.push_back(Load{frame, files[static_cast<size_t>(n % 4)]});
            quiet.push_back(frame);
        }
        loads.push_back(playerLoads);
        gates.push_back(playerGates(length, static_cast<uint32_t>(100 + p), quiet));
    }
    const auto serial = playOwn(Schedule::Serially, gates, loads, period());
    const auto parallel = playOwn(GetParam(), gates, loads, period());
    ASSERT_EQ(serial.size(), static_cast<size_t>(playerCount));
    ASSERT_EQ(parallel.size(), serial.size());
    for (int p = 0; p < playerCount; ++p) {
        ASSERT_GT(serial[p].size(), 60u) << "player " << p;
        EXPECT_EQ(parallel[p], serial[p]) << "player " << p;
    }
    EXPECT_EQ(complaints(host), std::vector<std::string>());
}

// Two players loading the same note file in the same cycle, forty times:
// both workers open it at once, and both loads succeed.
TEST_P(EveryParallelSchedule, TwoPlayersLoadingOneFileAtOnceBothLoadIt) {
    constexpr int64_t length = 64 * 320;
    const std::string files[] = {writeNotes("a.vargo", noteBytes(10, 7)), writeNotes("b.vargo", noteBytes(50, 4))};
    std::vector<Load> loads;
    std::vector<int64_t> quiet;
    for (int64_t frame = 0, n = 0; frame < length; frame += 512, ++n) {
        loads.push_back(Load{frame, files[n % 2]});
        quiet.push_back(frame);
    }
    const std::vector<Gates> gates = {playerGates(length, 7, quiet), playerGates(length, 8, quiet)};
    const auto serial = playOwn(Schedule::Serially, gates, {loads, loads}, period());
    const auto parallel = playOwn(GetParam(), gates, {loads, loads}, period());
    ASSERT_EQ(parallel.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        ASSERT_GT(serial[p].size(), 30u);
        EXPECT_EQ(parallel[p], serial[p]) << "player " << p;
    }
    EXPECT_EQ(complaints(host), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Schedules, EveryParallelSchedule, ::testing::Values(Schedule::Lockstep, Schedule::FreeRunning),
                         scheduleName);

// Eight players in the process-wide sequence, their gates alike and
// changing only between cycles, in lockstep: in each cycle the eight send
// between them the notes they send run serially (which player sends which
// may differ), none twice, none left out.
TEST_F(ParallelLv2, PlayersInTheSharedSequenceSendEachNoteOnceBetweenThem) {
    const std::string notes = writeNotes("shared.vargo", noteBytes(0, 127));
    for (const uint32_t period : {64u, 256u}) {
        SCOPED_TRACE(::testing::Message() << "period " << period);
        constexpr int64_t cycles = 600;
        const int64_t length = cycles * period;
        Gates gates;
        gates.play.assign(static_cast<size_t>(length), 1.0f);
        gates.stop.assign(static_cast<size_t>(length), 0.0f);
        gates.kick.assign(static_cast<size_t>(length), 0.0f);
        std::fill_n(gates.stop.begin(), period, 1.0f);
        std::mt19937 random(period);
        for (int64_t cycle = 2; cycle < cycles; ++cycle) {
            if (random() % 2 == 0) {
                std::fill_n(gates.kick.begin() + cycle * period, period, 1.0f);
            }
        }
        // Each cycle's notes of all players, in order of cycle and bytes.
        const auto play = [&](Schedule schedule) {
            std::vector<std::unique_ptr<PluginInstance>> players;
            std::vector<std::unique_ptr<PlayerTrack>> tracks;
            for (int p = 0; p < playerCount; ++p) {
                players.push_back(makePlayer(host, Sequence::Shared, dawWorker(schedule), 0, true));
                if (p == 0) {
                    EXPECT_TRUE(loadBeforehand(*players[0], notes));
                }
            }
            for (const auto& player : players) {
                tracks.push_back(std::make_unique<PlayerTrack>(*player, gates, std::vector<Load>{}, period));
            }
            runTracks(pointers(tracks), schedule);
            std::vector<std::pair<int64_t, std::vector<uint8_t>>> sent;
            for (const auto& track : tracks) {
                for (const TimedMidi& note : track->notes()) {
                    sent.emplace_back(note.frame / period, note.bytes);
                }
            }
            std::sort(sent.begin(), sent.end());
            for (const auto& player : players) {
                player->deactivate();
            }
            return sent;
        };
        const auto serial = play(Schedule::Serially);
        const auto parallel = play(Schedule::Lockstep);
        ASSERT_GT(serial.size(), 100u);
        EXPECT_EQ(parallel, serial);
    }
}

// A session reopened three times while four other players play on: the
// four players restored each time from the saved state play what they
// play restored alone, and so do the four that never stopped.
TEST_F(ParallelLv2, ASessionReopenedWhileOtherPlayersRunPlaysAsSerially) {
    constexpr int restoredCount = 4;
    constexpr int rounds = 3;
    constexpr int64_t restoredLength = 64 * 200;
    constexpr int64_t segment = 64 * 160;
    constexpr int64_t othersLength = segment * (rounds + 1);
    const auto session = folder.path().string();

    // The saved session: four players, each with its note file loaded.
    std::vector<std::map<std::string, PluginInstance::SavedValue>> states;
    for (int p = 0; p < restoredCount; ++p) {
        auto player = makePlayer(host, Sequence::Own, dawWorker(Schedule::Serially));
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(loadBeforehand(*player, writeNotes("saved" + std::to_string(p) + ".vargo", noteBytes(p * 20, 6 + p))));
        states.push_back(player->save(session));
        player->deactivate();
    }
    std::vector<Gates> restoredGates, otherGates;
    std::vector<std::vector<Load>> otherLoads;
    for (int p = 0; p < restoredCount; ++p) {
        restoredGates.push_back(playerGates(restoredLength, static_cast<uint32_t>(300 + p)));
        std::vector<Load> loads;
        std::vector<int64_t> quiet;
        for (int64_t frame = 0, n = 0; frame < othersLength; frame += 1024, ++n) {
            loads.push_back(Load{frame, writeNotes("other" + std::to_string(p) + "_" + std::to_string(n % 3) + ".vargo",
                                                   noteBytes(p * 30 + static_cast<int>(n % 3), 3 + static_cast<int>(n % 3) * 20))});
        }
        for (int64_t frame = 0; frame <= othersLength; frame += segment) {
            quiet.push_back(frame);
        }
        for (const Load& load : loads) {
            quiet.push_back(load.frame);
        }
        otherLoads.push_back(loads);
        otherGates.push_back(playerGates(othersLength, static_cast<uint32_t>(400 + p), quiet));
    }

    // One reopening of the session: the players restored before they are
    // activated, then run until done.
    const auto reopen = [&](Schedule schedule) {
        std::vector<std::unique_ptr<PluginInstance>> players;
        std::vector<std::unique_ptr<PlayerTrack>> tracks;
        for (int p = 0; p < restoredCount; ++p) {
            auto player = host.instantiate(playerUri, dawWorker(schedule));
            EXPECT_NE(player, nullptr);
            player->setControl("next_noteoff", 2.0f);
            player->setControl("velocity", 100.0f);
            player->setControl("loop", 1.0f);
            EXPECT_EQ(player->restore(states[static_cast<size_t>(p)], session), LV2_STATE_SUCCESS);
            player->activate();
            tracks.push_back(std::make_unique<PlayerTrack>(*player, restoredGates[static_cast<size_t>(p)], std::vector<Load>{}, 128));
            tracks.back()->awaitAnnouncement();
            players.push_back(std::move(player));
        }
        runTracks(pointers(tracks), schedule == Schedule::Serially ? schedule : Schedule::FreeRunning);
        EXPECT_EQ(failuresOf(tracks), std::vector<const char*>());
        std::vector<std::vector<TimedMidi>> notes;
        for (size_t p = 0; p < players.size(); ++p) {
            players[p]->deactivate();
            notes.push_back(tracks[p]->notes());
        }
        return notes;
    };

    // The others wait at the start of each segment for the session's next
    // reopening to have begun.
    std::atomic<int> reopenings{0};
    const auto runSession = [&](Schedule schedule) {
        std::vector<std::unique_ptr<PluginInstance>> others;
        std::vector<std::unique_ptr<PlayerTrack>> tracks;
        for (int p = 0; p < restoredCount; ++p) {
            others.push_back(makePlayer(host, Sequence::Own, dawWorker(schedule)));
            tracks.push_back(std::make_unique<PlayerTrack>(*others.back(), otherGates[static_cast<size_t>(p)],
                                                           otherLoads[static_cast<size_t>(p)], 128));
            for (int r = 1; r <= rounds; ++r) {
                tracks.back()->holdAt(segment * r, [&reopenings, r] { return reopenings.load() < r; });
            }
        }
        std::vector<std::vector<std::vector<TimedMidi>>> restored;
        if (schedule == Schedule::Serially) {
            reopenings = rounds;
            runTracks(pointers(tracks), schedule);
            for (int r = 0; r < rounds; ++r) {
                restored.push_back(reopen(schedule));
            }
        } else {
            std::thread playing([&] { runTracks(pointers(tracks), Schedule::FreeRunning); });
            for (int r = 1; r <= rounds; ++r) {
                restored.push_back(reopen(schedule));
                reopenings = r;
            }
            playing.join();
        }
        EXPECT_EQ(failuresOf(tracks), std::vector<const char*>());
        std::vector<std::vector<TimedMidi>> otherNotes;
        for (size_t p = 0; p < others.size(); ++p) {
            others[p]->deactivate();
            otherNotes.push_back(tracks[p]->notes());
        }
        return std::make_pair(otherNotes, restored);
    };

    const auto serial = runSession(Schedule::Serially);
    reopenings = 0;
    const auto parallel = runSession(Schedule::FreeRunning);
    for (int p = 0; p < restoredCount; ++p) {
        ASSERT_GT(serial.first[p].size(), 100u);
        EXPECT_EQ(parallel.first[p], serial.first[p]) << "the player that played on, " << p;
        ASSERT_GT(serial.second[0][p].size(), 20u);
        for (int r = 0; r < rounds; ++r) {
            EXPECT_EQ(parallel.second[r][p], serial.second[0][p]) << "restored player " << p << ", reopening " << r;
        }
    }
    EXPECT_EQ(complaints(host), std::vector<std::string>());
}

// Presets loaded while the transport rolls: the player's state restored
// again and again on another thread while its run() goes on. Every note it
// sends is one of the two files', and it ends with the last one restored.
TEST_F(ParallelLv2, StateRestoredWhileThePlayerRunsTakesEffectSafely) {
    const auto session = folder.path().string();
    const std::string files[] = {writeNotes("preset_a.vargo", noteBytes(10, 7)), writeNotes("preset_b.vargo", noteBytes(60, 3))};
    std::vector<std::map<std::string, PluginInstance::SavedValue>> states;
    for (const std::string& path : files) {
        auto player = makePlayer(host, Sequence::Own, dawWorker(Schedule::Serially));
        ASSERT_TRUE(loadBeforehand(*player, path));
        states.push_back(player->save(session));
        player->deactivate();
    }
    auto player = makePlayer(host, Sequence::Own, dawWorker(Schedule::FreeRunning));
    ASSERT_TRUE(loadBeforehand(*player, files[0]));
    const Gates gates = playerGates(64 * 4000, 11);
    PlayerTrack track(*player, gates, {}, 64);
    std::atomic<bool> restoring{true};
    track.holdAt(64 * 3000, [&] { return restoring.load(); });
    std::thread playing([&] { runTracks({&track}, Schedule::FreeRunning); });
    constexpr int restores = 200;
    for (int i = 0; i < restores; ++i) {
        EXPECT_EQ(player->restore(states[static_cast<size_t>(i % 2)], session), LV2_STATE_SUCCESS);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    restoring = false;
    playing.join();
    player->queue("control", player->patchGet(playerNoteFileUri));
    player->runSilent(64);
    player->deactivate();

    std::set<int> allowed;
    for (const std::string& path : files) {
        for (const char note : testing_support::readFileBytes(path)) {
            allowed.insert(note);
        }
    }
    ASSERT_GT(track.notes().size(), 100u);
    for (const TimedMidi& note : track.notes()) {
        ASSERT_EQ(note.bytes.size(), 3u);
        EXPECT_EQ(allowed.count(note.bytes[1]), 1u) << "frame " << note.frame << ": note " << int(note.bytes[1]);
    }
    const std::vector<std::string> announced = announcedPaths(player->output("midi_out"));
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), files[(restores - 1) % 2]);
    EXPECT_EQ(complaints(host), std::vector<std::string>());
}

// The files of a folder, by name.
std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// What a file holds unlike the notes sent, counted by note number: empty
// when it holds each note sent exactly as often as it was sent.
std::string unlikeSent(const std::string& recorded, const std::string& sent) {
    std::map<int, int> surplus;
    for (const char note : recorded) {
        ++surplus[static_cast<unsigned char>(note)];
    }
    for (const char note : sent) {
        --surplus[static_cast<unsigned char>(note)];
    }
    std::string text;
    int missing = 0, extra = 0;
    for (const auto& [note, count] : surplus) {
        (count < 0 ? missing : extra) += std::abs(count);
    }
    if (missing + extra != 0) {
        text = std::to_string(recorded.size()) + " notes recorded of " + std::to_string(sent.size()) + " sent: " +
               std::to_string(missing) + " missing, " + std::to_string(extra) + " not sent";
    } else if (recorded.size() != sent.size()) {
        text = "sizes differ";
    }
    return text;
}

// Eight recorders, each with a note file of its own, switching to a second
// file and back: every note sent is in the file that was set, once, in the
// order sent, and no other file appears.
TEST_P(EveryParallelSchedule, EightRecordersSwitchingTheirNoteFilesRecordEveryNoteOnce) {
    const std::filesystem::path takes = folder.path() / "takes";
    std::filesystem::create_directory(takes);
    std::vector<std::unique_ptr<PluginInstance>> recorders;
    std::vector<std::unique_ptr<RecorderTrack>> tracks;
    std::vector<Track*> all;
    std::set<std::string> expectedFiles;
    for (int r = 0; r < recorderCount; ++r) {
        const std::string first = "r" + std::to_string(r) + "a.vargo";
        const std::string second = "r" + std::to_string(r) + "b.vargo";
        expectedFiles.insert({first, second});
        recorders.push_back(makeRecorder(host, Sequence::Own, dawWorker(GetParam())));
        ASSERT_NE(recorders.back(), nullptr);
        tracks.push_back(std::make_unique<RecorderTrack>(
            *recorders.back(), noteBytes(r * 16, 16), 4, 300, period(),
            std::vector<RecorderTrack::FileChange>{
                {0, (takes / first).string()}, {100, (takes / second).string()}, {200, (takes / first).string()}}));
        all.push_back(tracks.back().get());
    }
    runTracks(all, GetParam());
    for (auto& recorder : recorders) {
        recorder->deactivate();
    }
    recorders.clear();
    EXPECT_EQ(filesIn(takes), expectedFiles);
    for (int r = 0; r < recorderCount; ++r) {
        for (const auto& [path, notes] : tracks[r]->sent()) {
            const std::string recorded = testing_support::readFileBytes(path);
            EXPECT_EQ(unlikeSent(recorded, notes), "") << path;
            EXPECT_TRUE(recorded == notes || !unlikeSent(recorded, notes).empty()) << path << ": the notes are recorded out of order";
        }
    }
    EXPECT_EQ(complaints(host), std::vector<std::string>());
}

// Eight recorders in the process-wide note file, in lockstep, all changing
// it in the same cycle: each file holds every note sent while it was set,
// once.
TEST_F(ParallelLv2, EightRecordersInTheSharedNoteFileRecordEveryNoteOnce) {
    const std::filesystem::path takes = folder.path() / "takes";
    std::filesystem::create_directory(takes);
    const std::string first = (takes / "first.vargo").string();
    const std::string second = (takes / "second.vargo").string();
    std::vector<std::unique_ptr<PluginInstance>> recorders;
    std::vector<std::unique_ptr<RecorderTrack>> tracks;
    std::vector<Track*> all;
    for (int r = 0; r < recorderCount; ++r) {
        recorders.push_back(makeRecorder(host, Sequence::Shared, dawWorker(Schedule::Lockstep)));
        ASSERT_NE(recorders.back(), nullptr);
        tracks.push_back(std::make_unique<RecorderTrack>(
            *recorders.back(), noteBytes(r * 16, 16), 4, 300, 256,
            std::vector<RecorderTrack::FileChange>{{0, first}, {150, second}}));
        all.push_back(tracks.back().get());
    }
    runTracks(all, Schedule::Lockstep);
    for (auto& recorder : recorders) {
        recorder->deactivate();
    }
    recorders.clear();
    EXPECT_EQ(filesIn(takes), (std::set<std::string>{"first.vargo", "second.vargo"}));
    for (const std::string& path : {first, second}) {
        std::string sent;
        for (const auto& track : tracks) {
            sent += track->sent().at(path);
        }
        EXPECT_EQ(unlikeSent(testing_support::readFileBytes(path), sent), "") << path;
    }
    EXPECT_EQ(complaints(host), std::vector<std::string>());
}

class RecorderRemoved : public ParallelLv2, public ::testing::WithParamInterface<Sequence> {};

// One recorder removed from the session (deactivated and cleaned up on
// another thread) while a second records on: the second's notes are all
// in its file, and so are the first's.
TEST_P(RecorderRemoved, WhileAnotherRecordsLeavesEveryNoteOfBothInTheFiles) {
    const bool shared = GetParam() == Sequence::Shared;
    const std::string kept = file("kept.vargo");
    const std::string removed = shared ? kept : file("removed.vargo");
    auto keptRecorder = makeRecorder(host, GetParam(), dawWorker(Schedule::FreeRunning));
    auto removedRecorder = makeRecorder(host, GetParam(), dawWorker(Schedule::FreeRunning));
    ASSERT_NE(keptRecorder, nullptr);
    ASSERT_NE(removedRecorder, nullptr);
    RecorderTrack keptTrack(*keptRecorder, noteBytes(0, 50), 4, 1200, 128, {{0, kept}});
    RecorderTrack removedTrack(*removedRecorder, noteBytes(60, 50), 4, 300, 128, {{0, removed}});
    // The kept recorder records on while the other is removed, and waits
    // at run 900 only if the removal is not done by then.
    std::atomic<bool> removing{false}, gone{false};
    keptTrack.holdAt(300, [&] { return !removing.load(); });
    keptTrack.holdAt(900, [&] { return !gone.load(); });
    std::thread keptThread([&] { runTracks({&keptTrack}, Schedule::FreeRunning); });
    std::thread removedThread([&] { runTracks({&removedTrack}, Schedule::FreeRunning); });
    removedThread.join();
    removing = true;
    removedRecorder->deactivate();
    removedRecorder.reset();
    gone = true;
    keptThread.join();
    keptRecorder->deactivate();
    keptRecorder.reset();

    const std::set<std::string> noteFiles =
        shared ? std::set<std::string>{"kept.vargo"} : std::set<std::string>{"kept.vargo", "removed.vargo"};
    EXPECT_EQ(filesIn(folder.path()), noteFiles);
    if (shared) {
        EXPECT_EQ(unlikeSent(testing_support::readFileBytes(kept), keptTrack.sent().at(kept) + removedTrack.sent().at(kept)), "");
    } else {
        for (const auto* track : {&keptTrack, &removedTrack}) {
            const auto& [path, sent] = *track->sent().begin();
            const std::string recorded = testing_support::readFileBytes(path);
            EXPECT_EQ(unlikeSent(recorded, sent), "") << path;
            EXPECT_TRUE(recorded == sent || !unlikeSent(recorded, sent).empty()) << path << ": the notes are recorded out of order";
        }
    }
    EXPECT_EQ(complaints(host), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Sequences, RecorderRemoved, ::testing::Values(Sequence::Shared, Sequence::Own),
                         [](const ::testing::TestParamInfo<Sequence>& sequence) {
                             return std::string(sequence.param == Sequence::Shared ? "Shared" : "Own");
                         });

// An export: the recorder driven as fast as the host can, freewheeling,
// 16 notes per 64 frames for a minute of audio, its worker inside
// schedule_work (as a DAW's export runs it) or on a thread of its own: the
// file holds every note, once, in order.
class FreewheelingRecorder : public ParallelLv2, public ::testing::WithParamInterface<WorkerMode> {};

TEST_P(FreewheelingRecorder, LosesNoNote) {
    constexpr uint32_t period = 4096;
    constexpr int64_t runs = 48000 * 60 / period;
    constexpr int notesPerRun = 16 * period / 64;
    HostOptions options = dawWorker(Schedule::FreeRunning);
    options.worker = GetParam();
    options.freeWheeling = true;
    options.outputCapacity = 65536 - 64;
    auto recorder = makeRecorder(host, Sequence::Own, options);
    ASSERT_NE(recorder, nullptr);
    const std::string take = file("export.vargo");
    recorder->queue("midi_in", recorder->patchSetPath(recorderNoteFileUri, take));
    std::vector<InputEvent> notes;
    std::string pattern;
    for (int i = 0; i < notesPerRun; ++i) {
        const auto number = static_cast<uint8_t>(1 + i % 127);
        notes.push_back(recorder->midi(i * 4, {0x90, number, 100}));
        pattern.push_back(static_cast<char>(number));
    }
    recorder->setSignal("rec", {}, 1.0f);
    recorder->run(period);
    recorder->repeat("midi_in", notes);
    const auto started = std::chrono::steady_clock::now();
    for (int64_t run = 0; run < runs; ++run) {
        recorder->run(period);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    recorder->deactivate();
    recorder.reset();
    const double speed = static_cast<double>(runs * period) / 48000.0 / took.count();
    RecordProperty("times_real_time", static_cast<int>(speed));
    std::printf("freewheeling at %.0f times real time\n", speed);

    const std::string recorded = testing_support::readFileBytes(take);
    EXPECT_EQ(complaints(host), std::vector<std::string>());
    ASSERT_EQ(recorded.size(), pattern.size() * runs);
    for (int64_t run = 0; run < runs; ++run) {
        ASSERT_EQ(recorded.compare(static_cast<size_t>(run) * pattern.size(), pattern.size(), pattern), 0) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, FreewheelingRecorder, ::testing::Values(WorkerMode::InsideSchedule, WorkerMode::Threaded),
                         workerModeName);

}  // namespace
}  // namespace lv2_test
