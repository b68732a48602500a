// The warning of a song that plays on the player's channel: how many of the
// player's notes overlap one of the song's there.
#include <gtest/gtest.h>

#include "song_channels.h"

namespace {

using vargo::RollBar;

// A song at 120 bpm, 960 ticks a second, with notes on channel 1 from and
// to the given seconds, in the order of their note-ons.
vargo::smf::Song songWithNotes(const std::vector<std::pair<double, double>>& notes) {
    vargo::smf::Song song;
    song.division.ticksPerQuarter = 480;
    for (const auto& [start, end] : notes) {
        song.messages.push_back({static_cast<uint64_t>(start * 960), vargo::ChannelMessage{0x90, 60, 90}, 0});
        song.messages.push_back({static_cast<uint64_t>(end * 960), vargo::ChannelMessage{0x80, 60, 0}, 0});
    }
    std::stable_sort(song.messages.begin(), song.messages.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    return song;
}

TEST(ChannelCollision, CountsThePlayersNotesThatOverlapAnyOfTheSongsOnItsChannel) {
    // The song's second note lasts past its third: a played note late in
    // the second overlaps it though it starts after the third has ended.
    const vargo::smf::Song song = songWithNotes({{0.0, 1.0}, {3.0, 9.0}, {4.0, 4.5}});
    struct Case {
        std::vector<RollBar> played;
        const char* overlapping;  // as the warning says it, or nothing
    };
    const Case cases[] = {
        {{{8.0, 8.5, 64, false}}, "1 of the player's 1 note overlaps"},
        {{{1.2, 2.9, 64, false}, {9.5, 10.0, 64, false}}, nullptr},
        {{{0.5, 0.6, 64, false}, {1.2, 2.9, 64, false}, {4.2, 4.3, 64, false}, {8.0, 8.5, 64, false}},
         "3 of the player's 4 notes overlap"},
        {{{9.0, 9.5, 64, false}, {2.0, 3.0, 64, false}}, nullptr},  // touching is no overlap
    };
    for (const Case& test : cases) {
        const std::string warning = vargo::channelCollision(song, "song.mid", 0, test.played);
        EXPECT_NE(warning.find("plays on channel 1 too"), std::string::npos) << warning;
        if (test.overlapping != nullptr) {
            EXPECT_NE(warning.find(test.overlapping), std::string::npos) << warning;
        } else {
            EXPECT_EQ(warning.find("overlap"), std::string::npos) << warning;
        }
    }
}

}  // namespace
