/*
 * Picks the times of chosen drum notes out of a song, and builds the sentences that name those
 * notes. kickSeconds makes one pass over the messages, collecting kick times and, alongside, the
 * channels and notes it meets. Those two sets serve only the error text, so a search without a
 * result can say what the song does offer. Channels are 0 to 15 in the code and gain 1 only as
 * text is made.
 */
#include "song_kicks.h"

#include <algorithm>
#include <set>

#include "note_names.h"
#include "tool_error.h"

namespace vargo {
namespace {

constexpr int drumChannel = 9;

// "35", "35 and 36", "35, 36 and 38"; numbered from 1 with `offset` 1. On
// the drum channel, notes are named by their drums: "35 (Acoustic Bass Drum)".
std::string listed(const std::set<int>& values, int offset = 0, const char* lastJoin = " and ",
                   bool drumNames = false) {
    std::string text;
    size_t index = 0;
    for (const int value : values) {
        if (index > 0) {
            // With {35, 36, 38}, index 1 gives 2, not 3, and so a comma; index 2 gives 3 and so
            // lastJoin.
            text += index + 1 == values.size() ? lastJoin : ", ";
        }
        text += std::to_string(value + offset);
        const std::string drum = drumNames ? drumName(value) : "";
        text += drum.empty() ? "" : " (" + drum + ")";
        ++index;
    }
    return text;
}

std::string plural(size_t count, const char* one, const char* many) { return count == 1 ? one : many; }

bool isKickCandidate(const ChannelMessage& message) { return message.isNoteOn() && message.data2 > 0; }

}  // namespace

std::string describeKickNotes(const KickNotes& kicks) {
    // The set sorts the notes and drops repeats, so 36, 35, 36 reads "notes 35 and 36".
    const std::set<int> notes(kicks.notes.begin(), kicks.notes.end());
    return plural(notes.size(), "note ", "notes ") + listed(notes) + " on channel " + std::to_string(kicks.channel + 1);
}

std::vector<double> kickSeconds(const smf::Song& song, const std::string& songPath, const KickNotes& kicks) {
    const smf::TempoMap tempoMap(song);
    std::vector<double> seconds;
    std::set<int> channels;
    std::set<int> notesOnChannel;
    for (const smf::TimedMessage& timed : song.messages) {
        const ChannelMessage& message = timed.message;
        if (!isKickCandidate(message)) {
            continue;
        }
        // Recorded before the channel test, so that the error can list channels other than the
        // chosen one.
        channels.insert(message.channel());
        if (message.channel() != kicks.channel) {
            continue;
        }
        notesOnChannel.insert(message.data1);
        if (std::find(kicks.notes.begin(), kicks.notes.end(), message.data1) != kicks.notes.end()) {
            // Nothing is sorted or merged here: the order is that of song.messages, and notes 35
            // and 36 on one tick give the same time twice.
            seconds.push_back(tempoMap.secondsAt(timed.tick));
        }
    }
    if (!seconds.empty()) {
        return seconds;
    }
    const std::set<int> wanted(kicks.notes.begin(), kicks.notes.end());
    const bool drums = kicks.channel == drumChannel;
    std::string reason = "no note-on of note " + listed(wanted, 0, " or ", drums) +
                         " on channel " + std::to_string(kicks.channel + 1) + " to kick the player with; ";
    if (channels.empty()) {
        throw ToolError(songPath, reason + "the song has no note-ons at all");
    }
    if (!notesOnChannel.empty()) {
        reason += "on channel " + std::to_string(kicks.channel + 1) + " it plays " +
                  plural(notesOnChannel.size(), "note ", "notes ") + listed(notesOnChannel, 0, " and ", drums) +
                  ", and ";
    }
    reason += "it has note-ons on " + plural(channels.size(), "channel ", "channels ") + listed(channels, 1) +
              " (choose with --kick-note and --kick-channel)";
    throw ToolError(songPath, reason);
}

}  // namespace vargo
