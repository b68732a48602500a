/*
 * Finds which MIDI channels a song uses and which it leaves free, and words a warning when the
 * player shares one with it. channelCollision ties the helpers together: the song's notes on the
 * player's channel become bars, the player's bars that overlap them are counted, and the free
 * channels are added as advice. Channels are 0 to 15 in the code and 1 to 16 in texts, and the
 * bars of both sides must be in seconds from the same start.
 */
#include "song_channels.h"

#include <algorithm>

namespace vargo {
namespace {

// Channel 10 as musicians count, which General MIDI keeps for drums; lowestFreeChannel passes over
// it, while freeChannelsText lists it like any other.
constexpr int drumChannel = 9;
constexpr int channelCount = 16;

// "2 to 9, 11 and 13 to 16", numbered from 1.
std::string freeChannelsText(const std::set<int>& used) {
    // For the example above, channels 0, 9 and 11 are used: the runs found are 1 to 8, 10 alone,
    // and 12 to 15.
    std::vector<std::string> runs;
    for (int channel = 0; channel < channelCount; ++channel) {
        if (used.count(channel) > 0) {
            continue;
        }
        int last = channel;
        while (last + 1 < channelCount && used.count(last + 1) == 0) {
            ++last;
        }
        // Only three or more channels in a row become a range; two are listed singly, as "3 and
        // 4".
        if (last > channel + 1) {
            runs.push_back(std::to_string(channel + 1) + " to " + std::to_string(last + 1));
        } else {
            for (int single = channel; single <= last; ++single) {
                runs.push_back(std::to_string(single + 1));
            }
        }
        // The loop's own step then goes on to the channel after the run, which is used or past the
        // end.
        channel = last;
    }
    std::string text;
    for (size_t i = 0; i < runs.size(); ++i) {
        // The test for the first run comes before the one for the last, so a single run gets no
        // "and". With no runs the text stays empty, which channelCollision relies on.
        text += (i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ") + runs[i];
    }
    return text;
}

// The song's notes on one channel, in seconds.
std::vector<RollBar> songNotesOn(const smf::Song& song, int channel) {
    const std::vector<double> seconds = smf::messageSeconds(song);
    std::vector<TimedNoteMessage> notes;
    double end = 0.0;
    for (size_t i = 0; i < song.messages.size(); ++i) {
        const ChannelMessage& message = song.messages[i].message;
        // Taken before the channel is tested, so the end handed to barsOf is that of the whole
        // song and not of this channel's last message.
        end = std::max(end, seconds[i]);
        if (message.channel() == channel && (message.isNoteOn() || message.isNoteOff())) {
            notes.push_back(TimedNoteMessage{seconds[i], channel, message.data1,
                                             message.isNoteOn() && message.data2 > 0});
        }
    }
    return barsOf(notes, end);
}

// The player's bars that overlap one of the song's. A long song and a long
// play hold millions of bars each, so the song's are sorted by their start
// once: those that start before a played bar ends are a prefix of them, and
// one of them overlaps it when the latest end among them lies after its start.
size_t overlapping(const std::vector<RollBar>& playerBars, std::vector<RollBar> songBars) {
    std::sort(songBars.begin(), songBars.end(),
              [](const RollBar& a, const RollBar& b) { return a.start < b.start; });
    // latestEnd[i] is the latest end among bars 0 to i, so a long early bar is not hidden by short
    // later ones: ends of 5, 2 and 3 give 5, 5 and 5.
    std::vector<double> latestEnd(songBars.size());
    for (size_t i = 0; i < songBars.size(); ++i) {
        latestEnd[i] = i == 0 ? songBars[i].end : std::max(latestEnd[i - 1], songBars[i].end);
    }
    return static_cast<size_t>(std::count_if(playerBars.begin(), playerBars.end(), [&](const RollBar& played) {
        // Take song bars 0 to 5, 1 to 2 and 3 to 4, and a played bar 4.5 to 6. All three start
        // before 6, and their latest end, 5, lies after 4.5, so it overlaps. Both comparisons are
        // strict, so bars that merely touch do not count.
        const auto startingBefore = std::lower_bound(
            songBars.begin(), songBars.end(), played.end,
            [](const RollBar& sung, double end) { return sung.start < end; });
        const size_t count = static_cast<size_t>(startingBefore - songBars.begin());
        return count > 0 && played.start < latestEnd[count - 1];
    }));
}

}  // namespace

// Any channel message makes a channel used, so one with only a program change is not offered as
// free.
std::set<int> channelsOf(const smf::Song& song) {
    std::set<int> channels;
    for (const smf::TimedMessage& timed : song.messages) {
        channels.insert(timed.message.channel());
    }
    return channels;
}

bool playsOn(const smf::Song& song, int channel) {
    return std::any_of(song.messages.begin(), song.messages.end(),
                       [channel](const smf::TimedMessage& timed) { return timed.message.channel() == channel; });
}

// Answers a channel counted from 0, or nothing when every channel but the drum channel is used,
// even if that one is free.
std::optional<int> lowestFreeChannel(const std::set<int>& used) {
    for (int channel = 0; channel < channelCount; ++channel) {
        if (channel != drumChannel && used.count(channel) == 0) {
            return channel;
        }
    }
    return std::nullopt;
}

// An empty text means that the song sends nothing on the player's channel. If it sends messages
// there but no notes overlap, the warning still comes, without the count.
std::string channelCollision(const smf::Song& song, const std::string& songPath, int playerChannel,
                             const std::vector<RollBar>& playerBars) {
    if (!playsOn(song, playerChannel)) {
        return "";
    }
    const std::set<int> used = channelsOf(song);
    const size_t overlaps = overlapping(playerBars, songNotesOn(song, playerChannel));
    std::string text = songPath + " plays on channel " + std::to_string(playerChannel + 1) +
                       " too, the player's: the two parts sound on one instrument";
    if (overlaps > 0) {
        text += ", and " + std::to_string(overlaps) + " of the player's " + std::to_string(playerBars.size()) +
                (playerBars.size() == 1 ? " note overlaps" : " notes overlap") +
                " notes of the song there, whose note-offs can cut them short";
    }
    const std::string free = freeChannelsText(used);
    return text + (free.empty() ? "; the song leaves no channel free"
                                : "; free channels: " + free + " (--channel auto takes the lowest but 10)");
}

}  // namespace vargo
