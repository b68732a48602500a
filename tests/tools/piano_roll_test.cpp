// Which bars a piano roll draws for a stream of note-ons and note-offs.
#include <gtest/gtest.h>

#include "piano_roll.h"

namespace {

using vargo::RollBar;
using vargo::TimedNoteMessage;

struct BarsCase {
    const char* name;
    std::vector<TimedNoteMessage> messages;  // time, channel, note, on
    std::vector<RollBar> bars;               // start, end, note, still sounding
};

// The test closes the picture at 5, so a note without a note-off gets a bar ending at 5 that is
// marked as still sounding. Where a note repeats, the oldest open one ends first: note-ons at 0
// and 1 with note-offs at 2 and 3 give 0 to 2 and 1 to 3, not 0 to 3 and 1 to 2.
const BarsCase barsCases[] = {
    {"EachNoteOffEndsItsNote",
     {{0, 0, 60, true}, {1, 0, 62, true}, {1, 0, 60, false}, {2, 0, 62, false}},
     {{0, 1, 60, false}, {1, 2, 62, false}}},
    {"RepeatedNotesEndFirstInFirstOut",
     {{0, 0, 60, true}, {1, 0, 60, true}, {2, 0, 60, false}, {3, 0, 60, false}},
     {{0, 2, 60, false}, {1, 3, 60, false}}},
    {"ChannelsAreApart",
     {{0, 0, 60, true}, {1, 3, 60, true}, {2, 3, 60, false}},
     {{0, 5, 60, true}, {1, 2, 60, false}}},
    {"ANoteOffWithoutItsNoteEndsNothing", {{0, 0, 64, false}, {1, 0, 64, true}}, {{1, 5, 64, true}}},
    {"NotesStillSoundingReachTheEnd", {{4, 0, 67, true}}, {{4, 5, 67, true}}},
};

TEST(PianoRoll, ABarRunsFromEachNoteOnToTheNoteOffThatEndsItOrToTheEnd) {
    for (const BarsCase& test : barsCases) {
        const std::vector<RollBar> bars = vargo::barsOf(test.messages, 5.0);
        // Stops on a differing count, since the loop below indexes both lists with one counter.
        ASSERT_EQ(bars.size(), test.bars.size()) << test.name;
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i].start, test.bars[i].start) << test.name << " " << i;
            EXPECT_EQ(bars[i].end, test.bars[i].end) << test.name << " " << i;
            EXPECT_EQ(bars[i].note, test.bars[i].note) << test.name << " " << i;
            EXPECT_EQ(bars[i].stillSounding, test.bars[i].stillSounding) << test.name << " " << i;
        }
    }
}

// The title holds each character that needs escaping in markup; left raw, its <b> would become an
// element of the picture. The searches for href and <image guard against the SVG loading anything
// from elsewhere.
TEST(PianoRoll, TheTitleIsEscapedAndNothingOutsideThePictureIsReferred) {
    vargo::PianoRoll roll;
    roll.title = "a <b> & \"c\".vargo";
    roll.bars = {{0, 1, 60, false}};
    const std::string svg = vargo::pianoRollSvg(roll);
    EXPECT_NE(svg.find("a &lt;b&gt; &amp; &quot;c&quot;.vargo"), std::string::npos);
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
    EXPECT_EQ(svg.find("href"), std::string::npos);
    EXPECT_EQ(svg.find("<image"), std::string::npos);
}

}  // namespace
