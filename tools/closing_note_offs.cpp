/*
 * Replays the messages of a run to find the notes that still sound, then appends their note-offs,
 * all at one time. Messages must be in time order, because the last one sets that time.
 */
#include "closing_note_offs.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>

#include "midi_message.h"

namespace vargo {

ClosingNoteOffs endSoundingNotes(PlayerRun& run, const std::function<int64_t(int64_t sample)>& beatAfter) {
    // Velocities of the sounding notes by status byte of the note-off and
    // note number, earliest first, as synthesizers stack repeated notes.
    std::map<std::pair<uint8_t, uint8_t>, std::deque<uint8_t>> sounding;
    for (const PlayedMessage& played : run.messages) {
        const std::optional<ChannelMessage> message = channelMessageFromWord(played.word);
        if (!message || !(message->isNoteOn() || message->isNoteOff())) {
            continue;
        }
        // The key already holds the status byte of the note-off: a channel() of 2 gives 0x82 for
        // note-on and note-off alike, so both meet in one queue.
        std::deque<uint8_t>& open = sounding[{static_cast<uint8_t>(0x80 | message->channel()), message->data1}];
        if (message->isNoteOn() && message->data2 > 0) {
            open.push_back(message->data2);
        } else if (!open.empty()) {
            open.pop_front();
        }
    }
    ClosingNoteOffs closing;
    if (run.messages.empty()) {
        return closing;
    }
    const int64_t latest = std::numeric_limits<int32_t>::max();
    // Limited while still 64 bits wide, as a later beat would not fit the 32-bit time.
    closing.time = static_cast<int32_t>(std::min(beatAfter(run.messages.back().time), latest));
    for (const auto& [key, velocities] : sounding) {
        for (const uint8_t velocity : velocities) {
            const ChannelMessage noteOff{key.first, key.second, velocity};
            run.messages.push_back(PlayedMessage{closing.time, toMessageWord(noteOff)});
            ++closing.count;
        }
    }
    if (closing.count > 0) {
        run.endTime = std::max(run.endTime, closing.time);
    }
    return closing;
}

}  // namespace vargo
