/*
 * Packs channel messages into message words and unpacks them again, strictly on the way back: a
 * word that is not exactly one channel message gives nothing.
 */
#include "midi_message.h"

namespace vargo {

int channelMessageDataLength(uint8_t status) {
    const int kind = status >> 4;
    return kind == 0xC || kind == 0xD ? 1 : 2;
}

MidiMessageWord toMessageWord(const ChannelMessage& message) {
    return midiWord(message.status, message.data1, message.data2);
}

std::optional<ChannelMessage> channelMessageFromWord(MidiMessageWord word) {
    const uint32_t bits = static_cast<uint32_t>(word);
    ChannelMessage message;
    message.status = static_cast<uint8_t>(bits & 0xFFu);
    message.data1 = static_cast<uint8_t>((bits >> 8) & 0xFFu);
    message.data2 = static_cast<uint8_t>((bits >> 16) & 0xFFu);
    if (message.status < 0x80 || message.status > 0xEF || message.data1 > 0x7F || message.data2 > 0x7F) {
        return std::nullopt;
    }
    // The status is known to be a channel one here, so its length decides which bits must be zero:
    // 0x0005C0, a program change to 5, passes, while 0x0105C0 is refused for its third byte.
    const uint32_t unusedBits = channelMessageDataLength(message.status) == 1 ? 0xFFFF0000u : 0xFF000000u;
    if ((bits & unusedBits) != 0) {
        return std::nullopt;
    }
    return message;
}

// Takes the status byte's upper four bits, as ChannelMessage::kind() gives them: 0x9, not 0x90.
std::string channelMessageKindName(int kind) {
    switch (kind) {
    case 0x8:
        return "note-off";
    case 0x9:
        return "note-on";
    case 0xA:
        return "poly pressure";
    case 0xB:
        return "control change";
    case 0xC:
        return "program change";
    case 0xD:
        return "channel pressure";
    case 0xE:
        return "pitch bend";
    default:
        return "not a channel message";
    }
}

}  // namespace vargo
