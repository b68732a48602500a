// Players and recorders run as a DAW runs the tracks of a session: each
// instance on a thread of its own, at the same time, with its worker on
// that thread after each run. Own instances give exactly what they give
// run one after the other; shared players step one sequence, each note
// once.
#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "lv2_fixture.h"

namespace lv2_test {
namespace {

constexpr int threads = 4;
constexpr int64_t sessionLength = 48000;
constexpr uint32_t period = 128;

std::vector<float> kicksEvery(int64_t frames) {
    std::vector<float> kick(static_cast<size_t>(sessionLength), 0.0f);
    for (int64_t at = 100; at < sessionLength; at += frames) {
        for (int64_t i = at; i < at + 64 && i < sessionLength; ++i) {
            kick[static_cast<size_t>(i)] = 1.0f;
        }
    }
    return kick;
}

class Lv2OnThreads : public Lv2Test {
protected:
    std::string notesFile(const std::string& name, int first, int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<char>(first + i));
        }
        const std::string path = file(name);
        testing_support::writeFileBytes(path, bytes);
        return path;
    }

    std::unique_ptr<PluginInstance> instance(const char* uri, float sequence) {
        auto made = host.instantiate(uri);
        EXPECT_TRUE(made->created());
        made->setControl("sequence", sequence);
        made->activate();
        return made;
    }

    // Runs `work(i)` for every i on threads of their own, or one after the
    // other.
    static void runAll(bool onThreads, const std::function<void(int)>& work) {
        if (!onThreads) {
            for (int i = 0; i < threads; ++i) {
                work(i);
            }
            return;
        }
        std::vector<std::thread> running;
        for (int i = 0; i < threads; ++i) {
            running.emplace_back(work, i);
        }
        for (std::thread& thread : running) {
            thread.join();
        }
    }

    struct Session {
        std::vector<std::vector<TimedMidi>> played;
        std::vector<std::string> recorded;
    };

    // Each thread runs an own player, which reloads its note file now and
    // then, and an own recorder, which records notes of its own.
    Session ownSession(bool onThreads) {
        const std::string tag = onThreads ? "threads" : "serial";
        std::vector<std::unique_ptr<PluginInstance>> players, recorders;
        std::vector<std::string> takes;
        for (int i = 0; i < threads; ++i) {
            const std::string notes = notesFile("notes" + std::to_string(i) + ".vargo", 20 + 20 * i, 15);
            players.push_back(instance(playerUri, 1.0f));
            players.back()->queue("control", players.back()->patchSetPath(playerNoteFileUri, notes));
            players.back()->setSignal("play", std::vector<float>(static_cast<size_t>(sessionLength), 1.0f));
            players.back()->setSignal("kick", kicksEvery(512 + 64 * i));
            players.back()->setControl("loop", 1.0f);
            takes.push_back(file("take" + std::to_string(i) + tag + ".vargo"));
            recorders.push_back(instance(recorderUri, 1.0f));
            recorders.back()->queue("midi_in", recorders.back()->patchSetPath(recorderNoteFileUri, takes.back()));
            recorders.back()->setSignal("rec", std::vector<float>(static_cast<size_t>(sessionLength), 1.0f));
        }
        runAll(onThreads, [&](int i) {
            PluginInstance& player = *players[static_cast<size_t>(i)];
            PluginInstance& recorder = *recorders[static_cast<size_t>(i)];
            const std::string notes = file("notes" + std::to_string(i) + ".vargo");
            for (int64_t done = 0, round = 0; done < sessionLength; done += period, ++round) {
                if (round % 37 == 36) {
                    player.queue("control", player.patchSetPath(playerNoteFileUri, notes));
                }
                recorder.queue("midi_in", recorder.midi(round % period, {0x90, static_cast<uint8_t>(i * 30 + round % 30), 1}));
                player.run(period);
                recorder.run(period);
            }
        });
        Session session;
        for (int i = 0; i < threads; ++i) {
            session.played.push_back(midiEvents(players[static_cast<size_t>(i)]->output("midi_out")));
            recorders[static_cast<size_t>(i)].reset();
            session.recorded.push_back(testing_support::readFileBytes(takes[static_cast<size_t>(i)]));
        }
        return session;
    }
};

TEST_F(Lv2OnThreads, OwnPlayersAndRecordersGiveOnThreadsWhatTheyGiveOneAfterTheOther) {
    const Session serial = ownSession(false);
    const Session threaded = ownSession(true);
    for (int i = 0; i < threads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(serial.played[static_cast<size_t>(i)].size(), 50u);
        EXPECT_EQ(threaded.played[static_cast<size_t>(i)], serial.played[static_cast<size_t>(i)]);
        // All but the note of the first run, which comes before REC is
        // first sampled.
        EXPECT_EQ(serial.recorded[static_cast<size_t>(i)].size(), static_cast<size_t>(sessionLength / period - 1));
        EXPECT_EQ(threaded.recorded[static_cast<size_t>(i)], serial.recorded[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(logHas(host, "lost")) << host.log.back();
}

// Shared players on four threads step one sequence of 127 notes: together
// they send its first notes, each once and none skipped, whichever thread
// kicks. (Their kicks share one arming, as the module keeps it: a kick
// that comes while another player's is high sends nothing.)
TEST_F(Lv2OnThreads, SharedPlayersOnThreadsSendEveryNoteOnceAndSharedRecordersKeepEveryNote) {
    const std::string notes = notesFile("all.vargo", 1, 127);
    std::vector<std::unique_ptr<PluginInstance>> players, recorders;
    const std::string take = file("take.vargo");
    for (int i = 0; i < threads; ++i) {
        players.push_back(instance(playerUri, 0.0f));
        players.back()->setSignal("play", std::vector<float>(static_cast<size_t>(sessionLength), 1.0f));
        players.back()->setSignal("kick", kicksEvery(2048));
        players.back()->setControl("loop", 0.0f);
        recorders.push_back(instance(recorderUri, 0.0f));
        recorders.back()->setSignal("rec", std::vector<float>(static_cast<size_t>(sessionLength), 1.0f));
    }
    players[0]->queue("control", players[0]->patchSetPath(playerNoteFileUri, notes));
    recorders[0]->queue("midi_in", recorders[0]->patchSetPath(recorderNoteFileUri, take));
    players[0]->run(0);
    players[0]->run(0);
    recorders[0]->run(0);
    runAll(true, [&](int i) {
        PluginInstance& player = *players[static_cast<size_t>(i)];
        PluginInstance& recorder = *recorders[static_cast<size_t>(i)];
        for (int64_t done = 0, round = 0; done < sessionLength; done += period, ++round) {
            recorder.queue("midi_in", recorder.midi(0, {0x90, static_cast<uint8_t>(i * 30 + round % 30), 1}));
            player.run(period);
            recorder.run(period);
        }
    });
    std::vector<int> sent;
    for (auto& player : players) {
        for (const TimedMidi& midi : midiEvents(player->output("midi_out"))) {
            sent.push_back(midi.bytes[1]);
        }
    }
    std::sort(sent.begin(), sent.end());
    const size_t kicksOfOne = static_cast<size_t>((sessionLength - 100 + 2047) / 2048);
    EXPECT_GE(sent.size(), kicksOfOne);
    EXPECT_LE(sent.size(), threads * kicksOfOne);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i], static_cast<int>(i) + 1);
    }
    recorders.clear();
    const std::string recorded = testing_support::readFileBytes(take);
    std::map<char, int> counts;
    for (char note : recorded) {
        ++counts[note];
    }
    EXPECT_GE(recorded.size(), static_cast<size_t>(threads * (sessionLength / period - 1)));
    EXPECT_LE(recorded.size(), static_cast<size_t>(threads * (sessionLength / period)));
    for (int i = 0; i < threads * 30; ++i) {
        EXPECT_GT(counts[static_cast<char>(i)], 0) << i;
    }
}

}  // namespace
}  // namespace lv2_test
