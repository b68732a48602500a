/*
 * Turns the raw messages of a run into a Listing in one pass: a table row for every word sent and,
 * for those that are MIDI messages, a timed entry in the track. Notes are also gathered in
 * seconds, and barsOf pairs them into bars after the pass. Sample times become ticks through the
 * plan and seconds through the sample rate.
 */
#include "played_listing.h"

#include <algorithm>
#include <cstdio>

#include "midi_message.h"
#include "note_names.h"

namespace vargo {

Listing listMessages(const PlayerRun& run, const KickPlan& plan, double sampleRate) {
    Listing listing;
    listing.track.endTick = plan.tickAt(run.endTime);
    std::vector<TimedNoteMessage> notes;
    for (const PlayedMessage& played : run.messages) {
        const double seconds = played.time / sampleRate;
        const std::string time = fixedPoint(seconds, 3);
        const uint64_t tick = plan.tickAt(played.time);
        const std::optional<ChannelMessage> message = channelMessageFromWord(played.word);
        // A word that is no MIDI message still gets a row, in hexadecimal, but is counted as left
        // out and reaches neither the track nor the bars.
        if (!message) {
            char word[16];
            std::snprintf(word, sizeof word, "0x%08x", static_cast<unsigned>(played.word));
            listing.table.addRow({time, std::to_string(tick), std::string("not MIDI: ") + word, "-", "-", "-", "-"});
            ++listing.leftOut;
            continue;
        }
        const bool isNote = message->isNoteOn() || message->isNoteOff();
        listing.table.addRow({time, std::to_string(tick), channelMessageKindName(message->kind()),
                              std::to_string(message->channel() + 1), isNote ? noteName(message->data1) : "-",
                              isNote ? std::to_string(message->data1) : "-",
                              isNote ? std::to_string(message->data2) : "-"});
        listing.track.messages.push_back(smf::TimedMessage{tick, *message});
        if (isNote) {
            // A note-on of velocity 0 is passed on as an off, as barsOf expects; the track keeps
            // the message as it was sent.
            notes.push_back(TimedNoteMessage{seconds, message->channel(), message->data1,
                                             message->isNoteOn() && message->data2 > 0});
        }
    }
    listing.bars = barsOf(notes, run.endTime / sampleRate);
    listing.stillSounding = static_cast<size_t>(std::count_if(
        listing.bars.begin(), listing.bars.end(), [](const RollBar& bar) { return bar.stillSounding; }));
    return listing;
}

}  // namespace vargo
