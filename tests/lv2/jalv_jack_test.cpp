// The player in a real host: jalv loads it from the bundle into a JACK
// server of its own (the dummy driver, period 256), with the note file from
// a saved state; a JACK client of the test's sends it PLAY and KICK and
// receives the MIDI it sends.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bundle_folder.h"
#include "test_folder.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A program started by the test, stopped by its own process id. Its
// standard input stays open until it is stopped: jalv ends at its end.
class Child {
public:
    Child(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> variables = environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            variables.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        int input[2];
        if (pipe(input) != 0) {
            return;
        }
        stdinWriter_ = input[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
    }
    ~Child() { stop(); }
    bool started() const { return pid_ > 0; }
    bool running() {
        return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(100ms);
        }
        if (kill(pid_, 0) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        close(stdinWriter_);
    }

private:
    pid_t pid_ = -1;
    int stdinWriter_ = -1;
};

// The test's JACK client: PLAY held high, KICK high for kickWidth frames
// every kickInterval frames (wide enough to cover one of the player's block
// starts wherever its grid lies), and every MIDI event received kept.
struct Receiver {
    static constexpr int maxEvents = 4096;
    static constexpr jack_nframes_t kickInterval = 12000;
    static constexpr jack_nframes_t kickWidth = 128;

    jack_client_t* client = nullptr;
    jack_port_t* play = nullptr;
    jack_port_t* kick = nullptr;
    jack_port_t* midiIn = nullptr;
    uint64_t frame = 0;
    uint8_t events[maxEvents][3] = {};
    std::atomic<int> received{0};

    static int process(jack_nframes_t frames, void* argument) {
        auto* self = static_cast<Receiver*>(argument);
        auto* playOut = static_cast<float*>(jack_port_get_buffer(self->play, frames));
        auto* kickOut = static_cast<float*>(jack_port_get_buffer(self->kick, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            playOut[i] = 1.0f;
            kickOut[i] = (self->frame + i) % kickInterval < kickWidth ? 1.0f : 0.0f;
        }
        self->frame += frames;
        void* midi = jack_port_get_buffer(self->midiIn, frames);
        const uint32_t count = jack_midi_get_event_count(midi);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            const int at = self->received.load();
            if (jack_midi_event_get(&event, midi, i) == 0 && event.size == 3 && at < maxEvents) {
                std::copy(event.buffer, event.buffer + 3, self->events[at]);
                self->received.store(at + 1);
            }
        }
        return 0;
    }
};

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(JalvOnJack, PlaysTheNoteFileOfItsStateOnBeat) {
    testing_support::ScratchFolder folder;
    const std::filesystem::path work = folder.path();
    const std::string server = "vargo_lv2_test_" + std::to_string(getpid());
    testing_support::writeFileBytes((work / "notes.vargo").string(), std::string("\x3c\x3d\x3e\x3f\x40\x41", 6));
    std::filesystem::create_directories(work / "plugins");
    std::filesystem::create_symlink(lv2_test::builtBundle(), work / "plugins" / "vargo.lv2");
    std::filesystem::create_directories(work / "session");
    std::ofstream(work / "session" / "manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<state.ttl> a pset:Preset ; lv2:appliesTo <urn:vargo:lv2:player> ; rdfs:seeAlso <state.ttl> .\n";
    std::ofstream(work / "session" / "state.ttl")
        << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<> a pset:Preset ; lv2:appliesTo <urn:vargo:lv2:player> ;\n"
           "  state:state [ <urn:vargo:lv2:player#noteFile> \""
        << (work / "notes.vargo").string() << "\"^^atom:Path ] .\n";

    Child jackd({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                {"JACK_NO_AUDIO_RESERVATION=1"});
    ASSERT_TRUE(jackd.started());
    Receiver receiver;
    ASSERT_TRUE(waitFor(
        [&] {
            jack_status_t status;
            receiver.client = jack_client_open("vargo_test_receiver",
                                               static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                               &status, server.c_str());
            return receiver.client != nullptr;
        },
        10s))
        << "the JACK server " << server << " did not start";
    receiver.play = jack_port_register(receiver.client, "play", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    receiver.kick = jack_port_register(receiver.client, "kick", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    receiver.midiIn = jack_port_register(receiver.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(receiver.client, &Receiver::process, &receiver);
    ASSERT_EQ(jack_activate(receiver.client), 0);

    Child jalv({"jalv", "-x", "-n", "vargo_player", "-c", "next_noteoff=1", "-l", (work / "session").string(),
                "urn:vargo:lv2:player"},
               {"JACK_DEFAULT_SERVER=" + server, "LV2_PATH=" + (work / "plugins").string()});
    ASSERT_TRUE(jalv.started());
    ASSERT_TRUE(waitFor([&] { return jack_port_by_name(receiver.client, "vargo_player:midi_out") != nullptr; }, 30s))
        << "jalv did not bring up the player";
    // jalv registers its ports before it activates, and JACK connects only
    // the ports of active clients.
    const auto connected = [&](const char* from, const char* to) {
        const int result = jack_connect(receiver.client, from, to);
        return result == 0 || result == EEXIST;
    };
    EXPECT_TRUE(waitFor(
        [&] {
            return connected("vargo_test_receiver:play", "vargo_player:play") &&
                   connected("vargo_test_receiver:kick", "vargo_player:kick") &&
                   connected("vargo_player:midi_out", "vargo_test_receiver:in");
        },
        30s))
        << "the player's ports could not be connected";

    // Each kick sends a note-on and, with next noteoff 1, its note-off.
    EXPECT_TRUE(waitFor([&] { return receiver.received.load() >= 8; }, 30s))
        << receiver.received.load() << " MIDI events arrived";
    jack_deactivate(receiver.client);
    jack_client_close(receiver.client);
    EXPECT_TRUE(jalv.running()) << "jalv ended early";
    jalv.stop();
    jackd.stop();

    // The notes of the file in order, each note-on followed by its note-off,
    // from wherever in the sequence the first kick found it. Kicks before
    // jalv had set next_noteoff may have sent a note-on alone: the check
    // starts at the first note-off.
    const int count = receiver.received.load();
    std::string received;
    for (int i = 0; i < count; ++i) {
        received += " " + std::to_string(receiver.events[i][0]) + "/" + std::to_string(receiver.events[i][1]);
    }
    SCOPED_TRACE("received:" + received);
    int start = 0;
    while (start + 1 < count && receiver.events[start + 1][0] != 0x80) {
        ++start;
    }
    ASSERT_GE(count - start, 6);
    const int first = receiver.events[start][1];
    for (int i = start; i + 1 < count; i += 2) {
        const int note = 0x3c + (first - 0x3c + (i - start) / 2) % 6;
        EXPECT_EQ(receiver.events[i][0], 0x90) << i;
        EXPECT_EQ(receiver.events[i][1], note) << i;
        EXPECT_EQ(receiver.events[i + 1][0], 0x80) << i;
        EXPECT_EQ(receiver.events[i + 1][1], note) << i;
    }
}

}  // namespace
