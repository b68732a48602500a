// MIDI channel messages as the command-line host handles them, and the one
// place where they are converted to and from the interface's MidiMessageWord.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "se_records.h"

namespace vargo {

// A channel message (status 0x80 to 0xEF) with its data bytes, each 0 to 127.
// Messages with one data byte (program change, channel pressure) keep
// data2 at 0.
struct ChannelMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    int kind() const { return status >> 4; }      // 8 to 14
    int channel() const { return status & 0x0F; }  // 0 to 15
    bool isNoteOn() const { return kind() == 0x9; }
    bool isNoteOff() const { return kind() == 0x8; }

    friend bool operator==(const ChannelMessage& a, const ChannelMessage& b) {
        return a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2;
    }
};

// Number of data bytes that follow a channel status byte: 1 or 2.
int channelMessageDataLength(uint8_t status);

// status + 256 * data1 + 65536 * data2.
MidiMessageWord toMessageWord(const ChannelMessage& message);

// The channel message a word holds, or nothing when the word is not one a
// MIDI file can carry: a status outside 0x80 to 0xEF, a data byte of 128 or
// more, or bits set above the message's data bytes.
std::optional<ChannelMessage> channelMessageFromWord(MidiMessageWord word);

// "note-on", "note-off", "control change" and so on.
std::string channelMessageKindName(int kind);

}  // namespace vargo
