/*
 * Writes note files, builds the messages expected from them and plays the host's part towards
 * module instances. SetUp loads the library from which openPlayer makes its instances, and
 * loadNotes then gives an instance its file. Gate changes go through runBlock, on which kick is
 * built, and kicks repeats kick. What an instance sends piles up in its sentMidi list, so kick
 * cuts off the part that was there before.
 */
#include "player_fixture.h"

#include "module_properties.h"

std::string noteBytes(std::initializer_list<int> notes) {
    std::string bytes;
    for (int note : notes) {
        // Values above 127 keep their byte pattern: 144 is stored as 0x90, whether or not char is
        // signed.
        bytes += static_cast<char>(note);
    }
    return bytes;
}

std::string countingNotes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += static_cast<char>(60 + i);
    }
    return bytes;
}

std::vector<MidiMessageWord> countingNoteOns(const std::vector<int>& indices) {
    std::vector<MidiMessageWord> messages;
    for (int index : indices) {
        messages.push_back(noteOn(60 + index));
    }
    return messages;
}

void PlayerTest::SetUp() {
    library = testing_support::loadFreshModule(testing_support::playerModuleName);
    // A fatal check leaves SetUp here, so the null library is not dereferenced below.
    ASSERT_NE(library, nullptr);
    // A host reads the properties first, which also fills the module name.
    host::readModuleProperties(library->entries());
}

std::unique_ptr<host::HostInstance> PlayerTest::openPlayer(host::InstanceOptions options) {
    auto player = std::make_unique<host::HostInstance>(library->entries(), options);
    EXPECT_TRUE(player->created());
    player->open();
    return player;
}

void PlayerTest::loadNotes(host::HostInstance& player, const std::string& bytes, const std::string& name) {
    // The file must exist before the pin names it, since callers take no further step to load it.
    testing_support::writeFileBytes(folder.file(name), bytes);
    player.setText(player_pins::playFile, name);
}

void PlayerTest::runBlock(host::HostInstance& player, float play, float stop, float kick) {
    player.audio(player_pins::play)[0] = play;
    player.audio(player_pins::stop)[0] = stop;
    player.audio(player_pins::kick)[0] = kick;
    player.process(0);
}

std::vector<MidiMessageWord> PlayerTest::kick(host::HostInstance& player) {
    // sentMidi is never cleared here: with one earlier message, the result starts at index 1.
    const size_t before = player.sentMidi.size();
    runBlock(player, high, low, low);
    runBlock(player, high, low, high);
    const std::vector<MidiMessageWord> all = sent(player);
    return std::vector<MidiMessageWord>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
}

std::vector<MidiMessageWord> PlayerTest::kicks(host::HostInstance& player, int count) {
    std::vector<MidiMessageWord> messages;
    for (int i = 0; i < count; ++i) {
        const std::vector<MidiMessageWord> sentByKick = kick(player);
        messages.insert(messages.end(), sentByKick.begin(), sentByKick.end());
    }
    return messages;
}

std::vector<MidiMessageWord> PlayerTest::sent(const host::HostInstance& player) {
    std::vector<MidiMessageWord> messages;
    for (const host::SentMidi& midi : player.sentMidi) {
        messages.push_back(midi.message);
    }
    return messages;
}
