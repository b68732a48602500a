// Which bars a piano roll draws for a stream of note-ons and note-offs, and
// how its numbers and marks stay apart.
#include <gtest/gtest.h>

#include <regex>
#include <string>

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

// The groups of each match of `pattern` in the picture, line by line.
using Groups = std::vector<std::string>;
std::vector<std::vector<Groups>> matchesByLine(const std::string& svg, const std::string& pattern) {
    std::vector<std::vector<Groups>> lines;
    const std::regex line("<g class=\"line\"[^>]*>([\\s\\S]*?)</g>\n</g>");
    const std::regex wanted(pattern);
    for (auto group = std::sregex_iterator(svg.begin(), svg.end(), line); group != std::sregex_iterator(); ++group) {
        lines.emplace_back();
        const std::string body = (*group)[1].str();
        for (auto found = std::sregex_iterator(body.begin(), body.end(), wanted); found != std::sregex_iterator();
             ++found) {
            Groups groups;
            for (size_t i = 1; i < found->size(); ++i) {
                groups.push_back((*found)[i].str());
            }
            lines.back().push_back(groups);
        }
    }
    return lines;
}

// Kicks in pairs a twentieth of a second apart, and runs of close ones:
// their numbers, drawn note by note or in a summary, never overlap.
TEST(PianoRoll, KickNumbersNeverOverlap) {
    for (const double length : {20.0, 1200.0}) {
        vargo::PianoRoll roll;
        roll.length = length;
        for (double beat = 0; beat < length; beat += 1.0) {
            roll.kicks.push_back(beat);
            roll.kicks.push_back(beat + 0.05);
            roll.bars.push_back({beat, beat + 0.5, 60 + static_cast<int>(beat) % 12, false});
        }
        const std::string svg = vargo::pianoRollSvg(roll);
        size_t numbers = 0;
        for (const auto& line :
             matchesByLine(svg, "<text class=\"kick-number\" x=\"([0-9.]+)\"[^>]*>([0-9]+)</text>")) {
            for (size_t i = 1; i < line.size(); ++i) {
                const double gap = std::stod(line[i][0]) - std::stod(line[i - 1][0]);
                // Digits of the 9-pixel font are some 5.5 pixels wide.
                const double room = 2.75 * static_cast<double>(line[i][1].size() + line[i - 1][1].size());
                EXPECT_GE(gap, room) << "length " << length << ": kicks " << line[i - 1][1] << " and " << line[i][1];
            }
            numbers += line.size();
        }
        EXPECT_GT(numbers, roll.kicks.size() / 20) << "length " << length << ": numbers are thinned, not gone";
    }
}

// A pitch repeated note after note, too long a song to draw note by note:
// the summary shows the repeats as marks apart, not as one bar.
TEST(PianoRoll, RepeatedNotesStayApartInASummary) {
    vargo::PianoRoll roll;
    roll.length = 1200.0;
    for (double start = 0; start < roll.length; start += 2.0) {
        roll.bars.push_back({start, start + 2.0, 60, false});
    }
    ASSERT_TRUE(vargo::drawnAsSummary(roll));
    const std::string svg = vargo::pianoRollSvg(roll);
    size_t marks = 0;
    size_t lines = 0;
    for (const auto& line : matchesByLine(
             svg, "<rect class=\"summary-mark\" data-note=\"60\" x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\"")) {
        ++lines;
        for (size_t i = 1; i < line.size(); ++i) {
            const double end = std::stod(line[i - 1][0]) + std::stod(line[i - 1][1]);
            EXPECT_LT(end, std::stod(line[i][0])) << "a gap between two repeats";
        }
        marks += line.size();
    }
    ASSERT_GT(lines, 0u);
    EXPECT_GT(marks, 4 * lines) << "more than one mark a line";
}

}  // namespace
