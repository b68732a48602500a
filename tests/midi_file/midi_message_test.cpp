// The one conversion between the interface's MidiMessageWord and the channel
// messages of a MIDI file, and the names messages are listed under.
#include <gtest/gtest.h>

#include <optional>

#include "midi_message.h"

namespace {

using vargo::ChannelMessage;

// One row of the word table. `message` is empty where the word must be refused, so a single row
// type covers accepted and refused words.
struct WordCase {
    const char* name;
    MidiMessageWord word;
    std::optional<ChannelMessage> message;
};

const WordCase wordCases[] = {
    {"NoteOn", midiWord(0x90, 60, 55), ChannelMessage{0x90, 60, 55}},
    {"NoteOffOnChannel16", midiWord(0x8F, 127, 0), ChannelMessage{0x8F, 127, 0}},
    {"ProgramChange", midiWord(0xC5, 12, 0), ChannelMessage{0xC5, 12, 0}},
    {"PitchBend", midiWord(0xE0, 0, 64), ChannelMessage{0xE0, 0, 64}},
    // A note byte of 144 read as -112 borrows from the velocity byte.
    {"NoteByteAbove127", (-112 + 55 * 256) * 256 + 0x90, std::nullopt},
    {"VelocityAbove127", midiWord(0x90, 60, 200), std::nullopt},
    {"BitsAboveTheMessage", midiWord(0x90, 60, 55) + 0x01000000, std::nullopt},
    {"SecondDataByteOfProgramChange", midiWord(0xC5, 12, 1), std::nullopt},
    {"SystemMessage", 0xF8, std::nullopt},
    {"NoStatus", 0x3C, std::nullopt},
    {"AllBitsSet", -1, std::nullopt},
};

TEST(MidiMessageWord, WordsBecomeChannelMessagesOnlyWhenAFileCanCarryThem) {
    for (const WordCase& test : wordCases) {
        EXPECT_EQ(vargo::channelMessageFromWord(test.word), test.message) << test.name;
        // Refused words have no message to turn back. For the others the way back must give the
        // same word, bit for bit.
        if (test.message) {
            EXPECT_EQ(vargo::toMessageWord(*test.message), test.word) << test.name;
        }
    }
}

TEST(MidiMessageWord, KindsAndDataLengths) {
    // The name is looked up by the upper four bits of the status alone, while the data length
    // below takes the whole status byte. 0xDF shows that the channel bits do not affect the
    // length.
    EXPECT_EQ(vargo::channelMessageKindName(0x9), "note-on");
    EXPECT_EQ(vargo::channelMessageKindName(0x8), "note-off");
    EXPECT_EQ(vargo::channelMessageKindName(0xB), "control change");
    EXPECT_EQ(vargo::channelMessageDataLength(0xC0), 1);
    EXPECT_EQ(vargo::channelMessageDataLength(0xDF), 1);
    EXPECT_EQ(vargo::channelMessageDataLength(0xB0), 2);
}

}  // namespace
