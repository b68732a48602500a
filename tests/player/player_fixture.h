// A fresh copy of the player library in a scratch working folder, with
// helpers that play the host's part: note files, gate samples and kicks.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host_instance.h"
#include "module_signals.h"
#include "player_pins.h"
#include "module_under_test.h"
#include "test_folder.h"

// A note file's bytes.
std::string noteBytes(std::initializer_list<int> notes);
// `count` notes counting up from 60: note i of the sequence is 60 + i.
std::string countingNotes(int count);
// The note-on messages of the counting sequence's notes `indices`, in order.
std::vector<MidiMessageWord> countingNoteOns(const std::vector<int>& indices);

// The player's module name as the loader lines begin with it.
constexpr const char* playerName = "VARGO_PLAY_KICK_from_to\n";

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A player created and opened by the host, with the pins at their defaults.
    std::unique_ptr<host::HostInstance> openPlayer(host::InstanceOptions options = {});

    // Writes `bytes` as the note file `name` and points the player's
    // file-name pin at it.
    void loadNotes(host::HostInstance& player, const std::string& bytes,
                   const std::string& name = "notes.vargo");

    // Sets the first sample of each gate and runs one block.
    static void runBlock(host::HostInstance& player, float play, float stop, float kick);
    // One KICK edge while PLAY is high: a block with KICK low, then one with
    // KICK high. Answers what the player sent in those two blocks.
    static std::vector<MidiMessageWord> kick(host::HostInstance& player);
    // `count` KICK edges; answers everything sent meanwhile.
    static std::vector<MidiMessageWord> kicks(host::HostInstance& player, int count);
    // Every message the player has sent so far.
    static std::vector<MidiMessageWord> sent(const host::HostInstance& player);

    static std::string logText() { return testing_support::readDiagnosticsLog(); }

    testing_support::ScratchFolder folder;
    std::unique_ptr<host::ModuleFile> library;
};
